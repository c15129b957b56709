#include "shell/ShellRuntime.h"

#include <cstdio>
#include <cstdlib>

#include "description/Try.h"
#include "shell/MenuModel.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

ShellRuntime::ShellRuntime(AppDescription description)
    : m_description(std::move(description))
    , m_loop(make_platform_main_loop())
    , m_application(make_platform_application(m_description, *m_loop))
{ }

ErrorOr<void> ShellRuntime::set_up()
{
    // Wired first, so that a failure in any later step or toolkit callback is
    // reported rather than lost.
    connect_hooks();

    TRY(m_application->set_up());

    // Making the bridge registers the built-in command families, before any
    // web view exists and so before any page could call one.
    if (!m_description.authority)
        return Error("the application description has no access authority");
    m_bridge = std::make_unique<Bridge>(*m_description.authority);

    auto menu
        = TRY(build_default_menu(m_description.product, m_description.config, m_application->running_name()));
    TRY(m_application->menu_bar().install(menu));
    return {};
}

void ShellRuntime::connect_hooks()
{
    m_lifecycle.on_create_windows = [this] { return create_configured_windows(); };
    m_lifecycle.on_stop_loop = [this] { m_application->stop(); };
    m_lifecycle.on_discard_event_handler = [this] { m_loop->shut_down(); };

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
    m_loop->on_task_failed = [this](Error const& failure) {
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
        TRY(create_window(settings));
    }
    return {};
}

ErrorOr<void> ShellRuntime::create_window(WindowSettings const& settings)
{
    auto window_attributes = TRY(make_window_attributes(settings));
    auto web_view_attributes = TRY(make_web_view_attributes(settings));

    auto window = TRY(m_application->create_window(window_attributes));
    WebViewServices services {m_description, *m_bridge, *m_loop};
    auto web_view = TRY(m_application->create_web_view(*window, web_view_attributes, services));

    auto id = window->id();
    window->on_close_request = [this, id] { m_lifecycle.window_close_requested(id); };
    window->on_destroyed = [this, id] {
        // The window and its web views leave the shell's bookkeeping first, then
        // the registry, which may end the process.
        m_lifecycle.before_event();
        m_windows.erase(id);
        m_lifecycle.window_destroyed(id);
    };
    if (web_view_attributes.take_focus)
        web_view->take_focus();
    web_view->load_url(web_view_attributes.url);

    WindowRecord record {settings.label, std::move(window), {}};
    record.web_views.push_back(std::move(web_view));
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

} // namespace kelvary
