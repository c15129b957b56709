#pragma once

#include <optional>
#include <string>
#include <vector>

#include "PlatformWindow.h"

namespace kelvary {

enum class LifecycleEventKind {
    // Once, after the system reported the application launched.
    Ready,
    // A window reported a close request or its destruction.
    Window,
    // The last window is gone.
    ExitRequested,
    // The loop stopped or the system is ending the application.
    Exit,
    // The system asked the application to open addresses.
    Opened,
    // The user activated the already running application.
    Reopen,
};

enum class WindowEventKind { CloseRequested, Destroyed };

struct LifecycleEvent {
    LifecycleEventKind kind {LifecycleEventKind::Ready};
    // Window events only.
    WindowId window {0};
    std::string window_label;
    WindowEventKind window_event {WindowEventKind::CloseRequested};
    // Opened only.
    std::vector<std::string> urls;
    // Reopen only.
    bool has_visible_windows {false};
    // Exit requested only: the status it asks for, if any.
    std::optional<int> exit_code;

    static LifecycleEvent of(LifecycleEventKind kind)
    {
        LifecycleEvent event;
        event.kind = kind;
        return event;
    }
    static LifecycleEvent for_window(WindowId window, std::string label, WindowEventKind what)
    {
        auto event = of(LifecycleEventKind::Window);
        event.window = window;
        event.window_label = std::move(label);
        event.window_event = what;
        return event;
    }
};

} // namespace kelvary
