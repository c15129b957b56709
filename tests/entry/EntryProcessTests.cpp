/*
 * Launches the entry probe program in each of its modes as a child process and checks its exit
 * status and output streams. The failing modes must end with status 101 and a report on standard
 * error that names the failing thread and ends with the error in its debug form. The running mode
 * must end with status 0 after showing the builder thread was gone before the shell ran.
 */
#include "ProcessRunner.h"
#include "description/ToolkitNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kelvary {
namespace {

struct ProbeResult {
    int exit_status {-1};
    std::string out;
    std::string err;
};

// Runs the probe to its end. Every mode ends by itself within moments; the
// limit only keeps a hung probe from holding up the whole suite.
ProbeResult run_probe(std::string const& mode)
{
    testing::TemporaryFolder folder;
    testing::ChildProcess probe({KELVARY_ENTRY_PROBE, mode}, folder.path());
    ProbeResult result;
    // A probe that has not ended within 60 seconds reads as status -1, which no test expects.
    result.exit_status = probe.wait_for_exit(std::chrono::seconds(60)).value_or(-1);
    result.out = probe.standard_output();
    result.err = probe.standard_error();
    return result;
}

TEST(Entry, FailingBuilderEndsWithTheThreadsReportThenTheEntrysLine)
{
    auto result = run_probe("build-fails");
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_EQ(result.out, "") << "the shell must not have started";
    // The builder failure is reported from the builder thread, so the report names it rather than
    // 'main', and the line with builder_failed_message follows the error.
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
    // Two threads while building means the builder ran beside main. One thread while running means
    // it had been joined before the shell started.
    EXPECT_EQ(result.out, "threads while building: 2\nthreads while running: 1\nproduct: Kelvary\n");
    EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace kelvary
