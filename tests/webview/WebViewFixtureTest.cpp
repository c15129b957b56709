// The fixture's own promises: answers come back as JSON, failures as errors
// with the page's text, and nothing waits past its timeout.

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "WebViewFixture.h"

namespace kelvary::testing {
namespace {

class WebViewFixtureTest : public WebViewFixture { };

TEST_F(WebViewFixtureTest, ScriptsAnswerFailOrTimeOut)
{
    // Loads a page whose body text is "hi", which the third case reads back.
    auto const loaded = load_html_and_wait("<!doctype html><body>hi</body>", server().http_url("/"));
    ASSERT_FALSE(loaded.is_error()) << loaded.error().message();

    struct Case {
        bool async;
        std::string script;
        // For successes the answer must match the result exactly; for failures it only has to
        // appear somewhere in the error message.
        std::string answer; // the JSON text, or a part of the error text
        bool fails;
    };
    // A script yielding undefined answers with the bare text undefined. The last case's promise
    // never settles, so it must fail with a timeout error after 500ms.
    Case const cases[] = {
        {false, "({ a: [1, 'two'] })", R"({"a":[1,"two"]})", false},
        {false, "undefined", "undefined", false},
        {false, "document.body.textContent", R"("hi")", false},
        {false, "throw new Error('broken page')", "broken page", true},
        {true, "await new Promise((resolve) => setTimeout(resolve, 10)); return 7;", "7", false},
        {true, "throw new Error('rejected here')", "rejected here", true},
        {true, "await new Promise(() => {})", "did not finish", true},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.script);
        // The async scripts use await and return, and the returned value becomes the answer.
        auto const result = test.async ? run_async_js(test.script, 500ms) : run_js(test.script, 500ms);
        // On a mismatch, this prints whichever of the error or the value the result holds.
        ASSERT_EQ(result.is_error(), test.fails)
            << (result.is_error() ? result.error().message() : result.value());
        if (test.fails)
            EXPECT_NE(result.error().message().find(test.answer), std::string::npos)
                << result.error().message();
        else
            EXPECT_EQ(result.value(), test.answer);
    }
}

TEST_F(WebViewFixtureTest, CollectsConsoleMessagesOfEveryFrame)
{
    server().add_page("/frame.html", "text/html", "<script>console.error('from the frame', 2)</script>");
    auto const loaded
        = load_html_and_wait("<script>console.log('top', { n: 1 }); console.warn('careful');</script><iframe "
                             "src='/frame.html'></iframe>",
            server().http_url("/"));
    ASSERT_FALSE(loaded.is_error()) << loaded.error().message();
    // The iframe's message can arrive after the load has finished, so this waits until all three
    // have been collected.
    ASSERT_TRUE(run_main_loop_until([&] { return console_messages().size() == 3; }));
    std::vector<std::pair<std::string, std::string>> seen;
    for (auto const& message : console_messages())
        seen.emplace_back(message.level, message.text);
    // Sorting makes the check independent of the order in which the frames report. The arguments
    // are joined by spaces, with objects written as JSON.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen,
        (std::vector<std::pair<std::string, std::string>> {
            {"error", "from the frame 2"}, {"log", R"(top {"n":1})"}, {"warn", "careful"}}));
}

TEST(StderrCapture, CollectsWhatThisProcessWritesWhileItLives)
{
    std::string captured;
    {
        StderrCapture capture;
        std::fputs("one line\n", stderr);
        // This is read while the capture is still alive, before it is destroyed at the end of the
        // block.
        captured = capture.text();
    }
    EXPECT_EQ(captured, "one line\n");
}

} // namespace
} // namespace kelvary::testing
