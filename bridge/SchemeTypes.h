#pragma once

// The request and response forms that custom-scheme handlers exchange with the
// web view layer. They hold plain bytes and texts so that each platform maps its
// own request and response objects onto them in one place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "description/AsciiText.h"

namespace kelvary {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
    std::string url;
    std::string method;
    HeaderList headers;
    std::vector<std::uint8_t> body;
};

struct SchemeResponse {
    int status {200};
    HeaderList headers;
    std::vector<std::uint8_t> body;
};

// The value of the first header with this name, or nothing.
[[nodiscard]] std::optional<std::string_view> find_header(HeaderList const&, std::string_view name);

[[nodiscard]] std::vector<std::uint8_t> to_bytes(std::string_view);

} // namespace kelvary
