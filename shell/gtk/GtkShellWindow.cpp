#include "GtkShellWindow.h"

#include <cmath>

#include "CallbackGuard.h"
#include "GtkShellWebView.h"
#include "ProductMark.h"

namespace kelvary {

namespace {

// Where a window keeps the web view that fills it.
constexpr char const* web_view_key = "kelvary-web-view";

int logical_pixels(double value)
{
    return static_cast<int>(std::lround(value));
}

// The menu bar's height as the window will lay it out.
int natural_height(GtkWidget* widget)
{
    int minimum = 0;
    int natural = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, &minimum, &natural, nullptr, nullptr);
    return natural;
}

} // namespace

ErrorOr<std::unique_ptr<GtkShellWindow>> GtkShellWindow::create(
    GtkApplication* application, GMenuModel* menu, WindowAttributes const& attributes, WindowId id)
{
    auto* created = gtk_window_new();
    if (!created)
        return Error("the window could not be created");
    auto window = GObjectPtr<GtkWindow>::retain(GTK_WINDOW(created));
    gtk_window_set_application(window.get(), application);
    gtk_window_set_title(window.get(), attributes.title.c_str());
    gtk_window_set_icon_name(window.get(), product_mark_icon_name);
    gtk_window_set_resizable(window.get(), attributes.resizable);
    gtk_window_set_decorated(window.get(), attributes.decorations);
    gtk_window_set_deletable(window.get(), attributes.closable);

    auto* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_window_set_child(window.get(), layout);
    int menu_height = 0;
    if (menu) {
        auto* menu_bar = gtk_popover_menu_bar_new_from_model(menu);
        gtk_box_append(GTK_BOX(layout), menu_bar);
        menu_height = natural_height(menu_bar);
    }
    auto* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_hexpand(content, TRUE);
    gtk_widget_set_vexpand(content, TRUE);
    gtk_box_append(GTK_BOX(layout), content);

    // The minimum is a size request on the content area, which GTK turns into
    // the window's minimum size hints. GTK 4 has no maximum size, and it leaves
    // placement to the window manager, so a configured position, centring and
    // the maximum have no effect here.
    int minimum_width = attributes.min_width ? logical_pixels(*attributes.min_width) : -1;
    int minimum_height = attributes.min_height ? logical_pixels(*attributes.min_height) : -1;
    gtk_widget_set_size_request(content, minimum_width, minimum_height);
    gtk_window_set_default_size(window.get(), logical_pixels(attributes.content_size.width),
        logical_pixels(attributes.content_size.height) + menu_height);

    if (attributes.maximized)
        gtk_window_maximize(window.get());
    if (attributes.fullscreen)
        gtk_window_fullscreen(window.get());

    return std::unique_ptr<GtkShellWindow>(
        new GtkShellWindow(application, std::move(window), content, attributes, id));
}

GtkShellWindow::GtkShellWindow(GtkApplication* application, GObjectPtr<GtkWindow> window, GtkWidget* content,
    WindowAttributes const& attributes, WindowId id)
    : m_id(id)
    , m_application(application)
    , m_window(std::move(window))
    , m_content(content)
    , m_visible(attributes.visible)
    , m_focus(attributes.focus)
{
    m_close_handler
        = g_signal_connect(m_window.get(), "close-request", G_CALLBACK(&GtkShellWindow::close_request), this);
    // GTK 4 emits "destroy" only when the last reference goes, and this object
    // holds one; a destroyed window leaves its application at once, though.
    m_removed_handler = g_signal_connect(
        m_application, "window-removed", G_CALLBACK(&GtkShellWindow::window_removed), this);
}

GtkShellWindow::~GtkShellWindow()
{
    g_signal_handler_disconnect(m_window.get(), m_close_handler);
    g_signal_handler_disconnect(m_application, m_removed_handler);
}

void GtkShellWindow::set_web_view(GtkShellWebView& web_view)
{
    gtk_box_append(GTK_BOX(m_content), web_view.widget());
    g_object_set_data(G_OBJECT(m_window.get()), web_view_key, web_view.web_kit_view());
    if (m_visible && m_focus)
        gtk_window_present(m_window.get());
    else if (m_visible)
        gtk_widget_set_visible(GTK_WIDGET(m_window.get()), TRUE);
}

bool GtkShellWindow::is_visible() const
{
    return gtk_widget_get_visible(GTK_WIDGET(m_window.get()));
}

void GtkShellWindow::present()
{
    gtk_window_present(m_window.get());
}

gboolean GtkShellWindow::close_request(GtkWindow*, gpointer self)
{
    // A copy, so the hook may drop this window without pulling the code it runs
    // out from under itself.
    guard_callback([self] {
        auto hook = static_cast<GtkShellWindow*>(self)->on_close_request;
        if (hook)
            hook();
    });
    // Nothing holds a close back: GTK destroys the window next.
    return FALSE;
}

void GtkShellWindow::window_removed(GtkApplication*, GtkWindow* window, gpointer self)
{
    guard_callback([&] {
        auto& shell_window = *static_cast<GtkShellWindow*>(self);
        if (window != shell_window.m_window.get() || shell_window.m_destroyed)
            return;
        shell_window.m_destroyed = true;
        auto hook = shell_window.on_destroyed;
        if (hook)
            hook();
    });
}

GtkWidget* GtkShellWindow::web_view_of(GtkWindow* window)
{
    return window ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), web_view_key)) : nullptr;
}

} // namespace kelvary
