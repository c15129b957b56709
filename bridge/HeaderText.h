#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvary {

// Visible ASCII (space to "~") and tab: the values a header may carry as text.
[[nodiscard]] bool is_visible_ascii(std::string_view);

// An HTTP token: the characters a header name is made of; never empty.
[[nodiscard]] bool is_header_name(std::string_view);

// No control character other than tab and no DEL; other bytes are allowed.
[[nodiscard]] bool is_header_value(std::string_view);

// Decimal digits with an optional leading "+", in the unsigned 32-bit range.
[[nodiscard]] std::optional<std::uint32_t> parse_decimal_u32(std::string_view);

// Whether the text parses as a media type: type "/" subtype, then any number
// of ";" parameters, each a token "=" a token or a quoted string.
[[nodiscard]] bool is_media_type(std::string_view);

} // namespace kelvary
