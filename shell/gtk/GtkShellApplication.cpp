#include "GtkShellApplication.h"

#include <csignal>

#include <glib-unix.h>

#include "CallbackGuard.h"
#include "GtkShellWebView.h"
#include "GtkShellWindow.h"
#include "ProductMark.h"
#include "ProgramIdentity.h"
#include "RenderingSetup.h"
#include "ToolkitMessages.h"
#include "description/AppConfig.h"
#include "description/Try.h"

namespace kelvary {

std::unique_ptr<MainLoop> make_platform_main_loop()
{
    return std::make_unique<GLibMainLoop>(g_main_context_default());
}

std::unique_ptr<PlatformApplication> make_platform_application(
    AppDescription const& description, MainLoop& loop)
{
    return std::make_unique<GtkShellApplication>(description, loop);
}

GtkShellApplication::GtkShellApplication(AppDescription const& description, MainLoop& loop)
    : m_description(description)
    , m_loop(loop)
{ }

GtkShellApplication::~GtkShellApplication() = default;

ErrorOr<void> GtkShellApplication::set_up()
{
    quiet_routine_toolkit_messages();
    set_program_identity(m_description);

    // The page inspector must not be reachable by any means, and a remote
    // inspector server is one: the engine would start it from these variables.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");

    if (!gtk_init_check())
        return Error("cannot open the display");

    auto const& identifier = m_description.config.identity.identifier;
    if (!g_application_id_is_valid(identifier.c_str()))
        return Error("the bundle identifier \"" + identifier + "\" is not a valid application id");
    m_application = GObjectPtr<GtkApplication>::adopt(
        gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    if (!m_application)
        return Error("the application object could not be created");
    g_signal_connect(m_application.get(), "activate", G_CALLBACK(&GtkShellApplication::activated), this);
    // A failure at any toolkit callback is as fatal as one in a posted task.
    set_callback_failure_handler(G_APPLICATION(m_application.get()), [this](Error const& failure) {
        if (m_loop.on_task_failed)
            m_loop.on_task_failed(failure);
    });

    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(m_application.get()), nullptr, &error)) {
        Error failure(
            std::string("the application could not register: ") + (error ? error->message : "unknown"));
        g_clear_error(&error);
        return failure;
    }

    m_menu_bar = std::make_unique<GtkShellMenuBar>(m_application.get(), m_description.default_window_icon);
    m_menu_bar->on_quit = [this] { terminate(); };
    // A second instance only hands over to the running one and shows nothing,
    // so the rest of the set-up, the costly graphics probe included, is not
    // worth doing for it.
    if (g_application_get_is_remote(G_APPLICATION(m_application.get())))
        return {};

    // Decided before any window exists: GTK picks its renderer for the first one.
    prepare_rendering(gdk_display_get_default());
    install_product_mark(gdk_display_get_default());
    // A termination request from the system ends the application at once, as
    // Quit does; so does an interrupt from the terminal.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(signal_number, &GtkShellApplication::termination_signal, this);
    // The loop runs until the shell decides to stop it, not until GTK counts no
    // more windows.
    g_application_hold(G_APPLICATION(m_application.get()));
    return {};
}

std::string GtkShellApplication::running_name() const
{
    auto const* name = g_get_application_name();
    return name ? name : "";
}

ErrorOr<std::unique_ptr<PlatformWindow>> GtkShellApplication::create_window(
    WindowAttributes const& attributes)
{
    auto window = TRY(
        GtkShellWindow::create(m_application.get(), m_menu_bar->model(), attributes, m_next_window_id++));
    return std::unique_ptr<PlatformWindow>(std::move(window));
}

ErrorOr<std::unique_ptr<PlatformWebView>> GtkShellApplication::create_web_view(
    PlatformWindow& window, WebViewAttributes const& attributes, WebViewServices const& services)
{
    auto web_view = TRY(GtkShellWebView::create(attributes, services));
    static_cast<GtkShellWindow&>(window).set_web_view(*web_view);
    return std::unique_ptr<PlatformWebView>(std::move(web_view));
}

void GtkShellApplication::run()
{
    // No arguments: the application reads no command line, and GTK must not
    // parse one for itself either.
    g_application_run(G_APPLICATION(m_application.get()), 0, nullptr);
}

void GtkShellApplication::stop()
{
    g_application_quit(G_APPLICATION(m_application.get()));
}

void GtkShellApplication::activated(GApplication*, gpointer self)
{
    guard_callback([self] { static_cast<GtkShellApplication*>(self)->activate(); });
}

void GtkShellApplication::activate()
{
    if (!m_launched) {
        m_launched = true;
        if (on_launched)
            on_launched();
        return;
    }

    // Another launch while this one runs: the counterpart of a click on the
    // Dock icon. No window is made; a visible one is brought to the front.
    bool has_visible_windows = false;
    for (auto* list = gtk_application_get_windows(m_application.get()); list; list = list->next)
        has_visible_windows = has_visible_windows || gtk_widget_get_visible(GTK_WIDGET(list->data));
    bool bring_forward = on_reopen ? on_reopen(has_visible_windows) : has_visible_windows;
    if (!bring_forward)
        return;
    if (auto* window = gtk_application_get_active_window(m_application.get()))
        gtk_window_present(window);
}

gboolean GtkShellApplication::termination_signal(gpointer self)
{
    guard_callback([self] { static_cast<GtkShellApplication*>(self)->terminate(); });
    return G_SOURCE_CONTINUE;
}

void GtkShellApplication::terminate()
{
    if (m_terminating)
        return;
    m_terminating = true;
    if (on_terminate)
        on_terminate();
    else
        stop();
}

} // namespace kelvary
