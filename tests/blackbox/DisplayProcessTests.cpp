// Starts the built program on whatever display the test has, X11 or Wayland,
// and checks what its first page sees: the content size, the pixel ratio and
// the colour scheme, on a plain start, at twice the scale and with a desktop
// that prefers a dark style. Nothing here reads the display from outside, so
// the same checks hold under a Wayland compositor, where no other client may
// look at the program's windows.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "LoopbackServer.h"
#include "ProcessRunner.h"

using namespace kelvary::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Reports once the page has been laid out in the window.
constexpr char const* probe_page = R"(<!doctype html><html><body><script>
requestAnimationFrame(() => requestAnimationFrame(() => fetch('/beacon/view', { method: 'POST', body: JSON.stringify({
    width: innerWidth, height: innerHeight, ratio: devicePixelRatio,
    dark: matchMedia('(prefers-color-scheme: dark)').matches,
    screenX, screenY }) })));
</script></body></html>)";

bool has_display()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// The scale the display itself gives the program's window: a Wayland run under
// a compositor scaled by 2 says so, an X server has none.
int display_scale()
{
    auto const* scale = std::getenv("KELVARY_TEST_DISPLAY_SCALE");
    return scale ? std::atoi(scale) : 1;
}

class KelvaryOnTheDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!has_display())
            GTEST_SKIP() << "no display";
        m_server.add_page("/probe.html", probe_page);
        m_environment = home_environment(m_home.path());
        m_environment["LD_PRELOAD"] = FIRST_PAGE_REDIRECT;
        m_environment["KELVARY_TEST_FIRST_PAGE"] = m_server.url("/probe.html");
        // The engine's web process, sandboxed, reaches the accessibility bus
        // through a proxy that ends with the program; torn down with it, it
        // would add warnings of its own to the standard error the tests read.
        m_environment["GTK_A11Y"] = "none";
        m_environment["NO_AT_BRIDGE"] = "1";
    }

    std::unique_ptr<ChildProcess> launch()
    {
        return std::make_unique<ChildProcess>(
            std::vector<std::string> {KELVARY_BINARY}, m_home.path(), m_environment);
    }

    json view_report(ChildProcess& process)
    {
        auto body = m_server.wait_for_beacon("view", 30s);
        EXPECT_TRUE(body) << "the page did not report; standard error:\n" << process.standard_error();
        return body ? json::parse(*body, nullptr, false) : json();
    }

    // The desktop's own GTK setting for a dark style, as a settings tool writes it.
    void prefer_dark_style()
    {
        auto folder = m_home.path() + "/config/gtk-4.0";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme=true\n";
    }

    // Ends the program as the system would and checks that it went quietly:
    // no toolkit chatter on standard error, on a bus without a settings portal.
    void expect_quiet_end(ChildProcess& process)
    {
        process.send_signal(SIGTERM);
        auto status = process.wait_for_exit(10s);
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(process.program_standard_error(), "");
    }

    TemporaryFolder m_home;
    LoopbackServer m_server;
    ChildProcess::EnvironmentChanges m_environment;
};

struct DisplayCase {
    char const* name;
    bool double_scale;
    bool dark;
};

class KelvaryDisplayCase : public KelvaryOnTheDisplay, public ::testing::WithParamInterface<DisplayCase> { };

[[maybe_unused]] void PrintTo(DisplayCase const& display_case, std::ostream* out)
{
    *out << display_case.name;
}

DisplayCase const display_cases[] = {
    {"Plain", false, false},
    {"TwiceTheScale", true, false},
    {"DarkStyle", false, true},
};

} // namespace

TEST_P(KelvaryDisplayCase, ThePageSeesTheConfiguredSizeTheScaleAndTheStyle)
{
    auto const& display_case = GetParam();
    if (display_case.double_scale)
        m_environment["GDK_SCALE"] = "2";
    if (display_case.dark)
        prefer_dark_style();
    auto process = launch();
    auto view = view_report(*process);
    // The content area is 1200 by 800 logical pixels at every scale.
    EXPECT_EQ(view["width"], 1200);
    EXPECT_EQ(view["height"], 800);
    EXPECT_EQ(view["ratio"], display_case.double_scale ? 2 : display_scale());
    EXPECT_EQ(view["dark"], display_case.dark);
    // Wayland tells no client where its window is, so the page's screen
    // position may be 0 there; it is never a negative or missing number.
    EXPECT_GE(view["screenX"].get<int>(), 0);
    EXPECT_GE(view["screenY"].get<int>(), 0);
    expect_quiet_end(*process);
}

INSTANTIATE_TEST_SUITE_P(Cases, KelvaryDisplayCase, ::testing::ValuesIn(display_cases),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(KelvaryOnTheDisplay, ASecondLaunchHandsOverAndEndsWithZero)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "single instance needs a session bus";
    auto first = launch();
    view_report(*first);

    auto second = launch();
    auto status = second->wait_for_exit(10s);
    ASSERT_TRUE(status) << "the second launch did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(second->standard_error(), "");
    // The second launch loads no page of its own.
    EXPECT_FALSE(m_server.wait_for_beacon("view", 1s));
    EXPECT_TRUE(first->running());
    expect_quiet_end(*first);
}
