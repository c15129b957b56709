// Starts the built program under the test's X server and acts on it from
// outside, as a user and a window manager would.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include "ProcessRunner.h"
#include "XClient.h"

using namespace kelvary::testing;
using namespace std::chrono_literals;

namespace {

constexpr auto window_timeout = 20s;
constexpr auto exit_timeout = 10s;

class KelvaryProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_x.connected())
            GTEST_SKIP() << "no X display";
    }

    // Fresh data folders: the test neither reads nor leaves a user's data.
    ChildProcess::EnvironmentChanges environment() const { return home_environment(m_home.path()); }

    std::unique_ptr<ChildProcess> launch(std::vector<std::string> arguments = {KELVARY_BINARY})
    {
        return std::make_unique<ChildProcess>(std::move(arguments), m_home.path(), environment());
    }

    // Starts the program and waits for its main window.
    std::pair<std::unique_ptr<ChildProcess>, Window> launch_with_window()
    {
        auto process = launch();
        auto window = m_x.wait_for_window(process->pid(), "Kelvary", window_timeout);
        EXPECT_TRUE(window) << "no window; standard error:\n" << process->standard_error();
        return {std::move(process), window.value_or(0)};
    }

    TemporaryFolder m_home;
    XClient m_x;
};

} // namespace

TEST_F(KelvaryProcess, ShowsOneTitledWindowWithTheConfiguredContentSizeAndMinimum)
{
    auto [process, window] = launch_with_window();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(m_x.windows_of(process->pid(), "Kelvary").size(), 1u);

    // The X window holds the menu bar above the 1200 by 800 content area, so its
    // height is 800 plus the menu bar's, and its minimum is 600 plus the same.
    // GTK declares the size hints once it has laid the window out.
    auto info = m_x.describe(window);
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         !info.min_size && std::chrono::steady_clock::now() < deadline; info = m_x.describe(window))
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(info.title, "Kelvary");
    EXPECT_EQ(info.width, 1200);
    int menu_bar_height = info.height - 800;
    EXPECT_GT(menu_bar_height, 0);
    EXPECT_LT(menu_bar_height, 80);
    ASSERT_TRUE(info.min_size) << "the window declares no minimum size";
    EXPECT_EQ(info.min_size->first, 900);
    EXPECT_EQ(info.min_size->second, 600 + menu_bar_height);
    EXPECT_FALSE(info.max_size) << "there is no upper bound";

    // Without a window manager nothing enforces the hints, so GTK itself must
    // put the window back to its minimum after a smaller size is forced on it.
    // Until its first frames are done GTK is still applying its own initial
    // size, which would hide the correction; give it a moment.
    std::this_thread::sleep_for(1500ms);
    m_x.resize(window, 600, 400);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (m_x.describe(window).width < 900 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    auto resized = m_x.describe(window);
    EXPECT_EQ(resized.width, 900);
    EXPECT_EQ(resized.height, 600 + menu_bar_height);
}

namespace {

// Types keys into the window as a keyboard would. GTK ignores key events that
// another client merely sends, so the keys go through the X server's test
// extension (xdotool's plain "key"), after the window has taken the focus.
void type_keys(Window window, std::string const& keys, std::string const& folder)
{
    ChildProcess xdotool({XDOTOOL, "windowfocus", std::to_string(window), "key", keys}, folder);
    EXPECT_EQ(xdotool.wait_for_exit(5s), 0) << xdotool.standard_error();
}

struct ExitWay {
    char const* name;
    std::function<void(XClient&, ChildProcess&, Window, std::string const& folder)> act;
};

// Each way out ends the process with status 0 and writes nothing.
ExitWay const exit_ways[] = {
    {"CloseButton", [](XClient& x, ChildProcess&, Window window, auto&) { x.request_close(window); }},
    {"ControlW",
        [](XClient&, ChildProcess&, Window window, auto& folder) { type_keys(window, "ctrl+w", folder); }},
    {"ControlQ",
        [](XClient&, ChildProcess&, Window window, auto& folder) { type_keys(window, "ctrl+q", folder); }},
    {"Terminate", [](XClient&, ChildProcess& process, Window, auto&) { process.send_signal(SIGTERM); }},
    {"Interrupt", [](XClient&, ChildProcess& process, Window, auto&) { process.send_signal(SIGINT); }},
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(ExitWay const& way, std::ostream* out)
{
    *out << way.name;
}

class KelvaryExit : public KelvaryProcess, public ::testing::WithParamInterface<ExitWay> { };

} // namespace

TEST_P(KelvaryExit, EndsWithStatusZeroAndWritesNothing)
{
    auto [process, window] = launch_with_window();
    ASSERT_NE(window, 0u);

    // A window that has just been mapped may not take input yet.
    auto status = process->act_until_exit(
        [&] { GetParam().act(m_x, *process, window, m_home.path()); }, exit_timeout);
    ASSERT_TRUE(status) << (process->was_signalled() ? "killed by a signal" : "still running");
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(process->program_standard_error(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, KelvaryExit, ::testing::ValuesIn(exit_ways),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(KelvaryProcess, ASecondLaunchBringsTheFirstForwardAndEndsWithZero)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "single instance needs a session bus";
    auto [first, window] = launch_with_window();
    ASSERT_NE(window, 0u);
    auto cover = m_x.create_window_on_top();
    ASSERT_TRUE(m_x.is_above(cover, window));

    auto second = launch();
    auto status = second->wait_for_exit(exit_timeout);
    ASSERT_TRUE(status) << "the second launch did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(second->standard_error(), "");
    EXPECT_TRUE(m_x.windows_of(second->pid(), "Kelvary").empty());

    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!m_x.is_above(window, cover) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(m_x.is_above(window, cover)) << "the running window did not come to the front";
    EXPECT_TRUE(first->running());
    EXPECT_EQ(m_x.windows_of(first->pid(), "Kelvary").size(), 1u);
}

TEST_F(KelvaryProcess, WithoutADisplayItFailsBeforeTheLoopWithStatus101)
{
    auto changes = environment();
    changes["DISPLAY"] = std::nullopt;
    changes["WAYLAND_DISPLAY"] = std::nullopt;
    ChildProcess process({KELVARY_BINARY}, m_home.path(), changes);
    auto status = process.wait_for_exit(exit_timeout);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 101);
    EXPECT_NE(process.standard_error().find("cannot open the display"), std::string::npos)
        << process.standard_error();
}

TEST_F(KelvaryProcess, CookiesAndSiteStorageOfTheServiceSurviveARestart)
{
    auto run_probe = [&](char const* mode) {
        auto probe = launch({KELVARY_STORAGE_PROBE, mode});
        auto status = probe->wait_for_exit(30s);
        EXPECT_EQ(status, 0) << probe->standard_error();
        return probe->standard_output();
    };
    EXPECT_EQ(run_probe("read"), "{\"cookie\":\"\",\"storage\":null}\n") << "the data folders are not fresh";
    EXPECT_EQ(run_probe("write"), "written kelvary_probe=cookie-value\n");
    EXPECT_EQ(
        run_probe("read"), "{\"cookie\":\"kelvary_probe=cookie-value\",\"storage\":\"storage-value\"}\n");
}
