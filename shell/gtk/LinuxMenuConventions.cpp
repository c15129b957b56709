#include "LinuxMenuConventions.h"

namespace kelvary {

bool is_shown_on_linux(MenuItem const& item)
{
    if (item.kind == MenuItemKind::Services)
        return false;
    return !(item.kind == MenuItemKind::Predefined && item.action == PredefinedAction::HideOthers);
}

bool is_shown_on_linux(Submenu const& submenu)
{
    for (auto const& item : submenu.items) {
        if (item.kind != MenuItemKind::Separator && is_shown_on_linux(item))
            return true;
    }
    return false;
}

std::optional<std::string> linux_accelerator(MenuItem const& item)
{
    if (item.kind == MenuItemKind::Predefined && item.action == PredefinedAction::ToggleFullScreen)
        return "F11";
    if (!item.shortcut || (item.kind == MenuItemKind::Predefined && item.action == PredefinedAction::Hide))
        return std::nullopt;
    auto const& shortcut = *item.shortcut;
    std::string accelerator;
    if (shortcut.has(Modifier::Command) || shortcut.has(Modifier::Control))
        accelerator += "<Control>";
    if (shortcut.has(Modifier::Shift))
        accelerator += "<Shift>";
    if (shortcut.has(Modifier::Option))
        accelerator += "<Alt>";
    accelerator += shortcut.key;
    return accelerator;
}

bool is_page_first_shortcut(MenuItem const& item)
{
    if (item.kind != MenuItemKind::Predefined)
        return false;
    switch (item.action) {
    case PredefinedAction::Undo:
    case PredefinedAction::Redo:
    case PredefinedAction::Cut:
    case PredefinedAction::Copy:
    case PredefinedAction::Paste:
    case PredefinedAction::SelectAll:
        return true;
    default:
        return false;
    }
}

std::string_view linux_action_name(MenuItem const& item)
{
    if (item.kind == MenuItemKind::About)
        return "about";
    if (item.kind != MenuItemKind::Predefined || !is_shown_on_linux(item))
        return "";
    switch (item.action) {
    case PredefinedAction::None:
    case PredefinedAction::HideOthers:
        return "";
    case PredefinedAction::Hide:
        return "hide";
    case PredefinedAction::Quit:
        return "quit";
    case PredefinedAction::CloseWindow:
        return "close-window";
    case PredefinedAction::Undo:
        return "undo";
    case PredefinedAction::Redo:
        return "redo";
    case PredefinedAction::Cut:
        return "cut";
    case PredefinedAction::Copy:
        return "copy";
    case PredefinedAction::Paste:
        return "paste";
    case PredefinedAction::SelectAll:
        return "select-all";
    case PredefinedAction::ToggleFullScreen:
        return "toggle-fullscreen";
    case PredefinedAction::Minimize:
        return "minimize";
    case PredefinedAction::Zoom:
        return "zoom";
    }
    return "";
}

} // namespace kelvary
