// The built program's pages carry the page bridge: its first page, served by
// the test instead of the service, finds the bridge before its own scripts
// run and gets the bridge's answers through the program's real transports.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "LoopbackServer.h"
#include "ProcessRunner.h"
#include "description/ToolkitNames.h"

using namespace kelvary::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The head script records the types of window.ipc and the internals object before the body's
// script runs. The body's script then reads the internals' metadata, invokes two commands, records
// "resolved" or each rejection's text, and POSTs the whole report to /beacon/report.
std::string page_text()
{
    // JSON-encoding the name turns it into a quoted JavaScript string literal, so the page refers
    // to the object as window["<name>"].
    auto const internals = "window[" + json(std::string(kelvary::names::internals_object)).dump() + "]";
    return "<!doctype html><html><head><script>window.report = { ipc: typeof window.ipc, internals: typeof "
        + internals + " };</script></head><body><script>(async () => { const internals = " + internals
        + "; const report = window.report; report.metadata = internals && internals.metadata;"
          " for (const command of ['plugin:webview|print', 'inner_size']) {"
          " try { await internals.invoke(command); report[command] = 'resolved'; }"
          " catch (reason) { report[command] = String(reason); } }"
          " fetch('/beacon/report', { method: 'POST', body: JSON.stringify(report) }); "
          "})();</script></body></html>";
}

TEST(KelvaryPages, CarryTheBridgeAndGetItsAnswers)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    TemporaryFolder home;
    auto environment = home_environment(home.path());
    LoopbackServer server;
    server.add_page("/page.html", page_text());

    // The preload library sends the program's first load to the loopback page instead of the
    // service.
    environment["LD_PRELOAD"] = FIRST_PAGE_REDIRECT;
    environment["KELVARY_TEST_FIRST_PAGE"] = server.url("/page.html");
    ChildProcess kelvary({KELVARY_BINARY}, home.path(), environment);

    auto const body = server.wait_for_beacon("report", 30s);
    ASSERT_TRUE(body) << "the page sent no report; standard error:\n" << kelvary.standard_error();
    // With exceptions off, bad JSON yields a discarded value rather than throwing, so the checks
    // below fail instead of aborting the test.
    auto const report = json::parse(*body, nullptr, false);
    EXPECT_EQ(report["ipc"], "object");
    EXPECT_EQ(report["internals"], "object");
    EXPECT_EQ(report["metadata"],
        json::parse(R"({"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}})"));
    // One command is refused by access control, the other is unknown; each rejection's text is
    // checked word for word.
    EXPECT_EQ(report["plugin:webview|print"], "Command plugin:webview|print not allowed by ACL");
    EXPECT_EQ(report["inner_size"], "Command inner_size not found");
}

} // namespace
