#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainLoop.h"
#include "PlatformMenuBar.h"
#include "PlatformWebView.h"
#include "PlatformWindow.h"
#include "WebViewServices.h"
#include "WindowAttributes.h"
#include "description/AppDescription.h"
#include "description/Error.h"

namespace kelvary {

// The native application: the one object per process that connects to the
// system, runs the system's event loop and makes windows and web views.
// Everything here runs on the main thread; other threads reach it through the
// shell's one `MainLoop`, which the application is given when it is made.
class PlatformApplication {
public:
    virtual ~PlatformApplication() = default;

    // Connects to the system. Called once, before the loop starts.
    [[nodiscard]] virtual ErrorOr<void> set_up() = 0;

    // The name under which the system lists the running application; empty when
    // it reports none.
    [[nodiscard]] virtual std::string running_name() const = 0;

    virtual PlatformMenuBar& menu_bar() = 0;

    [[nodiscard]] virtual ErrorOr<std::unique_ptr<PlatformWindow>> create_window(WindowAttributes const&) = 0;
    // Creates the web view that fills `window`, configured but not yet loading,
    // with the shell's bridge and loop attached to it.
    [[nodiscard]] virtual ErrorOr<std::unique_ptr<PlatformWebView>> create_web_view(
        PlatformWindow& window, WebViewAttributes const&, WebViewServices const&)
        = 0;

    // Enters the system's run loop; returns once `stop()` has taken effect, or at
    // once when another process of the application is the one that runs.
    virtual void run() = 0;
    // Stops the loop at the end of the current iteration.
    virtual void stop() = 0;

    // The system finished launching the application.
    std::function<void()> on_launched;
    // The user activated the already running application. The answer says
    // whether the system should bring its windows forward itself.
    std::function<bool(bool has_visible_windows)> on_reopen;
    // The system asks for the application to end now (a quit command, a signal,
    // log-out). No close request precedes it.
    std::function<void()> on_terminate;
    // The system asks the application to open addresses.
    std::function<void(std::vector<std::string> const& urls)> on_open_urls;
};

// The backend selected at build time. The loop is made first, on the main
// thread, and outlives the application; the shell owns both.
[[nodiscard]] std::unique_ptr<MainLoop> make_platform_main_loop();
[[nodiscard]] std::unique_ptr<PlatformApplication> make_platform_application(
    AppDescription const&, MainLoop&);

} // namespace kelvary
