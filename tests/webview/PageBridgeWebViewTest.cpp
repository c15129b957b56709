// The page bridge as the shell attaches it to a real WebKitGTK web view: the
// page scripts, the app scheme, the bridge scheme and the script-message
// channel, backed by the real bridge with its empty permission table.

#include <gtest/gtest.h>

#include "ShellWebViewFixture.h"
#include "bridge/SchemeTransport.h"

namespace kelvary::testing {
namespace {

std::string const local_page_url = std::string(names::app_base_url) + "/";

std::string refusal(std::string_view command)
{
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::size_t count_of(std::string const& text, std::string const& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The same bridge on the local start page and on a page of the service.
class BridgeOnBothPages : public ShellWebViewTest, public ::testing::WithParamInterface<bool> {
protected:
    void load()
    {
        if (GetParam()) {
            load_page(page_recording_globals());
        } else {
            auto const loaded = load_uri_and_wait(local_page_url);
            ASSERT_FALSE(loaded.is_error()) << loaded.error().message();
            ASSERT_EQ(js("document.body.textContent"), "\"local page\"");
        }
    }
};

TEST_P(BridgeOnBothPages, GlobalsComeBeforeThePageAndCallsGetTheirAnswers)
{
    load();
    EXPECT_EQ(
        json::parse(js("window.seenAtStart")), json::parse(R"({"ipc": "object", "internals": "object"})"));
    EXPECT_EQ(json::parse(js(internals + ".metadata")),
        json::parse(R"({"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}})"));

    // Page code cannot replace what the bridge defined.
    EXPECT_EQ(js("(() => { const invoke = " + internals + ".invoke, ipc = window.ipc; " + internals
                  + ".invoke = null; window.ipc = null; delete window.ipc; return " + internals
                  + ".invoke === invoke && window.ipc === ipc; })()"),
        "true");

    struct Case {
        std::string command;
        std::string answer;
    };
    Case const cases[] = {
        {"plugin:webview|print", refusal("plugin:webview|print")},
        {"plugin:window|internal_toggle_maximize", refusal("plugin:window|internal_toggle_maximize")},
        {"plugin:nosuch|x", refusal("plugin:nosuch|x")},
        {"inner_size", "Command inner_size not found"},
        {"Plugin:window|show", "Command Plugin:window|show not found"},
        {"", "Command  not found"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.command);
        EXPECT_EQ(settle(internals + ".invoke(" + js_string(test.command) + ")"),
            (json {{"rejected", test.answer}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, BridgeOnBothPages, ::testing::Values(false, true),
    [](auto const& info) { return info.param ? "ServicePage" : "LocalPage"; });

TEST_F(ShellWebViewTest, AnHttpsPageCallsOverTheBridgeScheme)
{
    load_page(page_recording_globals());
    record_channel_messages();
    EXPECT_EQ(settle(internals + ".invoke('plugin:webview|print')"),
        (json {{"rejected", refusal("plugin:webview|print")}}));
    // Nothing went by the message channel, and the answer was readable: the
    // response-status header is exposed to the https page.
    EXPECT_TRUE(posted().empty());
    EXPECT_FALSE(console_has("warn", "scheme request failed"));

    // The channel-data fetch is the one command dispatched; a success answer
    // arrives whole.
    bridge().channel_data().put(
        channel_data_owner("main", server().https_url("/")), 7, JsonAnswer {R"({"kept":[1,2,3]})"});
    auto const fetch = internals + ".invoke(" + js_string(names::channel_fetch_command)
        + ", {}, { headers: { " + js_string(names::channel_id_header) + ": '7' } })";
    EXPECT_EQ(settle(fetch), json::parse(R"({"resolved": {"kept": [1, 2, 3]}})"));
    EXPECT_EQ(settle(fetch), (json {{"rejected", "data not found"}}));
}

TEST_F(ShellWebViewTest, AfterASchemeFailureCallsGoByTheMessageChannel)
{
    // The page's own policy forbids connecting to the bridge scheme.
    load_page("<!doctype html><html><head><meta http-equiv='Content-Security-Policy' content=\"connect-src "
              "'self'\"></head><body></body></html>");
    record_channel_messages();
    for (auto const* command : {"plugin:webview|print", "inner_size"}) {
        SCOPED_TRACE(command);
        auto const expected
            = std::string(command) == "inner_size" ? "Command inner_size not found" : refusal(command);
        EXPECT_EQ(settle(internals + ".invoke(" + js_string(command) + ")"), (json {{"rejected", expected}}));
    }
    auto const texts = posted();
    ASSERT_EQ(texts.size(), 2U);
    for (auto const& text : texts) {
        // What reaches the channel is the top-level document's token followed
        // by the call message.
        auto const message = text.get<std::string>();
        auto const call = json::parse(message.substr(message.find('{')));
        EXPECT_EQ(call["options"]["customProtocolIpcBlocked"], true);
    }
}

TEST_F(ShellWebViewTest, SubFramesHaveNoBridgeAndTheirMessagesAreDropped)
{
    server().add_page("/frame.html", "text/html", "<!doctype html><body>frame</body>");
    load_page("<!doctype html><html><body><iframe src='/frame.html'></iframe></body></html>");
    ASSERT_TRUE(run_main_loop_until([&] {
        auto loaded
            = run_js("!!(frames[0] && frames[0].document.body && frames[0].document.body.textContent)");
        return !loaded.is_error() && loaded.value() == "true";
    }));
    EXPECT_EQ(js("[typeof frames[0].ipc, typeof frames[0][" + js_string(names::internals_object) + "]]"),
        R"(["undefined","undefined"])");

    StderrCapture stderr_capture;
    // A frame keeps the sender its document was given, but the shell knows
    // its messages come from a frame and drops them.
    auto const sender = "frames[0][" + js_string(names::document_sender) + "]";
    js(sender + "('not json'); " + sender
        + "(JSON.stringify({ cmd: 'inner_size',"
          " callback: 1, error: 2, payload: {}, "
        + js_string(names::invoke_key_member) + ": 'wrong' })); true");
    run_main_loop_for(500ms);
    EXPECT_FALSE(console_has("error", ""));
    EXPECT_EQ(count_of(stderr_capture.text(), "Invoke key mismatch"), 0U);

    // The same text from the top-level document gets the reader's error on
    // the console.
    js("window.ipc.postMessage('not json'); true");
    EXPECT_TRUE(run_main_loop_until([&] { return console_has("error", ""); }));
}

struct LeavingCase {
    char const* event;
    bool next_is_local; // the app-scheme page, else a page of another site
};

class CallsWhileLeaving : public ShellWebViewTest, public ::testing::WithParamInterface<LeavingCase> { };

TEST_P(CallsWhileLeaving, AreChargedToTheSenderAndAnsweredNowhereElse)
{
    auto const [event, next_is_local] = GetParam();
    // The page's own policy forbids the bridge scheme, so its calls go by the
    // message channel once the first has failed.
    load_page("<!doctype html><html><head><meta http-equiv='Content-Security-Policy' content=\"connect-src "
              "'self'\"></head><body></body></html>");
    (void)settle(internals + ".invoke('plugin:webview|print')");
    auto const next = next_is_local ? local_page_url : server().http_url("/next.html");
    server().add_page("/next.html", "text/html", page_recording_globals("next"));
    // An item the next document could fetch, were the call charged to it.
    bridge().channel_data().put(channel_data_owner("main", next), 7, JsonAnswer {"[1]"});
    js("addEventListener(" + js_string(event) + ", () => { " + internals + ".invoke("
        + js_string(names::channel_fetch_command) + ", {}, { headers: { "
        + js_string(names::channel_id_header) + ": '7' } }); }); true");
    record_channel_messages();
    ASSERT_FALSE(load_uri_and_wait(next).is_error());
    clear_console_messages();
    run_main_loop_for(1s);
    // A call posted while leaving reaches the shell charged to the document
    // that posted it, or not at all when that document's web process is no
    // longer the web view's; either way nothing of it reaches the next one.
    EXPECT_LE(posted().size(), 1u);
    EXPECT_EQ(js("document.body.textContent"), next_is_local ? "\"local page\"" : "\"next\"");
    EXPECT_FALSE(console_has("warn", "no callback")) << "an answer ran in the next document";
    EXPECT_TRUE(bridge().channel_data().take(channel_data_owner("main", next), 7).has_value())
        << "the call was charged to the next document";
}

INSTANTIATE_TEST_SUITE_P(Events, CallsWhileLeaving,
    ::testing::Values(LeavingCase {"pagehide", true}, LeavingCase {"pagehide", false},
        LeavingCase {"unload", true}, LeavingCase {"unload", false}, LeavingCase {"freeze", true},
        LeavingCase {"freeze", false}),
    [](auto const& info) {
        return std::string(info.param.event)
            + (info.param.next_is_local ? "ToTheLocalPage" : "ToAnotherSite");
    });

TEST_F(ShellWebViewTest, ANavigationStartsAFreshRegistryWithTheSameMetadata)
{
    load_page(page_recording_globals(), "/first.html");
    EXPECT_EQ(js(internals + ".transformCallback(() => {}); " + internals + ".callbacks.size"), "1");
    load_page(page_recording_globals(), "/second.html", false);
    EXPECT_EQ(
        json::parse(js("window.seenAtStart")), json::parse(R"({"ipc": "object", "internals": "object"})"));
    EXPECT_EQ(js(internals + ".callbacks.size"), "0");
    EXPECT_EQ(json::parse(js(internals + ".metadata")),
        json::parse(R"({"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}})"));
}

TEST_F(ShellWebViewTest, AWrongInvokeKeyIsAnsweredByNothingAndOneLine)
{
    load_page(page_recording_globals());
    struct Case {
        char const* transport;
        std::string send;
        // A request ends at once as a failed load that carries nothing, so
        // nothing of it is held; a message stays unanswered.
        char const* settled;
    };
    auto const message = "JSON.stringify({ cmd: 'inner_size', callback: 1, error: 2, payload: {}, "
        + js_string(names::invoke_key_member) + ": 'not-the-key' })";
    auto const request = [](std::string const& key_header) {
        return "window.settled = 'pending'; fetch('ipc://localhost/inner_size', { method: 'POST', body: "
               "'{}', "
               "headers: { 'Content-Type': 'application/json', "
            + js_string(names::callback_header) + ": '1', " + js_string(names::error_header) + ": '2'"
            + key_header
            + " } }).then((r) => { window.settled = 'answered ' + r.status + ' ' + r.headers.get("
            + js_string(names::response_status_header) + "); }, () => { window.settled = 'failed'; })";
    };
    Case const cases[] = {
        {"scheme", request(", " + js_string(names::invoke_key_header) + ": 'not-the-key'"), "failed"},
        {"message", "window.settled = 'pending'; window.ipc.postMessage(" + message + ")", "pending"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.transport);
        StderrCapture stderr_capture;
        js(test.send + "; true");
        EXPECT_TRUE(run_main_loop_until(
            [&] { return count_of(stderr_capture.text(), "Invoke key mismatch") > 0; }, 5s));
        run_main_loop_for(500ms);
        EXPECT_EQ(js("window.settled"), js_string(test.settled));
        EXPECT_EQ(count_of(stderr_capture.text(), "Invoke key mismatch"), 1U) << stderr_capture.text();
        EXPECT_NE(stderr_capture.text().find("not-the-key"), std::string::npos);
    }
}

TEST_F(ShellWebViewTest, NoBodyIsReadOrParsedWithoutTheKey)
{
    load_page(page_recording_globals());
    // Bodies that would fail to parse, or cost a lot to: the answer says which
    // header is missing, or nothing at all, never what the body held.
    struct Case {
        char const* name;
        std::string body;
        std::string key_header; // page code for the key header, or nothing
        char const* settled;
    };
    auto const key = js_string(names::invoke_key_header);
    auto const missing = "answered 500 missing " + std::string(names::invoke_key_header) + " header";
    Case const cases[] = {
        {"broken JSON, no key", "'{not json'", "", missing.c_str()},
        {"broken JSON, wrong key", "'{not json'", ", " + key + ": 'wrong'", "failed"},
        {"4 MiB, no key", "'['.repeat(4 << 20)", "", missing.c_str()},
        {"4 MiB, wrong key", "'['.repeat(4 << 20)", ", " + key + ": 'wrong'", "failed"},
        {"over the cap, wrong key", "new Uint8Array(" + std::to_string(largest_call_body + 1) + ")",
            ", " + key + ": 'wrong'", "failed"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        js("window.settled = 'pending'; fetch('ipc://localhost/inner_size', { method: 'POST', body: "
            + test.body + ", headers: { 'Content-Type': 'application/json', "
            + js_string(names::callback_header) + ": '1', " + js_string(names::error_header) + ": '2'"
            + test.key_header
            + " } }).then(async (r) => { window.settled = 'answered ' + r.status + ' ' + await r.text(); },"
              " () => { window.settled = 'failed'; }); true");
        EXPECT_TRUE(run_main_loop_until([&] { return js("window.settled") != "\"pending\""; }, 10s));
        EXPECT_EQ(js("window.settled"), js_string(test.settled));
    }
    // A body over the cap with the right key is refused too, with a text.
    auto const too_large = settle(
        internals + ".invoke('inner_size', new Uint8Array(" + std::to_string(largest_call_body + 1) + "))");
    EXPECT_EQ(too_large, (json {{"rejected", body_too_large_text()}}));
}

TEST_F(ShellWebViewTest, ConvertFileSrcPrintAndDragRegions)
{
    load_page("<!doctype html><body><div id='region' " + std::string(names::drag_region_attribute)
        + ">drag</div><div id='off' " + std::string(names::drag_region_attribute)
        + "='false'>no</div></body>");
    EXPECT_EQ(js(internals + ".convertFileSrc('a b/c', 'ipc')"), "\"ipc://localhost/a%20b%2Fc\"");
    EXPECT_EQ(js(internals + ".convertFileSrc('a b/c')"), "\"asset://localhost/a%20b%2Fc\"");

    auto* windows_before = gtk_window_get_toplevels();
    auto const toplevels = g_list_model_get_n_items(windows_before);
    EXPECT_EQ(settle("window.print()"), (json {{"rejected", refusal("plugin:webview|print")}}));
    run_main_loop_for(300ms);
    EXPECT_EQ(g_list_model_get_n_items(gtk_window_get_toplevels()), toplevels) << "a print dialog opened";

    // A plain press on a drag region asks to start dragging, which is refused;
    // a region turned off asks nothing.
    auto const press = [&](char const* id) {
        js("document.getElementById('" + std::string(id)
            + "').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 1 }))");
    };
    clear_console_messages();
    press("off");
    run_main_loop_for(500ms);
    EXPECT_FALSE(console_has("unhandledrejection", ""));
    press("region");
    EXPECT_TRUE(run_main_loop_until(
        [&] { return console_has("unhandledrejection", refusal("plugin:window|start_dragging")); }));
}

// The fixture prepares its web view with the shell's own set-up step; a second
// preparation of the same web view, or of a web view that would share its
// content manager (and with it the page scripts), is refused with a clear error rather than attaching
// a second bridge.
TEST_F(ShellWebViewTest, TheSetUpStepRefusesToPrepareAWebViewTwiceOrShareItsChannel)
{
    WebViewAttributes attributes;
    attributes.label = "main";
    attributes.url = service_url();
    GLibMainLoop loop(g_main_context_default());
    WebViewServices services {description(), bridge(), loop};

    auto again = prepare_web_view_before_first_load(web_view(), attributes, services);
    ASSERT_TRUE(again.is_error());
    EXPECT_EQ(again.error().message(), "the web view is already prepared");

    auto sibling = GObjectPtr<WebKitWebView>::retain(WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_manager(), nullptr)));
    auto shared = prepare_web_view_before_first_load(sibling.get(), attributes, services);
    ASSERT_TRUE(shared.is_error());
    EXPECT_EQ(shared.error().message(), "the web view shares its content manager with another web view");
    EXPECT_EQ(WebViewAttachment::of(sibling.get()), nullptr);

    // The prepared web view still answers calls.
    load_page(page_recording_globals());
    EXPECT_EQ(settle(internals + ".invoke('plugin:webview|print')"),
        (json {{"rejected", refusal("plugin:webview|print")}}));
}

} // namespace
} // namespace kelvary::testing
