#pragma once

#include <string>
#include <string_view>

namespace kelvary {

// Decodes every "%XY" with two hex digits into its byte. A "%" that is not
// followed by two hex digits stays as it is, so every text decodes.
[[nodiscard]] std::string percent_decode(std::string_view);

// Returns the text with every ill-formed UTF-8 sequence replaced by U+FFFD, one
// replacement per maximal ill-formed subpart, as Unicode recommends.
[[nodiscard]] std::string to_valid_utf8(std::string_view);

} // namespace kelvary
