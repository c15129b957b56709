/*
 * Builds a GTK menu model from the portable menu model and runs its items. Each shown item becomes
 * an application action on the GtkApplication, named by linux_action_name and bound to its
 * accelerator, plus a menu entry that points at "app.<name>". When an action fires, a static
 * callback receives the item's ActionContext, which holds the menu bar pointer and a copy of the
 * item, and perform dispatches on it. About opens the dialog, edit commands go to the focused web
 * view, window actions act on the active window, and Quit and any other item go to the on_quit or
 * on_activate hooks. The bar owns the contexts, and its destructor removes the actions it added.
 */
#include "GtkShellMenuBar.h"

#include <string>

#include <webkit/webkit.h>

#include "AboutDialog.h"
#include "CallbackGuard.h"
#include "GtkShellWindow.h"
#include "LinuxMenuConventions.h"

namespace kelvary {

namespace {

// GTK reads "_" in a menu label as a mnemonic marker; the texts here are shown
// literally, so any underscore is doubled.
std::string literal_label(std::string const& text)
{
    // Every underscore is doubled, so "Save_As" becomes "Save__As".
    std::string label;
    for (char c : text) {
        label += c;
        if (c == '_')
            label += '_';
    }
    return label;
}

// The web view that edit commands go to: the one holding the keyboard focus in
// the active window, or else the window's own.
WebKitWebView* focused_web_view(GtkWindow* window)
{
    if (!window)
        return nullptr;
    // Walks up from the focused widget, so focus on anything inside a web view still finds that
    // view; with no focused view, the view stored on the window by GtkShellWindow is used.
    for (auto* widget = gtk_root_get_focus(GTK_ROOT(window)); widget;
         widget = gtk_widget_get_parent(widget)) {
        if (WEBKIT_IS_WEB_VIEW(widget))
            return WEBKIT_WEB_VIEW(widget);
    }
    auto* stored = GtkShellWindow::web_view_of(window);
    return stored ? WEBKIT_WEB_VIEW(stored) : nullptr;
}

char const* editing_command(PredefinedAction action)
{
    switch (action) {
    case PredefinedAction::Undo:
        return WEBKIT_EDITING_COMMAND_UNDO;
    case PredefinedAction::Redo:
        return WEBKIT_EDITING_COMMAND_REDO;
    case PredefinedAction::Cut:
        return WEBKIT_EDITING_COMMAND_CUT;
    case PredefinedAction::Copy:
        return WEBKIT_EDITING_COMMAND_COPY;
    case PredefinedAction::Paste:
        return WEBKIT_EDITING_COMMAND_PASTE;
    case PredefinedAction::SelectAll:
        return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    // Any other action gives null, so perform goes on to the window and hook switch.
    default:
        return nullptr;
    }
}

} // namespace

GtkShellMenuBar::GtkShellMenuBar(GtkApplication* application, std::optional<RgbaImage> fallback_icon)
    : m_application(application)
    , m_fallback_icon(fallback_icon)
{ }

GtkShellMenuBar::~GtkShellMenuBar()
{
    for (auto const& context : m_contexts) {
        // Each name removed here belongs to an action this bar added, because a name already in
        // the map never gets a context.
        auto name = linux_action_name(context->item);
        g_action_map_remove_action(G_ACTION_MAP(m_application), std::string(name).c_str());
    }
}

void GtkShellMenuBar::add_action(MenuItem const& item)
{
    auto name = std::string(linux_action_name(item));
    // An empty name gets no action. A name already registered is skipped, so a second item with
    // the same name shares the first one's action and runs the first item's copy.
    if (name.empty() || g_action_map_lookup_action(G_ACTION_MAP(m_application), name.c_str()))
        return;
    // The context lives in m_contexts, so the pointer given to the signal stays valid as long as
    // the bar does.
    auto context = std::make_unique<ActionContext>(ActionContext {this, item});
    auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
    g_signal_connect(action.get(), "activate", G_CALLBACK(&GtkShellMenuBar::activate), context.get());
    g_action_map_add_action(G_ACTION_MAP(m_application), G_ACTION(action.get()));
    if (auto accelerator = linux_accelerator(item)) {
        auto detailed = "app." + name;
        char const* accelerators[] = {accelerator->c_str(), nullptr};
        // The key binding is set on the "app." name; the "accel" attribute set in install only
        // displays it in the menu.
        gtk_application_set_accels_for_action(m_application, detailed.c_str(), accelerators);
    }
    m_contexts.push_back(std::move(context));
}

ErrorOr<void> GtkShellMenuBar::install(MenuModel const& model)
{
    // A second instance only hands over to the running one and shows nothing.
    if (g_application_get_is_remote(G_APPLICATION(m_application)))
        return {};
    auto bar = GObjectPtr<GMenu>::adopt(g_menu_new());
    for (auto const& submenu : model.submenus) {
        if (!is_shown_on_linux(submenu))
            continue;
        auto menu = GObjectPtr<GMenu>::adopt(g_menu_new());
        // Separators become section breaks, which GTK draws as lines.
        auto section = GObjectPtr<GMenu>::adopt(g_menu_new());
        // A section is appended only when it has items, so leading, trailing or repeated
        // separators add no empty section. For example, A, separator, separator, B gives two
        // sections: [A] and [B].
        auto close_section = [&] {
            if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
                g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
            section = GObjectPtr<GMenu>::adopt(g_menu_new());
        };
        for (auto const& item : submenu.items) {
            // Separators are handled before the is_shown_on_linux check, so they split sections
            // whatever that filter says.
            if (item.kind == MenuItemKind::Separator) {
                close_section();
                continue;
            }
            if (!is_shown_on_linux(item))
                continue;
            add_action(item);
            auto detailed = "app." + std::string(linux_action_name(item));
            auto entry = GObjectPtr<GMenuItem>::adopt(
                g_menu_item_new(literal_label(item.text).c_str(), detailed.c_str()));
            g_menu_item_set_attribute(entry.get(), "id", "s", item.id.c_str());
            if (auto accelerator = linux_accelerator(item))
                g_menu_item_set_attribute(entry.get(), "accel", "s", accelerator->c_str());
            g_menu_append_item(section.get(), entry.get());
        }
        // This closes the last open section. A submenu whose items were all hidden is still added,
        // with an empty menu.
        close_section();
        auto entry = GObjectPtr<GMenuItem>::adopt(
            g_menu_item_new_submenu(literal_label(submenu.text).c_str(), G_MENU_MODEL(menu.get())));
        g_menu_item_set_attribute(entry.get(), "id", "s", submenu.id.c_str());
        g_menu_append_item(bar.get(), entry.get());
    }
    gtk_application_set_menubar(m_application, G_MENU_MODEL(bar.get()));
    // The model is kept so that model() can give it to windows made later. It stays null before
    // install and in a remote instance.
    m_model = std::move(bar);
    return {};
}

void GtkShellMenuBar::activate(GSimpleAction*, GVariant*, gpointer context)
{
    guard_callback([context] {
        auto* action = static_cast<ActionContext*>(context);
        action->menu_bar->perform(action->item);
    });
}

void GtkShellMenuBar::perform(MenuItem const& item)
{
    // This may be null when no window is active. Each window action checks for that, and
    // focused_web_view returns null for it.
    auto* window = gtk_application_get_active_window(m_application);
    if (item.kind == MenuItemKind::About) {
        // Missing about metadata falls back to a default AboutMetadata.
        show_about_dialog(window, item.about.value_or(AboutMetadata {}), m_fallback_icon);
        return;
    }
    if (auto const* command = editing_command(item.action)) {
        if (auto* web_view = focused_web_view(window))
            webkit_web_view_execute_editing_command(web_view, command);
        return;
    }
    switch (item.action) {
    case PredefinedAction::Quit:
        if (on_quit)
            on_quit();
        return;
    case PredefinedAction::Hide:
        // Hide minimizes every window of the application, not only the active one.
        for (auto* list = gtk_application_get_windows(m_application); list; list = list->next)
            gtk_window_minimize(GTK_WINDOW(list->data));
        return;
    case PredefinedAction::CloseWindow:
        if (window)
            gtk_window_close(window);
        return;
    case PredefinedAction::ToggleFullScreen:
        if (window && gtk_window_is_fullscreen(window))
            gtk_window_unfullscreen(window);
        else if (window)
            gtk_window_fullscreen(window);
        return;
    case PredefinedAction::Minimize:
        if (window)
            gtk_window_minimize(window);
        return;
    case PredefinedAction::Zoom:
        if (window && gtk_window_is_maximized(window))
            gtk_window_unmaximize(window);
        else if (window)
            gtk_window_maximize(window);
        return;
    // Items without a predefined action handled above pass their id to on_activate. If the hook is
    // unset, nothing happens.
    default:
        if (on_activate)
            on_activate(item.id);
        return;
    }
}

} // namespace kelvary
