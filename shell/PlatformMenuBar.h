#pragma once

#include <functional>
#include <string>

#include "MenuModel.h"
#include "description/Error.h"

namespace kelvary {

// The application-wide menu bar. Predefined items and About are performed by the
// platform itself; any other item's activation reaches the hook with the item's
// identifier (the default menu has no such item).
class PlatformMenuBar {
public:
    virtual ~PlatformMenuBar() = default;

    // Renders the model and installs it, marking the windows and help submenus
    // by their fixed identifiers where the platform has such menus.
    [[nodiscard]] virtual ErrorOr<void> install(MenuModel const&) = 0;

    std::function<void(std::string const& item_id)> on_activate;
};

} // namespace kelvary
