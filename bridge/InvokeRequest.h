#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/SchemeTypes.h"

namespace kelvary {

// The body of a call: a JSON value, or raw bytes when the page sent binary.
using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// One page call, the same whichever transport brought it.
struct InvokeRequest {
    std::string command;
    std::uint32_t callback {0};
    std::uint32_t error {0};
    // The caller's URL as the transport saw it: the "Origin" header for the
    // bridge scheme, the posting frame's URL for script messages.
    std::string page_url;
    InvokeBody body;
    HeaderList headers;
    std::string invoke_key;
};

} // namespace kelvary
