#pragma once

#import <AppKit/AppKit.h>

#include "shell/PlatformMenuBar.h"

namespace kelvary {

// The portable menu model rendered as the application's main menu, the macOS
// way: the Services submenu is the system's, the Window and Help submenus
// become the application's windows and help menus, and every predefined item
// sends its standard action to the first responder, so the focused web view
// (which sees the keys first, as in Safari) handles the Edit items and the key
// window the window items.
class MacShellMenuBar final : public PlatformMenuBar {
public:
    [[nodiscard]] ErrorOr<void> install(MenuModel const&) override;

private:
    NSMenu* m_menu;
};

} // namespace kelvary
