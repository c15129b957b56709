#pragma once

#include <string_view>

namespace kelvary {

// The one rule for window and web view labels, used both when the description
// is checked and when a window is made, so that a label the description
// accepts never fails at launch: only letters and digits (in the Unicode
// sense) and the characters "-", "/", ":" and "_", in valid UTF-8, and never
// empty.
[[nodiscard]] bool is_valid_label(std::string_view label);

} // namespace kelvary
