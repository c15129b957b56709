/*
 * Builds the default menu bar as plain data and maps predefined actions to their Mac responder
 * messages. Each item, and each submenu without a fixed identifier, draws the next value of the
 * shared menu-id counter when it is made. So the order in which build_default_menu constructs
 * things decides every generated identifier. Item texts pass through strip_mnemonics inside item,
 * so callers store texts with their markers.
 */
#include "MenuModel.h"

#include "MenuIds.h"
#include "MnemonicText.h"
#include "description/AsciiText.h"
#include "description/ToolkitNames.h"

namespace kelvary {

namespace {

// Combines two modifiers into the bit mask that KeyShortcut stores: Option | Command is 2 | 1 = 3.
constexpr std::uint8_t operator|(Modifier a, Modifier b)
{
    return static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b);
}

// A shortcut with Command alone; command('q') gives modifiers 1 with key 'q'.
KeyShortcut command(char key)
{
    return {static_cast<std::uint8_t>(Modifier::Command), key};
}

MenuItem item(MenuItemKind kind, std::string_view stored_text)
{
    MenuItem made;
    made.kind = kind;
    // Each call consumes one counter value, separators included.
    made.id = generate_menu_id();
    made.text = strip_mnemonics(stored_text);
    return made;
}

MenuItem separator()
{
    return item(MenuItemKind::Separator, "");
}

MenuItem predefined(
    std::string_view stored_text, PredefinedAction action, std::optional<KeyShortcut> shortcut)
{
    auto made = item(MenuItemKind::Predefined, stored_text);
    made.action = action;
    made.shortcut = shortcut;
    return made;
}

// The items are made before the submenu itself, so a generated submenu
// identifier always follows those of its items.
Submenu submenu(std::string text, std::vector<MenuItem> items, std::optional<std::string_view> fixed_id = {})
{
    Submenu made;
    // A fixed identifier does not touch the counter, so the Window and Help submenus draw no
    // value.
    made.id = fixed_id ? std::string(*fixed_id) : generate_menu_id();
    made.text = std::move(text);
    made.items = std::move(items);
    return made;
}

std::string trimmed(std::string_view text)
{
    return std::string {trim_ascii_space(text)};
}

} // namespace

std::string_view action_message(PredefinedAction action)
{
    // Maps each action to its responder message, which ends in a colon; the final return covers
    // values outside the enumeration.
    switch (action) {
    case PredefinedAction::None:
        return "";
    case PredefinedAction::Hide:
        return "hide:";
    case PredefinedAction::HideOthers:
        return "hideOtherApplications:";
    case PredefinedAction::Quit:
        return "terminate:";
    case PredefinedAction::CloseWindow:
        return "performClose:";
    case PredefinedAction::Undo:
        return "undo:";
    case PredefinedAction::Redo:
        return "redo:";
    case PredefinedAction::Cut:
        return "cut:";
    case PredefinedAction::Copy:
        return "copy:";
    case PredefinedAction::Paste:
        return "paste:";
    case PredefinedAction::SelectAll:
        return "selectAll:";
    case PredefinedAction::ToggleFullScreen:
        return "toggleFullScreen:";
    case PredefinedAction::Minimize:
        return "performMiniaturize:";
    case PredefinedAction::Zoom:
        return "performZoom:";
    }
    return "";
}

Submenu const* MenuModel::find_submenu(std::string_view id) const
{
    // A linear scan that returns the first submenu with a matching identifier.
    for (auto const& candidate : submenus) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

ErrorOr<MenuModel> build_default_menu(
    ProductInfo const& product, AppConfig const& config, std::string_view running_name)
{
    using enum PredefinedAction;
    auto metadata = make_about_metadata(product, config);
    auto const name = std::string(running_name);

    // The steps follow the order in which the items are made, so the generated
    // identifiers come out in the same order on every platform.
    auto window_menu = submenu("Window",
        {
            predefined("&Minimize", Minimize, command('m')),
            predefined("Zoom", Zoom, std::nullopt),
            separator(),
            predefined("C&lose Window", CloseWindow, command('w')),
        },
        names::windows_menu_id);
    // Window is made first, so its four items draw the lowest generated identifiers; Help has no
    // items and draws none.
    auto help_menu = submenu("Help", {}, names::help_menu_id);

    // Like every stored text, these lose their mnemonic markers when the item
    // is made, after the trimming.
    auto about = item(MenuItemKind::About, trimmed("About " + name));
    // Only this item carries metadata, moved in so the model owns it.
    about.about = std::move(metadata);
    std::vector<MenuItem> application_items;
    application_items.push_back(std::move(about));
    application_items.push_back(separator());
    application_items.push_back(item(MenuItemKind::Services, "Services"));
    application_items.push_back(separator());
    // With an empty running name, "Hide " trims to "Hide", and the same holds for About and Quit.
    application_items.push_back(predefined(trimmed("Hide " + name), Hide, command('h')));
    application_items.push_back(
        predefined("Hide Others", HideOthers, KeyShortcut {Modifier::Option | Modifier::Command, 'h'}));
    application_items.push_back(separator());
    application_items.push_back(predefined(trimmed("Quit " + name), Quit, command('q')));
    // The application submenu is named after the product and draws its identifier after its eight
    // items.
    auto application_menu = submenu(product.name, std::move(application_items));

    // File repeats Close Window as a separate item, with its own identifier and the same Command-W
    // shortcut.
    auto file_menu = submenu("File", {predefined("C&lose Window", CloseWindow, command('w'))});
    auto edit_menu = submenu("Edit",
        {
            predefined("Undo", Undo, command('z')),
            predefined("Redo", Redo, KeyShortcut {Modifier::Shift | Modifier::Command, 'z'}),
            separator(),
            predefined("Cu&t", Cut, command('x')),
            predefined("&Copy", Copy, command('c')),
            predefined("&Paste", Paste, command('v')),
            predefined("Select &All", SelectAll, command('a')),
        });
    auto view_menu = submenu("View",
        {predefined("Toggle Full Screen", ToggleFullScreen,
            KeyShortcut {Modifier::Control | Modifier::Command, 'f'})});

    // The bar's order differs from the order of making: Window and Help, made first, go last.
    MenuModel model;
    model.submenus.push_back(std::move(application_menu));
    model.submenus.push_back(std::move(file_menu));
    model.submenus.push_back(std::move(edit_menu));
    model.submenus.push_back(std::move(view_menu));
    model.submenus.push_back(std::move(window_menu));
    model.submenus.push_back(std::move(help_menu));
    return model;
}

} // namespace kelvary
