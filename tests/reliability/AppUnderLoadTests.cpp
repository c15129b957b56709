// The built program under load and under faults: a page on a loopback server
// floods the bridge, sends calls with wrong keys, has its web process killed,
// and the program is quit or closed while calls are in flight. The program is
// the measuring build, which shows a page of the test's server instead of the
// service.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "LoopbackServer.h"
#include "ProcessRunner.h"
#include "XClient.h"
#include "description/ToolkitNames.h"

using namespace kelvary;
using namespace kelvary::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr auto window_timeout = 30s;
constexpr auto exit_timeout = 15s;

std::string replace_all(std::string text, std::string_view from, std::string_view to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Every test page starts with these helpers. Names the shell decides are
// written in from the toolkit's name table.
std::string page(std::string const& body)
{
    std::string helpers = R"(<!DOCTYPE html><meta charset="utf-8"><title>reliability</title><script>
"use strict";
const internals = window["@INTERNALS@"];
const query = new URLSearchParams(location.search);
function beacon(kind, value) {
  return fetch("/beacon/" + kind, { method: "POST", body: typeof value === "string" ? value : JSON.stringify(value) });
}
function hook(name) { return fetch("/hook/" + name, { method: "POST" }); }
function pause(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }
// Sends `total` refused calls, `inFlight` at a time; each command is
// different, so an answer given to the wrong call shows as a wrong text.
async function flood(total, inFlight, progressAt) {
  let issued = 0, right = 0, wrong = 0, settled = 0;
  async function worker() {
    while (issued < total) {
      const command = "plugin:window|flood_" + issued++;
      try {
        await internals.invoke(command);
        wrong++;
      } catch (answer) {
        if (answer === "Command " + command + " not allowed by ACL") right++; else wrong++;
      }
      if (++settled === progressAt) beacon("flooding", "");
    }
  }
  await Promise.all(Array.from({ length: inFlight }, worker));
  return { right, wrong, settled };
}
function report(work) {
  work().then((value) => beacon("result", value), (failure) => beacon("result", { error: String(failure) }));
}
</script>)";
    helpers = replace_all(helpers, "@INTERNALS@", names::internals_object);
    return helpers + "<script>\n\"use strict\";\n" + body + "\n</script>\n";
}

long resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    }
    return -1;
}

std::vector<pid_t> descendants_of(pid_t root)
{
    std::map<pid_t, std::vector<pid_t>> children;
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        children[parent].push_back(std::stoi(name));
    }
    std::vector<pid_t> found;
    std::vector<pid_t> queue {root};
    while (!queue.empty()) {
        auto pid = queue.back();
        queue.pop_back();
        for (auto child : children[pid]) {
            found.push_back(child);
            queue.push_back(child);
        }
    }
    return found;
}

// The engine's web content process among the program's descendants.
std::optional<pid_t> web_process_of(pid_t root)
{
    for (auto pid : descendants_of(root)) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.starts_with("WebKitWebProces"))
            return pid;
    }
    return std::nullopt;
}

struct LineCounts {
    std::size_t matching {0};
    std::size_t other {0};
};

LineCounts count_lines_with(std::string const& text, std::string_view needle)
{
    LineCounts counts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(needle) != std::string::npos)
            ++counts.matching;
        else
            ++counts.other;
    }
    return counts;
}

class AppUnderLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_x.connected())
            GTEST_SKIP() << "no X display";
    }

    std::unique_ptr<ChildProcess> launch(std::string const& path_and_query)
    {
        auto environment = home_environment(m_home.path());
        // The test's X server has no accessibility bus of its own; the
        // toolkit's and the engine's attempts to find one would only add
        // warnings to the standard error the tests read.
        environment["GTK_A11Y"] = "none";
        environment["NO_AT_BRIDGE"] = "1";
        return std::make_unique<ChildProcess>(
            std::vector<std::string> {KELVARY_BENCH, m_server.url(path_and_query)}, m_home.path(),
            environment);
    }

    Window window_of(ChildProcess& process)
    {
        auto window = m_x.wait_for_window(process.pid(), "Kelvary", window_timeout);
        EXPECT_TRUE(window) << "no window; standard error:\n" << process.standard_error();
        return window.value_or(0);
    }

    json result(std::chrono::milliseconds timeout)
    {
        auto body = m_server.wait_for_beacon("result", timeout);
        if (!body)
            return json {{"error", "the page gave no result in time"}};
        return json::parse(*body, nullptr, false);
    }

    // Ends the program the way the system does, and expects the normal status.
    void terminate(ChildProcess& process)
    {
        process.send_signal(SIGTERM);
        auto status = process.wait_for_exit(exit_timeout);
        ASSERT_TRUE(status) << (process.was_signalled() ? "killed by a signal" : "still running");
        EXPECT_EQ(*status, 0);
    }

    TemporaryFolder m_home;
    XClient m_x;
    LoopbackServer m_server;
};

} // namespace

TEST_F(AppUnderLoad, AHundredThousandCallsAllSettleWithTheirOwnAnswerAndMemoryReturns)
{
    std::atomic<pid_t> program {0};
    std::atomic<long> before {0};
    std::atomic<long> after {0};
    m_server.add_hook("before", [&] { before = resident_kib(program); });
    m_server.add_hook("after", [&] { after = resident_kib(program); });
    m_server.add_page("/flood", page(R"(
addEventListener("load", () => report(async () => {
  // A first, smaller flood brings the program to its working size, so the
  // figure taken before is not that of a program that has never answered.
  await flood(5000, 1000, 0);
  await pause(1000);
  await hook("before");
  const figures = await flood(100000, 1000, 0);
  await pause(2000);
  await hook("after");
  return figures;
}));
)"));
    auto process = launch("/flood");
    program = process->pid();
    auto figures = result(150s);
    ASSERT_FALSE(figures.contains("error")) << figures.dump() << "\n" << process->standard_error();
    EXPECT_EQ(figures["settled"], 100000);
    EXPECT_EQ(figures["right"], 100000);
    EXPECT_EQ(figures["wrong"], 0);
    ASSERT_GT(before, 0);
    EXPECT_LE(after, before + before / 10)
        << "resident memory went from " << before << " KiB to " << after << " KiB";
    EXPECT_TRUE(process->running());
    terminate(*process);
}

TEST_F(AppUnderLoad, CallsWithAWrongKeyGetNoAnswerAndOneLineEach)
{
    constexpr int calls = 10000;
    std::string body = R"(
addEventListener("load", () => report(async () => {
  // A request with a wrong key fails as a load, carrying nothing; only an
  // answer or a callback would tell the page anything.
  let answered = 0, callbacks = 0;
  const command = "plugin:window|show";
  for (let i = 0; i < @HALF@; i++) {
    fetch("@SCHEME@://localhost/" + encodeURIComponent(command), {
      method: "POST",
      body: "{}",
      headers: { "Content-Type": "application/json", "@CALLBACK@": String(i), "@ERROR@": String(i),
                 "@KEY_HEADER@": "wrong-key-" + i },
    }).then(() => answered++, () => {});
  }
  for (let i = 0; i < @HALF@; i++) {
    const callback = internals.transformCallback(() => callbacks++, true);
    const error = internals.transformCallback(() => callbacks++, true);
    window.ipc.postMessage(JSON.stringify({ cmd: command, callback, error, payload: {}, options: {},
                                            "@KEY_MEMBER@": "wrong-key-" + i }));
  }
  await pause(3000);
  const unanswered = answered + callbacks;
  // Nothing else has changed: a call with the right key still gets its answer.
  let answer = null;
  try { await internals.invoke("plugin:webview|print"); } catch (text) { answer = text; }
  return { settled: unanswered, answer };
}));
)";
    body = replace_all(body, "@HALF@", std::to_string(calls / 2));
    body = replace_all(body, "@SCHEME@", names::bridge_scheme);
    body = replace_all(body, "@CALLBACK@", names::callback_header);
    body = replace_all(body, "@ERROR@", names::error_header);
    body = replace_all(body, "@KEY_HEADER@", names::invoke_key_header);
    body = replace_all(body, "@KEY_MEMBER@", names::invoke_key_member);
    m_server.add_page("/wrong-keys", page(body));

    auto process = launch("/wrong-keys");
    auto figures = result(90s);
    ASSERT_FALSE(figures.contains("error")) << figures.dump();
    EXPECT_EQ(figures["settled"], 0);
    EXPECT_EQ(figures["answer"], "Command plugin:webview|print not allowed by ACL");
    terminate(*process);

    auto lines = count_lines_with(process->standard_error(), "wrong-key-");
    EXPECT_EQ(lines.matching, static_cast<std::size_t>(calls));
    EXPECT_EQ(lines.other, 0u);
}

namespace {

struct FaultCase {
    char const* name;
    char const* page_body;
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(FaultCase const& fault, std::ostream* out)
{
    *out << fault.name;
}

FaultCase const fault_cases[] = {
    {"WhileIdle", R"(addEventListener("load", () => beacon("flooding", ""));)"},
    {"DuringAFlood", R"(addEventListener("load", () => flood(10000000, 1000, 2000));)"},
};

class WebProcessKilled : public AppUnderLoad, public ::testing::WithParamInterface<FaultCase> { };

} // namespace

TEST_P(WebProcessKilled, TheShellStaysUpWithItsWindow)
{
    m_server.add_page("/fault", page(GetParam().page_body));
    auto process = launch("/fault");
    auto window = window_of(*process);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(m_server.wait_for_beacon("flooding", 60s)) << process->standard_error();

    auto web_process = web_process_of(process->pid());
    ASSERT_TRUE(web_process) << "no web content process found";
    ASSERT_EQ(kill(*web_process, SIGKILL), 0);
    std::this_thread::sleep_for(2s);

    EXPECT_TRUE(process->running()) << process->standard_error();
    EXPECT_FALSE(m_x.windows_of(process->pid(), "Kelvary").empty());
    terminate(*process);
}

INSTANTIATE_TEST_SUITE_P(Faults, WebProcessKilled, ::testing::ValuesIn(fault_cases),
    [](auto const& info) { return std::string(info.param.name); });

namespace {

struct ExitCase {
    char const* name;
    std::function<void(XClient&, ChildProcess&, Window, std::string const& folder)> act;
};

[[maybe_unused]] void PrintTo(ExitCase const& way, std::ostream* out)
{
    *out << way.name;
}

ExitCase const exit_cases[] = {
    {"Quit",
        [](XClient&, ChildProcess&, Window window, std::string const& folder) {
            // The keys go through the X server's test extension, as a keyboard's would.
            ChildProcess xdotool({XDOTOOL, "windowfocus", std::to_string(window), "key", "ctrl+q"}, folder);
            (void)xdotool.wait_for_exit(5s);
        }},
    {"CloseButton", [](XClient& x, ChildProcess&, Window window, auto&) { x.request_close(window); }},
    {"Terminate", [](XClient&, ChildProcess& process, Window, auto&) { process.send_signal(SIGTERM); }},
};

class ExitUnderLoad : public AppUnderLoad, public ::testing::WithParamInterface<ExitCase> { };

} // namespace

TEST_P(ExitUnderLoad, EndsWithStatusZeroAndWritesNothing)
{
    m_server.add_page("/busy", page(R"(addEventListener("load", () => flood(10000000, 1000, 2000));)"));
    auto process = launch("/busy");
    auto window = window_of(*process);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(m_server.wait_for_beacon("flooding", 60s)) << process->standard_error();

    // A busy window may take a moment to act on input.
    auto status = process->act_until_exit(
        [&] { GetParam().act(m_x, *process, window, m_home.path()); }, exit_timeout);
    ASSERT_TRUE(status) << (process->was_signalled() ? "killed by a signal" : "still running");
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(process->program_standard_error(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitUnderLoad, ::testing::ValuesIn(exit_cases),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(AppUnderLoad, ACookieAndSiteStorageSurviveQuitAndRestart)
{
    m_server.add_page("/store", page(R"(
addEventListener("load", () => report(async () => {
  document.cookie = "probe=cookie-value; max-age=86400; path=/";
  localStorage.setItem("probe", "storage-value");
  return { written: true };
}));
)"));
    m_server.add_page("/read", page(R"(
addEventListener("load", () => report(async () => ({ cookie: document.cookie, storage: localStorage.getItem("probe") })));
)"));

    auto writer = launch("/store");
    auto written = result(60s);
    ASSERT_EQ(written["written"], true) << written.dump() << writer->standard_error();
    // Give the engine the moment a user would have between acting and quitting.
    std::this_thread::sleep_for(1s);
    terminate(*writer);

    auto reader = launch("/read");
    auto read = result(60s);
    EXPECT_EQ(read["cookie"], "probe=cookie-value") << read.dump();
    EXPECT_EQ(read["storage"], "storage-value") << read.dump();
    terminate(*reader);
}
