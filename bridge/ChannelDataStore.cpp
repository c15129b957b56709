#include "bridge/ChannelDataStore.h"

#include "bridge/HeaderText.h"
#include "description/ToolkitNames.h"

namespace kelvary {

void ChannelDataStore::put(std::uint32_t id, ChannelData data)
{
    std::lock_guard guard {m_mutex};
    m_items.insert_or_assign(id, std::move(data));
}

std::optional<ChannelData> ChannelDataStore::take(std::uint32_t id)
{
    std::lock_guard guard {m_mutex};
    auto found = m_items.find(id);
    if (found == m_items.end())
        return std::nullopt;
    auto data = std::move(found->second);
    m_items.erase(found);
    return data;
}

void fetch_channel_data(ChannelDataStore& store, InvokeRequest const& request, Responder responder)
{
    auto header = find_header(request.headers, names::channel_id_header);
    std::optional<std::uint32_t> id;
    if (header && is_visible_ascii(*header))
        id = parse_decimal_u32(*header);
    if (!id) {
        std::move(responder).fail("missing channel id header");
        return;
    }
    // The store's lock is released before answering, so a transport that
    // answers synchronously never runs under it.
    auto data = store.take(*id);
    if (!data) {
        std::move(responder).fail("data not found");
        return;
    }
    std::visit([&](auto&& item) { std::move(responder).answer(std::move(item)); }, std::move(*data));
}

} // namespace kelvary
