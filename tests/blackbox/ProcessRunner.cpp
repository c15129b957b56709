/*
 * Spawns programs with posix_spawn, standard input from /dev/null and standard output and error
 * sent into numbered files in a given folder, under the parent's environment with changes applied.
 * A child's end is learnt only by reaping: running() polls waitpid without blocking and records an
 * exit status or a signalled end, wait_for_exit() and act_until_exit() poll running(), and the
 * destructor kills and reaps a child still running. Output is read back from the files on each
 * request, so it can be read while the child runs. home_environment() and TemporaryFolder give
 * each test its own home.
 */
#include "ProcessRunner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kelvary::testing {

namespace {

// Keeps the parent's entries not named in `changes`, then appends each change with a value:
// {"DISPLAY": nothing} drops DISPLAY, {"HOME": "/tmp/x"} replaces HOME.
std::vector<std::string> changed_environment(ChildProcess::EnvironmentChanges const& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        auto name = text.substr(0, text.find('='));
        if (!changes.contains(name))
            entries.push_back(text);
    }
    for (auto const& [name, value] : changes) {
        if (value)
            entries.push_back(name + "=" + *value);
    }
    return entries;
}

// The pointers point into `texts`, which must outlive them unchanged; the trailing null ends the
// argv or envp array.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

std::string read_file(std::string const& path)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

} // namespace

ChildProcess::ChildProcess(
    std::vector<std::string> arguments, std::string const& output_folder, EnvironmentChanges const& changes)
{
    // Numbering keeps children that share a folder from overwriting each other's files: the first
    // child writes child-1.out and child-1.err.
    static int counter = 0;
    auto stem = output_folder + "/child-" + std::to_string(++counter);
    m_output_path = stem + ".out";
    m_error_path = stem + ".err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, m_output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, m_error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    auto environment = changed_environment(changes);
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    int failed = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    if (failed != 0)
        throw std::runtime_error("cannot start " + arguments.front() + ": " + std::strerror(failed));
}

ChildProcess::~ChildProcess()
{
    // running() reaps a child that has already ended; one still running is killed and then reaped
    // with a blocking wait.
    if (running()) {
        kill(m_pid, SIGKILL);
        reap(0);
    }
}

// True only when this call collected the child's end; a child still running under WNOHANG makes
// waitpid return 0, giving false. Any end other than a normal exit counts as signalled.
bool ChildProcess::reap(int options)
{
    int status = 0;
    pid_t result = 0;
    do {
        result = waitpid(m_pid, &status, options);
    } while (result < 0 && errno == EINTR);
    if (result != m_pid)
        return false;
    if (WIFEXITED(status))
        m_status = WEXITSTATUS(status);
    else
        m_signalled = true;
    return true;
}

bool ChildProcess::running()
{
    // Once the end is recorded the pid must not be waited on again.
    if (m_status || m_signalled)
        return false;
    return !reap(WNOHANG);
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return m_status;
}

std::optional<int> ChildProcess::act_until_exit(
    std::function<void()> const& act, std::chrono::milliseconds timeout, int attempts)
{
    // Each attempt waits an equal share: 10 s over 5 attempts gives 2 s each. The loop stops as
    // soon as an exit status is recorded.
    for (int attempt = 0; attempt < attempts && !m_status; ++attempt) {
        act();
        (void)wait_for_exit(timeout / attempts);
    }
    return m_status;
}

void ChildProcess::send_signal(int signal_number) const
{
    kill(m_pid, signal_number);
}

std::string ChildProcess::standard_output() const
{
    return read_file(m_output_path);
}

std::string ChildProcess::standard_error() const
{
    return read_file(m_error_path);
}

namespace {

// "(process:N):" or "** (process:N):" at the start of a line: a helper
// process's toolkit, which has no program name in the sandbox.
bool is_helper_toolkit_line(std::string_view line)
{
    // The optional "** " is stripped first: "(process:1234): Gtk-WARNING" matches, "(process:): x"
    // does not, as it has no digits.
    if (line.starts_with("** "))
        line.remove_prefix(3);
    constexpr std::string_view prefix = "(process:";
    if (!line.starts_with(prefix))
        return false;
    line.remove_prefix(prefix.size());
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    return digits > 0 && line.substr(digits).starts_with("):");
}

} // namespace

std::string ChildProcess::program_standard_error() const
{
    std::string kept;
    std::istringstream lines(standard_error());
    for (std::string line; std::getline(lines, line);) {
        // Blank lines are dropped too, and each kept line ends with a newline, including a last
        // line that had none.
        if (!line.empty() && !is_helper_toolkit_line(line) && !line.starts_with("bwrap: "))
            kept += line + "\n";
    }
    return kept;
}

ChildProcess::EnvironmentChanges home_environment(std::string const& folder)
{
    // The folders are made before returning, so the child finds them already there.
    for (auto const* name : {"data", "cache", "config"})
        std::filesystem::create_directories(folder + "/" + name);
    return {
        {"HOME", folder},
        {"XDG_DATA_HOME", folder + "/data"},
        {"XDG_CACHE_HOME", folder + "/cache"},
        {"XDG_CONFIG_HOME", folder + "/config"},
    };
}

TemporaryFolder::TemporaryFolder()
{
    auto pattern = (std::filesystem::temp_directory_path() / "kelvary-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the pattern itself becomes the new folder's path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace kelvary::testing
