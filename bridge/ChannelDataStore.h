#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "bridge/Answer.h"
#include "bridge/InvokeRequest.h"
#include "bridge/Responder.h"

namespace kelvary {

// A body a channel left for the page to fetch: JSON text or raw bytes.
using ChannelData = std::variant<JsonAnswer, BytesAnswer>;

// Whose an item is: the web view and the origin of the document whose call
// stored it. Only a call from the same web view and origin can fetch it, so a
// frame of another site that learned an item's number gets nothing.
struct ChannelDataOwner {
    std::string webview_label;
    std::string document_origin;

    auto operator<=>(ChannelDataOwner const&) const = default;
};

// The owner of whatever a call from `page_url` in the web view `webview_label`
// stores or fetches. A URL without a host has the opaque origin "null", which
// owns nothing: its items can never be fetched.
[[nodiscard]] ChannelDataOwner channel_data_owner(std::string webview_label, std::string_view page_url);

// Bodies too large to send inline to a page callback, kept until the page
// fetches them. Each item can be fetched once, by its owner only. Safe to use
// from any thread.
class ChannelDataStore {
public:
    void put(ChannelDataOwner, std::uint32_t id, ChannelData);
    // Removes and returns the owner's item, if there is one.
    [[nodiscard]] std::optional<ChannelData> take(ChannelDataOwner const&, std::uint32_t id);

private:
    std::mutex m_mutex;
    std::map<std::pair<ChannelDataOwner, std::uint32_t>, ChannelData> m_items;
};

// The channel family's one command: answers with the caller's item named by
// the channel-id header, or fails with "missing channel id header" or "data
// not found".
void fetch_channel_data(ChannelDataStore&, ChannelDataOwner const&, InvokeRequest const&, Responder);

} // namespace kelvary
