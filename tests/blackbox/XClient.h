#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kelvary::testing {

// What the tests read of a top-level window.
struct WindowInfo {
    Window id {0};
    std::string title;
    int width {0};
    int height {0};
    std::optional<std::pair<int, int>> min_size;
    std::optional<std::pair<int, int>> max_size;
};

// A plain X client, as a window manager or a user would act on the program's
// windows: reading their properties, asking them to close, typing into them.
class XClient {
public:
    XClient();
    ~XClient();
    XClient(XClient const&) = delete;
    XClient& operator=(XClient const&) = delete;

    [[nodiscard]] bool connected() const { return m_display != nullptr; }

    // The viewable top-level windows that process `pid` has titled `title`.
    [[nodiscard]] std::vector<Window> windows_of(pid_t pid, std::string const& title);
    // Waits until process `pid` shows such a window.
    [[nodiscard]] std::optional<Window> wait_for_window(
        pid_t pid, std::string const& title, std::chrono::milliseconds timeout);

    [[nodiscard]] WindowInfo describe(Window);

    // The close request a window manager sends for the window's close button.
    void request_close(Window);
    void resize(Window, int width, int height);

    // A window of the test's own, mapped on top of everything.
    [[nodiscard]] Window create_window_on_top();
    // True when `upper` is stacked above `lower` among the root's children.
    [[nodiscard]] bool is_above(Window upper, Window lower);

private:
    // The root's children, bottom first, after the server has caught up.
    std::vector<Window> top_level_windows();
    std::optional<long> cardinal_property(Window, char const* name);
    std::string title_of(Window);

    Display* m_display {nullptr};
    std::vector<Window> m_own_windows;
};

} // namespace kelvary::testing
