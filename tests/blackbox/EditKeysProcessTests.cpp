// Real key presses into a text box of the program's first page: the page sees
// the Edit keys before the application does and may handle them itself, what
// it lets pass edits the text as the Edit items would, and the window keys stay
// the application's whatever the page does with them.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "LoopbackServer.h"
#include "ProcessRunner.h"
#include "XClient.h"

using namespace kelvary::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// A text box holding "alpha" that logs every key it gets and reports the log
// and its text when Escape arrives. With `swallow` on, it cancels every key
// as a page with its own editor would.
std::string text_box_page(bool swallow)
{
    return std::string(
               "<!doctype html><html><body><textarea id=box autofocus>alpha</textarea><script>"
               "const box = document.getElementById('box'); const keys = [];"
               "box.addEventListener('keydown', (event) => {"
               " if (event.key === 'Escape') {"
               "  fetch('/beacon/keys', { method: 'POST', body: JSON.stringify({ keys, text: box.value }) });"
               "  return; }"
               " if (['Control', 'Shift'].includes(event.key)) return;"
               " keys.push((event.ctrlKey ? 'ctrl+' : '') + (event.shiftKey ? 'shift+' : '')"
               "  + event.key.toLowerCase());")
        + (swallow ? " event.preventDefault();" : "")
        + "});"
          "box.focus(); box.setSelectionRange(5, 5);"
          "fetch('/beacon/ready', { method: 'POST', body: '' });"
          "</script></body></html>";
}

class EditKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_x.connected())
            GTEST_SKIP() << "no X display";
    }

    // Starts the program on the page and waits until its text box has the focus.
    std::pair<std::unique_ptr<ChildProcess>, Window> launch(bool swallow)
    {
        m_server.add_page("/page.html", text_box_page(swallow));
        auto environment = home_environment(m_home.path());
        environment["LD_PRELOAD"] = FIRST_PAGE_REDIRECT;
        environment["KELVARY_TEST_FIRST_PAGE"] = m_server.url("/page.html");
        // The engine's web process, sandboxed, reaches the accessibility bus
        // through a proxy that ends with the program; torn down with it, it
        // would add warnings of its own to the standard error the tests read.
        environment["GTK_A11Y"] = "none";
        environment["NO_AT_BRIDGE"] = "1";
        auto process = std::make_unique<ChildProcess>(
            std::vector<std::string> {KELVARY_BINARY}, m_home.path(), environment);
        auto window = m_x.wait_for_window(process->pid(), "Kelvary", 20s);
        EXPECT_TRUE(window) << "no window; standard error:\n" << process->standard_error();
        EXPECT_TRUE(m_server.wait_for_beacon("ready", 30s)) << "the page did not load";
        return {std::move(process), window.value_or(0)};
    }

    // Presses the keys through the X server's test extension, as a keyboard
    // would, with a pause between them so each edit is done before the next.
    void press(Window window, std::vector<std::string> const& keys)
    {
        std::vector<std::string> arguments {
            XDOTOOL, "windowfocus", "--sync", std::to_string(window), "key", "--delay", "150"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        ChildProcess xdotool(arguments, m_home.path());
        EXPECT_EQ(xdotool.wait_for_exit(20s), 0) << xdotool.standard_error();
    }

    json report()
    {
        auto body = m_server.wait_for_beacon("keys", 20s);
        EXPECT_TRUE(body) << "the page reported nothing";
        return body ? json::parse(*body, nullptr, false) : json();
    }

    TemporaryFolder m_home;
    LoopbackServer m_server;
    XClient m_x;
};

} // namespace

TEST_F(EditKeys, ReachThePageFirstAndWhatItLetsPassEditsTheText)
{
    auto [process, window] = launch(false);
    ASSERT_NE(window, 0u);
    // Select all and copy, paste at the end, undo and redo the paste, then
    // select all and cut: each key does what its Edit item does.
    press(window, {"ctrl+a", "ctrl+c", "End", "ctrl+v", "ctrl+z", "shift+ctrl+z", "Escape"});
    EXPECT_EQ(report()["text"], "alphaalpha");
    press(window, {"ctrl+a", "ctrl+x", "Escape"});
    auto second = report();
    EXPECT_EQ(second["text"], "");
    EXPECT_EQ(second["keys"],
        json::parse(
            R"(["ctrl+a", "ctrl+c", "end", "ctrl+v", "ctrl+z", "ctrl+shift+z", "ctrl+a", "ctrl+x"])"));
}

TEST_F(EditKeys, APageThatHandlesThemItselfKeepsItsTextButCannotKeepTheWindowOpen)
{
    auto [process, window] = launch(true);
    ASSERT_NE(window, 0u);
    press(window, {"ctrl+a", "ctrl+x", "ctrl+v", "ctrl+z", "ctrl+h", "Escape"});
    auto got = report();
    EXPECT_EQ(got["text"], "alpha");
    // Control+H is the page's too: Hide has no shortcut on Linux.
    EXPECT_EQ(got["keys"], json::parse(R"(["ctrl+a", "ctrl+x", "ctrl+v", "ctrl+z", "ctrl+h"])"));

    // Quit is an application shortcut: the page sees no chance to cancel it.
    auto status = process->act_until_exit([&] { press(window, {"ctrl+q"}); }, 10s);
    ASSERT_TRUE(status) << "Control+Q did not end the program";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(process->program_standard_error(), "");
}
