#pragma once

#include <string>
#include <string_view>

namespace kelvary {

// Decodes every "%XY" with two hex digits into its byte. A "%" that is not
// followed by two hex digits stays as it is, so every text decodes.
[[nodiscard]] std::string percent_decode(std::string_view);

} // namespace kelvary
