#pragma once

#include <string>
#include <string_view>

namespace kelvary {

// Returns the text with every ill-formed UTF-8 sequence replaced by U+FFFD, one
// replacement per maximal ill-formed subpart, as Unicode recommends.
[[nodiscard]] std::string to_valid_utf8(std::string_view);

} // namespace kelvary
