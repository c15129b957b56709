/*
 * Keys channel data by owner and number behind one mutex. put stores an item, take removes it, and
 * fetch_channel_data reads the number from the call's channel-id header and answers with the taken
 * item.
 */
#include "bridge/ChannelDataStore.h"

#include "bridge/HeaderText.h"
#include "bridge/Url.h"
#include "description/ToolkitNames.h"

namespace kelvary {

ChannelDataOwner channel_data_owner(std::string webview_label, std::string_view page_url)
{
    auto url = Url::parse(page_url);
    // A page URL that fails to parse gets the origin "null", which put refuses to store under.
    return {std::move(webview_label), url.is_error() ? std::string {"null"} : url.value().origin_text()};
}

void ChannelDataStore::put(ChannelDataOwner owner, std::uint32_t id, ChannelData data)
{
    if (owner.document_origin == "null")
        return;
    std::lock_guard guard {m_mutex};
    // Storing twice under the same owner and number keeps only the newer data.
    m_items.insert_or_assign(std::pair {std::move(owner), id}, std::move(data));
}

std::optional<ChannelData> ChannelDataStore::take(ChannelDataOwner const& owner, std::uint32_t id)
{
    std::lock_guard guard {m_mutex};
    auto found = m_items.find(std::pair {owner, id});
    if (found == m_items.end())
        return std::nullopt;
    // Erasing on take makes each item fetchable once: a second fetch of id 7 finds nothing and
    // fails "data not found".
    auto data = std::move(found->second);
    m_items.erase(found);
    return data;
}

void fetch_channel_data(
    ChannelDataStore& store, ChannelDataOwner const& owner, InvokeRequest const& request, Responder responder)
{
    auto header = find_header(request.headers, names::channel_id_header);
    std::optional<std::uint32_t> id;
    // A header with bytes outside visible ASCII, or one that is not a decimal number, fails the
    // same way as a missing one.
    if (header && is_visible_ascii(*header))
        id = parse_decimal_u32(*header);
    if (!id) {
        std::move(responder).fail("missing channel id header");
        return;
    }
    // The store's lock is released before answering, so a transport that
    // answers synchronously never runs under it.
    auto data = store.take(owner, *id);
    if (!data) {
        std::move(responder).fail("data not found");
        return;
    }
    std::visit([&](auto&& item) { std::move(responder).answer(std::move(item)); }, std::move(*data));
}

} // namespace kelvary
