#pragma once

#include <string>
#include <string_view>

namespace kelvary {

// Removes the mnemonic markers from a menu text before it is shown: each "&&"
// becomes a literal "&" and every other "&" is dropped, so "C&lose Window" shows
// as "Close Window" and "Fish && Chips" as "Fish & Chips".
[[nodiscard]] std::string strip_mnemonics(std::string_view text);

} // namespace kelvary
