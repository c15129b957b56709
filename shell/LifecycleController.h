#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LifecycleEvent.h"
#include "LoopControl.h"
#include "PlatformWindow.h"
#include "description/Error.h"

namespace kelvary {

// Decides when and with which status the process ends. It keeps the registry of
// live windows, turns the system's notifications into lifecycle events, stops
// the loop when the last window is gone and runs the exit steps exactly once,
// however the process ends normally. It knows nothing of any toolkit: the shell
// connects its hooks to the platform. Main thread only.
class LifecycleController {
public:
    enum class State { Built, Launching, Running, Stopping, Exited };

    // Creates the configured windows on ready; the first error stops it.
    std::function<ErrorOr<void>()> on_create_windows;
    // The loop control now says exit: stop the system's loop.
    std::function<void()> on_stop_loop;
    // Exit step: drop what the shell keeps for pages (windows, web views).
    std::function<void()> on_release_resources;
    // Exit step: no later event or posted task may be processed.
    std::function<void()> on_discard_event_handler;
    // Sees every raised event, in order.
    std::function<void(LifecycleEvent const&)> on_event;

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] LoopControl const& loop_control() const { return m_control; }
    [[nodiscard]] std::size_t live_window_count() const { return m_live_windows.size(); }
    [[nodiscard]] bool exit_steps_ran() const { return m_exit_steps_ran; }

    // The system's loop has started.
    void loop_started();
    // The system reports the application launched: raises ready and creates the
    // configured windows. An error here is the caller's to report; the process
    // must then end with a failure status, without the exit steps.
    [[nodiscard]] ErrorOr<void> launch_finished();

    void window_created(WindowId, std::string label);
    void window_close_requested(WindowId);
    // A second report for a window no longer in the registry changes nothing.
    void window_destroyed(WindowId);

    // Answers with the flag unchanged; creates and shows nothing.
    [[nodiscard]] bool reopen(bool has_visible_windows);
    void open_urls(std::vector<std::string> urls);

    // Called before each event the loop handles.
    void before_event() { m_control.reset_before_event(); }

    // The system's loop has returned: runs the exit steps (once) and gives the
    // status for the process to end with.
    [[nodiscard]] int loop_returned();
    // The system is ending the application: runs the exit steps (once) at once,
    // without a close request and without destroying any window first.
    [[nodiscard]] int terminate();

private:
    void raise(LifecycleEvent const&);
    int run_exit_steps();

    State m_state {State::Built};
    LoopControl m_control;
    std::map<WindowId, std::string> m_live_windows;
    bool m_exit_steps_ran {false};
    int m_exit_status {0};
};

} // namespace kelvary
