#include "description/ToolkitNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kelvary {
namespace {

struct ProbeResult {
    int exit_status {-1};
    std::string out;
    std::string err;
};

std::string read_file(std::string const& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

ProbeResult run_probe(std::string const& mode)
{
    auto out_path = testing::TempDir() + "entry_probe_" + mode + ".out";
    auto err_path = testing::TempDir() + "entry_probe_" + mode + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::string program = KELVARY_ENTRY_PROBE;
    char* argv[] = {program.data(), const_cast<char*>(mode.c_str()), nullptr};
    pid_t pid = 0;
    ProbeResult result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exit_status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

TEST(Entry, FailingBuilderEndsWithTheThreadsReportThenTheEntrysLine)
{
    auto result = run_probe("build-fails");
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_EQ(result.out, "") << "the shell must not have started";
    auto report = "thread '" + std::string {names::builder_thread_name} + "' failed at src/Entry.cpp:";
    EXPECT_TRUE(result.err.starts_with(report)) << result.err;
    EXPECT_TRUE(result.err.ends_with(
        "Error(\"the version text does not parse\")\n" + std::string {names::builder_failed_message} + "\n"))
        << result.err;
}

TEST(Entry, FailingRunEndsWithTheErrorsDebugForm)
{
    auto result = run_probe("run-fails");
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_TRUE(result.err.starts_with("thread 'main' failed at src/Entry.cpp:")) << result.err;
    EXPECT_TRUE(result.err.ends_with(std::string {names::run_failed_message} + ": Error(\"no display\")\n"))
        << result.err;
}

TEST(Entry, UncreatableBuilderThreadEndsWithTheSystemError)
{
    auto result = run_probe("spawn-fails");
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_TRUE(result.err.ends_with("unable to create thread with 8MiB stack: Error(\"Resource temporarily "
                                     "unavailable (os error 11)\")\n"))
        << result.err;
}

TEST(Entry, BuilderThreadHasEndedBeforeTheShellRuns)
{
    auto result = run_probe("runs");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "threads while building: 2\nthreads while running: 1\nproduct: Kelvary\n");
    EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace kelvary
