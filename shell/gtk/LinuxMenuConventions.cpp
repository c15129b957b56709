/*
 * Decides, without any toolkit call, which portable menu items and submenus appear on Linux, what
 * accelerator string each item gets and which action name it is bound to. The submenu check and
 * the action-name lookup both go through the item check, so an item that is left out also gets no
 * action name.
 */
#include "LinuxMenuConventions.h"

#include <utility>

namespace kelvary {

bool is_shown_on_linux(MenuItem const& item)
{
    if (item.kind == MenuItemKind::Services)
        return false;
    return !(item.kind == MenuItemKind::Predefined && item.action == PredefinedAction::HideOthers);
}

bool is_shown_on_linux(Submenu const& submenu)
{
    // Separators don't count, so a submenu holding only separators or only hidden items counts as
    // empty and is left out.
    for (auto const& item : submenu.items) {
        if (item.kind != MenuItemKind::Separator && is_shown_on_linux(item))
            return true;
    }
    return false;
}

std::optional<std::string> linux_accelerator(MenuItem const& item)
{
    // Full screen is checked before the shortcut, so it gets F11 whether or not it has a shortcut
    // of its own.
    if (item.kind == MenuItemKind::Predefined && item.action == PredefinedAction::ToggleFullScreen)
        return "F11";
    if (!item.shortcut)
        return std::nullopt;
    auto const& shortcut = *item.shortcut;
    std::string accelerator;
    // Command and Control both map to <Control>, written once even when both are set, and
    // modifiers always come in the order Control, Shift, Alt before the key as stored:
    // Command+Shift with key "z" gives "<Control><Shift>z".
    if (shortcut.has(Modifier::Command) || shortcut.has(Modifier::Control))
        accelerator += "<Control>";
    if (shortcut.has(Modifier::Shift))
        accelerator += "<Shift>";
    if (shortcut.has(Modifier::Option))
        accelerator += "<Alt>";
    accelerator += shortcut.key;
    return accelerator;
}

std::string_view linux_action_name(MenuItem const& item)
{
    if (item.kind == MenuItemKind::About)
        return "about";
    // About is named before this check, whatever is_shown_on_linux says about it; every other
    // non-predefined kind, and every predefined item that is not shown, gets an empty name.
    if (item.kind != MenuItemKind::Predefined || !is_shown_on_linux(item))
        return "";
    // GTK's action names for the actions Linux shows; Hide Others has none.
    static constexpr std::pair<PredefinedAction, std::string_view> names[] {
        {PredefinedAction::Hide, "hide"},
        {PredefinedAction::Quit, "quit"},
        {PredefinedAction::CloseWindow, "close-window"},
        {PredefinedAction::Undo, "undo"},
        {PredefinedAction::Redo, "redo"},
        {PredefinedAction::Cut, "cut"},
        {PredefinedAction::Copy, "copy"},
        {PredefinedAction::Paste, "paste"},
        {PredefinedAction::SelectAll, "select-all"},
        {PredefinedAction::ToggleFullScreen, "toggle-fullscreen"},
        {PredefinedAction::Minimize, "minimize"},
        {PredefinedAction::Zoom, "zoom"},
    };
    // A linear search of the table; a shown action that is not listed in it also falls through to
    // an empty name.
    for (auto const& [action, name] : names) {
        if (action == item.action)
            return name;
    }
    return "";
}

} // namespace kelvary
