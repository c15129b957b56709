#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

#include "bridge/Answer.h"
#include "bridge/InvokeRequest.h"
#include "bridge/Responder.h"

namespace kelvary {

// A body a channel left for the page to fetch: JSON text or raw bytes.
using ChannelData = std::variant<JsonAnswer, BytesAnswer>;

// Bodies too large to send inline to a page callback, kept until the page
// fetches them. Each item can be fetched once. Safe to use from any thread.
class ChannelDataStore {
public:
    void put(std::uint32_t id, ChannelData);
    // Removes and returns the item, if there is one.
    [[nodiscard]] std::optional<ChannelData> take(std::uint32_t id);

private:
    std::mutex m_mutex;
    std::map<std::uint32_t, ChannelData> m_items;
};

// The channel family's one command: answers with the item named by the
// channel-id header, or fails with "missing channel id header" or "data not
// found".
void fetch_channel_data(ChannelDataStore&, InvokeRequest const&, Responder);

} // namespace kelvary
