#pragma once

#include <string>

namespace kelvary {

// A fresh identifier for a menu item or submenu that is not given one: the
// decimal text of a process-wide counter, so no two are ever equal. Safe to call
// from any thread.
[[nodiscard]] std::string generate_menu_id();

} // namespace kelvary
