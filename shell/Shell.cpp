#include "Shell.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "LifecycleController.h"
#include "MenuModel.h"
#include "PlatformApplication.h"
#include "WindowAttributes.h"

namespace kelvary {

namespace {

struct WindowRecord {
    std::string label;
    std::unique_ptr<PlatformWindow> window;
    std::vector<std::unique_ptr<PlatformWebView>> web_views;
};

// Everything the running shell owns. It lives until the process ends and is
// never destroyed: the process exits from inside it, and tearing down toolkit
// objects on the way out would only risk work after the exit was decided.
class ShellRuntime {
public:
    explicit ShellRuntime(AppDescription description)
        : m_description(std::move(description))
        , m_application(make_platform_application(m_description))
    { }

    [[nodiscard]] ErrorOr<void> set_up();
    // Returns only with a fatal failure caught inside the loop.
    [[nodiscard]] Error run();

private:
    [[nodiscard]] ErrorOr<void> create_configured_windows();
    [[nodiscard]] ErrorOr<void> create_window(WindowSettings const&);
    void connect_hooks();

    AppDescription m_description;
    std::unique_ptr<PlatformApplication> m_application;
    LifecycleController m_lifecycle;
    std::map<WindowId, WindowRecord> m_windows;
    std::optional<Error> m_fatal_failure;
};

ErrorOr<void> ShellRuntime::set_up()
{
    if (auto connected = m_application->set_up(); connected.is_error())
        return connected.error();

    // The built-in command families are registered by the page bridge when it is
    // made for the first web view, before that view's first load. No page can
    // reach a family earlier, so nothing observable depends on doing it sooner.

    auto menu
        = build_default_menu(m_description.product, m_description.config, m_application->running_name());
    if (menu.is_error())
        return menu.error();
    if (auto installed = m_application->menu_bar().install(menu.value()); installed.is_error())
        return installed.error();

    connect_hooks();
    return {};
}

void ShellRuntime::connect_hooks()
{
    m_lifecycle.on_create_windows = [this] { return create_configured_windows(); };
    m_lifecycle.on_stop_loop = [this] { m_application->stop(); };
    m_lifecycle.on_discard_event_handler = [this] { m_application->main_loop().shut_down(); };

    m_application->on_launched = [this] {
        if (auto launched = m_lifecycle.launch_finished(); launched.is_error()) {
            // The exit steps do not run and windows already made stay as they are.
            std::fprintf(stderr, "Failed to setup app: %s\n", launched.error().message().c_str());
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    };
    m_application->on_reopen
        = [this](bool has_visible_windows) { return m_lifecycle.reopen(has_visible_windows); };
    m_application->on_terminate = [this] {
        (void)m_lifecycle.terminate();
        m_application->stop();
    };
    m_application->on_open_urls
        = [this](std::vector<std::string> const& urls) { m_lifecycle.open_urls(urls); };
    m_application->main_loop().on_task_failed = [this](Error const& failure) {
        // A failure inside the loop is fatal: stop the loop and let it leave the
        // run operation, which reports it. The exit steps do not run.
        if (!m_fatal_failure)
            m_fatal_failure = failure;
        m_application->stop();
    };
}

ErrorOr<void> ShellRuntime::create_configured_windows()
{
    for (auto const& settings : m_description.config.app.windows) {
        if (!settings.create)
            continue;
        if (auto created = create_window(settings); created.is_error())
            return created.error();
    }
    return {};
}

ErrorOr<void> ShellRuntime::create_window(WindowSettings const& settings)
{
    auto window_attributes = make_window_attributes(settings);
    if (window_attributes.is_error())
        return window_attributes.error();
    auto web_view_attributes = make_web_view_attributes(settings);
    if (web_view_attributes.is_error())
        return web_view_attributes.error();

    auto window = m_application->create_window(window_attributes.value());
    if (window.is_error())
        return window.error();
    auto web_view = m_application->create_web_view(*window.value(), web_view_attributes.value());
    if (web_view.is_error())
        return web_view.error();

    auto id = window.value()->id();
    window.value()->on_close_request = [this, id] { m_lifecycle.window_close_requested(id); };
    window.value()->on_destroyed = [this, id] {
        // The window and its web views leave the shell's bookkeeping first, then
        // the registry, which may end the process.
        m_lifecycle.before_event();
        m_windows.erase(id);
        m_lifecycle.window_destroyed(id);
    };
    if (web_view_attributes.value().take_focus)
        web_view.value()->take_focus();
    web_view.value()->load_url(web_view_attributes.value().url);

    WindowRecord record {settings.label, window.release_value(), {}};
    record.web_views.push_back(web_view.release_value());
    m_windows.emplace(id, std::move(record));
    m_lifecycle.window_created(id, settings.label);
    return {};
}

Error ShellRuntime::run()
{
    m_lifecycle.loop_started();
    m_application->run();
    if (m_fatal_failure)
        return *m_fatal_failure;
    std::exit(m_lifecycle.loop_returned());
}

} // namespace

Error run_shell(ShellBuilder, AppDescription description)
{
    // Held by a static so the runtime stays reachable until the process ends.
    static ShellRuntime* runtime = nullptr;
    runtime = new ShellRuntime(std::move(description));
    if (auto ready = runtime->set_up(); ready.is_error())
        return ready.error();
    return runtime->run();
}

} // namespace kelvary
