#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/MenuModel.h"

namespace kelvary {

// How the portable menu is shown on Linux, where some Mac conventions have no
// meaning. These are plain decisions, kept apart from the toolkit so they can be
// checked without a display.

// Items whose Mac action has no Linux counterpart are left out rather than shown
// as entries that do nothing: the system services submenu and hiding the other
// applications.
[[nodiscard]] bool is_shown_on_linux(MenuItem const&);
// A submenu with nothing in it would open onto an empty popup.
[[nodiscard]] bool is_shown_on_linux(Submenu const&);

// The accelerator in the toolkit's notation ("<Control>q"): Control stands in
// for Command, Alt for Option, and full screen uses F11 as Linux applications
// do. Nothing for an item without a shortcut, and nothing for Hide: no Linux
// desktop hides an application with Control+H, and there it would minimise
// every window at a key that pages use for their own purposes.
[[nodiscard]] std::optional<std::string> linux_accelerator(MenuItem const&);

// True for the Edit items (Undo, Redo, Cut, Copy, Paste, Select All): their
// keys go to the focused page first, as they do on a Mac, so a page's own
// editor sees them and may handle them itself. What the page lets pass is done
// by the web view's own editing keys, which perform the same commands. The menu
// still shows these shortcuts; only the other shortcuts are application
// shortcuts that the toolkit handles before any page sees the key.
[[nodiscard]] bool is_page_first_shortcut(MenuItem const&);

// The action name an item is bound to ("quit", "copy"); both Close Window items
// share one. Empty for separators and items that are not shown.
[[nodiscard]] std::string_view linux_action_name(MenuItem const&);

} // namespace kelvary
