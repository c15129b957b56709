#pragma once

namespace kelvary {

// What the run loop does after the current iteration: wait for the next event,
// or stop and end the process with a status.
class LoopControl {
public:
    [[nodiscard]] bool should_exit() const { return m_exit; }
    // The status the process ends with: the one carried by exit, else 0.
    [[nodiscard]] int exit_status() const { return m_exit ? m_status : 0; }

    void set_exit(int status)
    {
        m_exit = true;
        m_status = status;
    }

    // Before each event the control goes back to waiting, unless it already says
    // exit with status 0: a clean exit, once decided, is never taken back.
    void reset_before_event()
    {
        if (m_exit && m_status == 0)
            return;
        m_exit = false;
        m_status = 0;
    }

private:
    bool m_exit {false};
    int m_status {0};
};

} // namespace kelvary
