/*
 * Tracks the process from construction through launch to exit as a small state machine, and
 * forwards each system notification to on_event. Live windows are kept in a map by identifier.
 * Destroying the last one raises ExitRequested, sets a clean exit in the loop control and asks for
 * the loop to stop. loop_returned and terminate both call run_exit_steps, which does its work only
 * on its first call.
 */
#include "LifecycleController.h"

#include "description/Try.h"

namespace kelvary {

void LifecycleController::raise(LifecycleEvent const& event)
{
    if (on_event)
        on_event(event);
}

void LifecycleController::loop_started()
{
    if (m_state == State::Built)
        m_state = State::Launching;
}

ErrorOr<void> LifecycleController::launch_finished()
{
    // Before loop_started, or once launch has finished, this returns success without raising Ready
    // again.
    if (m_state != State::Launching)
        return {};
    raise(LifecycleEvent::of(LifecycleEventKind::Ready));
    if (on_create_windows) {
        // An error returns at once and leaves the state at Launching.
        TRY(on_create_windows());
    }
    m_state = State::Running;
    return {};
}

void LifecycleController::window_created(WindowId window, std::string label)
{
    // Reporting an identifier again replaces its label.
    m_live_windows.insert_or_assign(window, std::move(label));
}

void LifecycleController::window_close_requested(WindowId window)
{
    auto entry = m_live_windows.find(window);
    if (entry == m_live_windows.end())
        return;
    raise(LifecycleEvent::for_window(window, entry->second, WindowEventKind::CloseRequested));
}

void LifecycleController::window_destroyed(WindowId window)
{
    // Once the exit steps ran, nothing more is processed: windows that the
    // toolkit tears down on its way out must not start a second exit.
    if (m_exit_steps_ran)
        return;
    auto entry = m_live_windows.find(window);
    if (entry == m_live_windows.end())
        return;
    raise(LifecycleEvent::for_window(window, entry->second, WindowEventKind::Destroyed));
    // The entry is erased only after the event is raised, so its label is still valid while the
    // event is raised.
    m_live_windows.erase(entry);
    if (!m_live_windows.empty())
        return;

    // Nothing in this application refuses the exit, so it always proceeds.
    raise(LifecycleEvent::of(LifecycleEventKind::ExitRequested));
    m_control.set_exit(0);
    // A later last-window destruction still raises ExitRequested but does not call on_stop_loop
    // again.
    if (m_state != State::Stopping) {
        m_state = State::Stopping;
        if (on_stop_loop)
            on_stop_loop();
    }
}

bool LifecycleController::reopen(bool has_visible_windows)
{
    auto event = LifecycleEvent::of(LifecycleEventKind::Reopen);
    event.has_visible_windows = has_visible_windows;
    raise(event);
    return has_visible_windows;
}

void LifecycleController::open_urls(std::vector<std::string> urls)
{
    auto event = LifecycleEvent::of(LifecycleEventKind::Opened);
    event.urls = std::move(urls);
    raise(event);
}

int LifecycleController::run_exit_steps()
{
    if (m_exit_steps_ran)
        return m_exit_status;
    m_exit_steps_ran = true;
    raise(LifecycleEvent::of(LifecycleEventKind::Exit));
    if (on_release_resources)
        on_release_resources();
    if (on_discard_event_handler)
        on_discard_event_handler();
    // The status is read after the hooks have run; after set_exit(0), or when no exit was ever
    // set, it is 0.
    m_exit_status = m_control.exit_status();
    m_state = State::Exited;
    return m_exit_status;
}

int LifecycleController::loop_returned()
{
    return run_exit_steps();
}

int LifecycleController::terminate()
{
    return run_exit_steps();
}

} // namespace kelvary
