#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/Bridge.h"
#include "description/AppDescription.h"
#include "description/Error.h"
#include "shell/LifecycleController.h"
#include "shell/MainLoop.h"
#include "shell/PlatformApplication.h"

namespace kelvary {

// Everything the running shell owns, whatever the backend: the description,
// the one loop through which other threads reach the main thread, the one
// bridge for the description's authority, the lifecycle and the windows. The
// backend's application is handed what it needs: the loop when it is made, the
// bridge and the loop again with each web view. The run operation makes the
// runtime and keeps it until the process ends.
class ShellRuntime {
public:
    explicit ShellRuntime(AppDescription description);

    ShellRuntime(ShellRuntime const&) = delete;
    ShellRuntime& operator=(ShellRuntime const&) = delete;

    // Connects to the system, makes the bridge (which registers the command
    // families) and installs the menu.
    [[nodiscard]] ErrorOr<void> set_up();
    // Returns only with a fatal failure caught inside the loop; every other
    // way out ends the process.
    [[nodiscard]] Error run();

private:
    struct WindowRecord {
        std::string label;
        std::unique_ptr<PlatformWindow> window;
        std::vector<std::unique_ptr<PlatformWebView>> web_views;
    };

    [[nodiscard]] ErrorOr<void> create_configured_windows();
    [[nodiscard]] ErrorOr<void> create_window(WindowSettings const&);
    void connect_hooks();

    AppDescription m_description;
    std::unique_ptr<MainLoop> m_loop;
    std::unique_ptr<PlatformApplication> m_application;
    std::unique_ptr<Bridge> m_bridge;
    LifecycleController m_lifecycle;
    std::map<WindowId, WindowRecord> m_windows;
    std::optional<Error> m_fatal_failure;
};

} // namespace kelvary
