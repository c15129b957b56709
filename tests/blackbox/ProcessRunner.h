#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kelvary::testing {

// A child process with its standard output and error captured in files. The
// child is killed when the object goes away, so a failed test leaves nothing
// running behind it.
class ChildProcess {
public:
    // Environment entries to set (a value) or remove (nothing) for the child.
    using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

    ChildProcess(std::vector<std::string> arguments, std::string const& output_folder,
        EnvironmentChanges const& changes = {});
    ~ChildProcess();
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] bool running();

    // The exit status once the child has exited normally within `timeout`;
    // nothing if it is still running then or was ended by a signal.
    [[nodiscard]] std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    // Does `act` and waits a share of `timeout` for the child to exit, up to
    // `attempts` times: a window that has just been mapped, or a busy one, may
    // miss a request, and repeating it is harmless once one arrives. The exit
    // status as `wait_for_exit()` gives it.
    [[nodiscard]] std::optional<int> act_until_exit(
        std::function<void()> const& act, std::chrono::milliseconds timeout, int attempts = 5);
    // True when the child ended by a signal rather than by exiting.
    [[nodiscard]] bool was_signalled() const { return m_signalled; }

    void send_signal(int signal_number) const;

    [[nodiscard]] std::string standard_output() const;
    [[nodiscard]] std::string standard_error() const;
    // Standard error without the lines of the engine's sandboxed helper
    // processes, which share it. Their toolkit starts afresh and, under
    // Wayland without a settings portal, warns as the program's would; they
    // show up as "(process:N)", as the sandbox gives them no program name.
    // The sandbox launcher ("bwrap: ") complains when the program ends while
    // it is still setting up a helper whose bus proxy the engine has just
    // removed. The program's own lines carry its name.
    [[nodiscard]] std::string program_standard_error() const;

private:
    bool reap(int options);

    pid_t m_pid {-1};
    std::string m_output_path;
    std::string m_error_path;
    std::optional<int> m_status;
    bool m_signalled {false};
};

// Points a child's home and its data, cache and config folders into `folder`,
// making those folders, so the child neither reads nor leaves a user's data.
[[nodiscard]] ChildProcess::EnvironmentChanges home_environment(std::string const& folder);

// A fresh folder for one test, removed with everything in it afterwards.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(TemporaryFolder const&) = delete;
    TemporaryFolder& operator=(TemporaryFolder const&) = delete;

    [[nodiscard]] std::string const& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace kelvary::testing
