#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvary {

// The address that an activity handed over from another device opens: only a
// web-browsing activity whose page address is present and parses as a URL has
// one. Every other activity is declined, so the system handles it itself.
[[nodiscard]] std::optional<std::string> handed_over_address(
    bool is_web_browsing, std::string_view page_address);

} // namespace kelvary
