#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AboutMetadata.h"
#include "description/Error.h"

namespace kelvary {

// Modifier keys of a shortcut, named as on a Mac keyboard; each backend maps
// them to its own platform's conventions.
enum class Modifier : std::uint8_t {
    Command = 1 << 0,
    Option = 1 << 1,
    Control = 1 << 2,
    Shift = 1 << 3,
};

struct KeyShortcut {
    std::uint8_t modifiers {0};
    // The lower-case key character.
    char key {0};

    [[nodiscard]] bool has(Modifier modifier) const
    {
        return (modifiers & static_cast<std::uint8_t>(modifier)) != 0;
    }
    bool operator==(KeyShortcut const&) const = default;
};

enum class MenuItemKind {
    Separator,
    // A fixed action that the platform performs on the focused window or view.
    Predefined,
    About,
    // The submenu that the system fills with its services.
    Services,
};

enum class PredefinedAction {
    None,
    Hide,
    HideOthers,
    Quit,
    CloseWindow,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    ToggleFullScreen,
    Minimize,
    Zoom,
};

// The responder-chain message that performs an action on a Mac ("copy:" and the
// like); empty for None.
[[nodiscard]] std::string_view action_message(PredefinedAction);

struct MenuItem {
    MenuItemKind kind {MenuItemKind::Separator};
    std::string id;
    // The text as shown, mnemonic markers already removed.
    std::string text;
    std::optional<KeyShortcut> shortcut;
    bool enabled {true};
    PredefinedAction action {PredefinedAction::None};
    // Present on the About item only.
    std::optional<AboutMetadata> about;
};

struct Submenu {
    std::string id;
    std::string text;
    bool enabled {true};
    std::vector<MenuItem> items;
};

struct MenuModel {
    std::vector<Submenu> submenus;

    // The submenu with this identifier, or null.
    [[nodiscard]] Submenu const* find_submenu(std::string_view id) const;
};

// The application's default menu bar: the application menu named after the
// product, then File, Edit, View, Window and Help. `running_name` is the name
// under which the system lists the running application (empty if it reports
// none); it is trimmed before it is used in "About", "Hide" and "Quit".
[[nodiscard]] ErrorOr<MenuModel> build_default_menu(
    ProductInfo const&, AppConfig const&, std::string_view running_name);

} // namespace kelvary
