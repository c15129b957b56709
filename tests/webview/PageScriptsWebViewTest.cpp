// The page scripts in a real WebKitGTK web view. Test-only stand-ins take the
// place of the shell's "ipc" scheme and message handlers: they record what the
// page sends and answer the way the shell does.

#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PageGlobals.h"
#include "WebViewFixture.h"
#include "bridge/scripts/PageScripts.h"
#include "description/ToolkitNames.h"

namespace kelvary::testing {
namespace {

using nlohmann::json;

// Z85 characters plus a quote and a backslash, so that the key proves the
// escaping of written-in values on its way into the page and back out.
constexpr char const* test_invoke_key = "rT'8@#\\$%k=^!&:Q+{}";

// Header names are stored in lowercase, so tests can look a header up however the page spelled it.
struct SchemeRequest {
    std::string method;
    std::string uri;
    std::map<std::string, std::string> headers; // names in lowercase
    std::string body;
};

// With the defaults, the answer is a 200 JSON answer whose response-status header says error,
// which the page reads as a rejection. Setting response_status to nullopt drops that header
// entirely.
struct SchemeAnswer {
    bool fail {false}; // fail the load instead of answering
    unsigned status {200};
    std::string content_type {"application/json"};
    std::optional<std::string> response_status {"error"};
    std::string body;
};

std::string command_of(std::string const& uri)
{
    auto const slash = uri.find('/', uri.find("://") + 3);
    if (slash == std::string::npos)
        return {};
    // A null result from the GLib decoder becomes an empty command rather than a crash.
    char* decoded = g_uri_unescape_string(uri.c_str() + slash + 1, nullptr);
    std::string command = decoded ? decoded : "";
    g_free(decoded);
    return command;
}

// The answer the shell gives every call in this system.
SchemeAnswer refusal(SchemeRequest const& request)
{
    // The body is written as a JSON string literal. Combined with the default error status header,
    // the page rejects the call with exactly this text.
    SchemeAnswer answer;
    answer.body = js_string("Command " + command_of(request.uri) + " not allowed by ACL");
    return answer;
}

class PageScriptsTest : public WebViewFixture {
protected:
    void prepare(WebKitWebContext* context, WebKitUserContentManager*) override
    {
        // The fixture is passed as user data, and no destroy function is given, so the context
        // does not own it. The static handler finds the fixture again through this pointer.
        webkit_web_context_register_uri_scheme(context, std::string(names::bridge_scheme).c_str(),
            &PageScriptsTest::on_scheme_request, this, nullptr);
        // The scheme is marked CORS-enabled so a page from the test server can post across
        // origins. It is marked secure so an https page can reach it as well.
        auto* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(
            security, std::string(names::bridge_scheme).c_str());
        webkit_security_manager_register_uri_scheme_as_secure(
            security, std::string(names::bridge_scheme).c_str());
        // Each message the page posts on the channel is kept as its text, in arrival order.
        add_message_handler(std::string(names::message_channel),
            [this](std::string const& text) { m_messages.push_back(text); });

        PageScriptValues values;
        values.invoke_key = test_invoke_key;
        values.os_name = "linux";
        values.window_label = "main";
        values.webview_label = "main";
        // The scripts are added in the order the list gives them.
        for (auto const& script : make_page_scripts(values))
            add_user_script(script.source, script.top_level_only);
    }

    void load_page(std::string const& html, std::string const& path = "/page.html", bool https = false)
    {
        WebViewFixture::load_page(html, path, https);
    }

    // m_requests holds each non-preflight request in arrival order, while m_preflights only counts
    // OPTIONS requests. m_answer decides every answer: it refuses by default, and tests may swap
    // it mid-test.
    std::vector<SchemeRequest> m_requests;
    std::vector<std::string> m_messages;
    std::size_t m_preflights {0};
    std::function<SchemeAnswer(SchemeRequest const&)> m_answer {refusal};

private:
    // The handler reads method, URI, headers and the whole body synchronously before answering.
    // The answer is computed before the request is moved into m_requests, because m_answer takes
    // the request by reference.
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self)
    {
        auto& test = *static_cast<PageScriptsTest*>(self);
        SchemeRequest recorded;
        recorded.method = webkit_uri_scheme_request_get_http_method(request);
        recorded.uri = webkit_uri_scheme_request_get_uri(request);
        if (auto* headers = webkit_uri_scheme_request_get_http_headers(request)) {
            soup_message_headers_foreach(
                headers,
                [](char const* name, char const* value, gpointer map) {
                    auto lowered = std::string(name);
                    for (auto& c : lowered)
                        c = static_cast<char>(g_ascii_tolower(c));
                    (*static_cast<std::map<std::string, std::string>*>(map))[lowered] = value;
                },
                &recorded.headers);
        }
        // The body stream is read in 4096-byte chunks until a read returns zero or an error. The
        // reference to the stream is then dropped.
        if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
            char buffer[4096];
            gssize count;
            while ((count = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0)
                recorded.body.append(buffer, static_cast<std::size_t>(count));
            g_object_unref(body);
        }

        // A preflight gets a plain 200 answer with the CORS headers and no status header. It is
        // counted but not recorded, so m_requests holds only real calls.
        if (recorded.method == "OPTIONS") {
            ++test.m_preflights;
            respond(request, SchemeAnswer {false, 200, "text/plain", std::nullopt, ""});
            return;
        }
        auto const answer = test.m_answer(recorded);
        test.m_requests.push_back(std::move(recorded));
        // Finishing the request with an error makes the fetch fail the way an unavailable scheme
        // would. The page scripts take that failure as their cue to switch the document to the
        // message channel.
        if (answer.fail) {
            GError* error
                = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the bridge scheme is unavailable");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        respond(request, answer);
    }

    // The CORS headers allow any origin and any request header, and they expose the
    // response-status header. Without that exposure, a page of another origin could not read the
    // header. Once the request is finished, the local references to the response, stream and bytes
    // are dropped.
    static void respond(WebKitURISchemeRequest* request, SchemeAnswer const& answer)
    {
        auto* bytes = g_bytes_new(answer.body.data(), answer.body.size());
        auto* stream = g_memory_input_stream_new_from_bytes(bytes);
        auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
        webkit_uri_scheme_response_set_status(response, answer.status, nullptr);
        webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
        auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
        soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
        soup_message_headers_append(
            headers, "Access-Control-Expose-Headers", std::string(names::response_status_header).c_str());
        if (answer.response_status)
            soup_message_headers_append(
                headers, std::string(names::response_status_header).c_str(), answer.response_status->c_str());
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }
};

std::string const blank_page = "<!doctype html><html><body></body></html>";

// The parameter says whether the page is loaded over https (true) or plain http (false).
class PageScriptsOnBothSchemes : public PageScriptsTest, public ::testing::WithParamInterface<bool> { };

TEST_P(PageScriptsOnBothSchemes, GlobalsExistBeforeThePagesFirstScript)
{
    // The page's first script records what it finds before anything else of
    // the page runs.
    load_page("<!doctype html><html><head><script>window.seen = {"
              " ipc: typeof window.ipc, post: typeof (window.ipc && window.ipc.postMessage),"
              " flag: "
            + global(names::presence_flag) + ", internals: typeof " + internals + ", invoke: typeof ("
            + internals + " && " + internals + ".invoke), metadata: " + internals + " && " + internals
            + ".metadata, path: " + internals + " && " + internals + ".plugins.path, pattern: " + internals
            + " && " + internals + "[" + js_string(names::pattern_member) + "], dispatch: typeof "
            + "window.__internal_unstable_listeners_function_id__, unregister: typeof ("
            + global(names::event_internals_object) + " && " + global(names::event_internals_object)
            + ".unregisterListener) };</script></head><body></body></html>",
        "/page.html", GetParam());
    // Everything the bridge defines is already in place, with its final values, when the page's
    // first script runs.
    EXPECT_EQ(json::parse(js("window.seen")), json::parse(R"({
        "ipc": "object", "post": "function", "flag": true, "internals": "object", "invoke": "function",
        "metadata": { "currentWindow": { "label": "main" }, "currentWebview": { "label": "main" } },
        "path": { "sep": "/", "delimiter": ":" }, "pattern": { "pattern": "brownfield" },
        "dispatch": "function", "unregister": "function" })"));

    // The bridge works from this page: a call reaches the scheme and its answer
    // comes back.
    EXPECT_EQ(settle(internals + ".invoke('plugin:app|version')"),
        (json {{"rejected", "Command plugin:app|version not allowed by ACL"}}));
}

INSTANTIATE_TEST_SUITE_P(Pages, PageScriptsOnBothSchemes, ::testing::Values(false, true),
    [](auto const& info) { return info.param ? "Https" : "Http"; });

// Every bridge member is expected to be a non-writable, non-enumerable, non-configurable data
// property. The two exceptions are the plugins table and print, which are ordinary properties the
// page may change.
TEST_F(PageScriptsTest, BridgeMembersAreReadOnlyExceptThePluginsTableAndPrint)
{
    load_page(blank_page);
    struct Case {
        std::string owner;
        std::string name;
        bool ordinary; // writable, enumerable and configurable
    };
    auto const event_internals = global(names::event_internals_object);
    Case const cases[] = {
        {"window", "ipc", false},
        {"window", std::string(names::presence_flag), false},
        {"window", std::string(names::internals_object), false},
        {"window", std::string(names::event_internals_object), false},
        {"window", "__internal_unstable_listeners_function_id__", false},
        {internals, "postMessage", false},
        {internals, std::string(names::pattern_member), false},
        {internals, "ipc", false},
        {internals, "convertFileSrc", false},
        {internals, "transformCallback", false},
        {internals, "unregisterCallback", false},
        {internals, "runCallback", false},
        {internals, "callbacks", false},
        {internals, "invoke", false},
        {internals, "metadata", false},
        {internals + ".plugins", "path", false},
        {event_internals, "unregisterListener", false},
        {internals, "plugins", true},
        {"window", "print", true},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.owner + "." + test.name);
        // The array is [writable, enumerable, configurable, is a data property]. The last flag
        // separates a plain value from an accessor.
        auto const descriptor = json::parse(js("(() => { const d = Object.getOwnPropertyDescriptor("
            + test.owner + ", " + js_string(test.name)
            + "); return d && [d.writable, d.enumerable, d.configurable, 'value' in d]; })()"));
        bool const flag = test.ordinary;
        EXPECT_EQ(descriptor, json::array({flag, flag, flag, true}));
    }

    // Frozen objects, deep where the pattern record is concerned.
    for (auto const& frozen : {std::string("window.ipc"), internals + ".ipc",
             internals + "[" + js_string(names::pattern_member) + "]"}) {
        SCOPED_TRACE(frozen);
        // isFrozen rejects any object that still has a writable or configurable own property.
        EXPECT_EQ(js("Object.isFrozen(" + frozen + ")"), "true");
    }
}

TEST_F(PageScriptsTest, PageCodeCannotReplaceTheBridge)
{
    load_page(blank_page);
    // Each assignment and delete either fails quietly or fails without effect, and the outcome is
    // the same: the same invoke, the same ipc and the same postMessage remain afterwards.
    EXPECT_EQ(
        js("(() => { const invoke = " + internals
            + ".invoke; const ipc = window.ipc; const post = ipc.postMessage;" + internals
            + ".invoke = () => 1; window.ipc = {}; window.ipc.postMessage = null; delete " + internals
            + ".invoke; delete window.ipc; " + global(names::internals_object) + " = {}; return " + internals
            + ".invoke === invoke && window.ipc === ipc" + " && window.ipc.postMessage === post; })()"),
        "true");
    // Nothing the page can reach holds the invoke key.
    EXPECT_EQ(
        js("(() => { const key = " + js_string(test_invoke_key) + "; const seen = new Set();"
            + " const holds = (value, depth) => { if (typeof value === 'string') return value.includes(key);"
            + " if (!value || (typeof value !== 'object' && typeof value !== 'function') || seen.has(value)"
            + " || depth > 3) return false; seen.add(value); return Object.getOwnPropertyNames(value).some("
            + "(name) => { try { return holds(value[name], depth + 1); } catch (e) { return false; } }); };"
            + " return holds(window, 0); })()"),
        "false");
}

// Page code that records, deeply, every value a hook is handed, so a test can
// ask whether any of them carried a secret. The real functions the recorder
// uses are its own, taken before any hook exists.
std::string const recorder = R"(
    window.recorded = [];
    (() => {
        const forEach = Headers.prototype.forEach;
        const HeadersClass = Headers;
        const ownKeys = Reflect.ownKeys;
        const push = Array.prototype.push;
        const toText = String;
        const toSource = Function.prototype.toString;
        let busy = false;
        const walk = (value, depth) => {
            if (typeof value === "string") {
                Reflect.apply(push, window.recorded, [value]);
                return;
            }
            if (typeof value === "function") {
                Reflect.apply(push, window.recorded, [Reflect.apply(toSource, value, [])]);
            }
            if (value === null || (typeof value !== "object" && typeof value !== "function") || depth > 4) {
                return;
            }
            if (value instanceof HeadersClass) {
                Reflect.apply(forEach, value, [(v, n) => { walk(n, 0); walk(v, 0); }]);
            }
            for (const name of ownKeys(value)) {
                try {
                    walk(value[name], depth + 1);
                } catch (e) { }
            }
            try { Reflect.apply(push, window.recorded, [toText(value)]); } catch (e) { }
        };
        window.record = (...values) => {
            if (busy) {
                return;
            }
            busy = true;
            try { walk(values, 0); } finally { busy = false; }
        };
    })();
)";

// Each hook pairs a name, used as the trace label, with page code that installs the hook.
struct PageHook {
    char const* name;
    std::string install;
};

// Every way a page may watch what the send function does, installed before
// the call.
std::vector<PageHook> page_hooks()
{
    // The accessor on Object.prototype sends any lookup or write of the name through record, for
    // every object that lacks that own property. It returns undefined so lookups still behave as
    // though the property were absent. It is configurable so a later definition can replace it.
    auto const getter = [](std::string const& name) {
        return "Object.defineProperty(Object.prototype, " + name
            + ", { configurable: true, get() { record(this); return undefined; },"
              " set(v) { record(this, v); } });";
    };
    return {
        {"replaced fetch",
            "const f = window.fetch; window.fetch = (...a) => { record(a); return f(...a); };"},
        {"Headers.prototype.set",
            "for (const m of ['set', 'append', 'get', 'forEach', 'entries']) { const o = "
            "Headers.prototype[m];"
            " Headers.prototype[m] = function (...a) { record(this, a); return o.apply(this, a); }; }"},
        {"replaced Headers",
            "const H = Headers; window.Headers = function (i) { record(i); return new H(i); };"
            " window.Headers.prototype = H.prototype;"},
        {"Object.entries",
            "for (const m of ['entries', 'fromEntries', 'assign', 'keys']) { const o = Object[m];"
            " Object[m] = (...a) => { record(a); return o(...a); }; }"},
        {"JSON.stringify",
            "const s = JSON.stringify; JSON.stringify = function (...a) { record(a); const r = s.apply(this, "
            "a);"
            " record(r); return r; };"},
        {"Reflect.apply",
            "const r = Reflect.apply; Reflect.apply = (f, t, a) => { record(t, a); return r(f, t, a); };"},
        {"Promise.prototype.then",
            "const t = Promise.prototype.then; Promise.prototype.then = function (...a) { record(this, a);"
            " return t.apply(this, a); };"},
        {"getter for signal", getter("'signal'")},
        {"getter for headers", getter("'headers'")},
        {"getter for toJSON", getter("'toJSON'")},
        {"getter for the to-bridge method", getter(js_string(names::to_bridge_method))},
        {"Function.prototype.toString",
            "record(window.ipc.postMessage, " + internals + ".postMessage, " + internals + ".ipc, "
                + internals + ".invoke);"},
        {"replaced window.webkit",
            "try { window.webkit = { messageHandlers: { ipc: { postMessage: (m) => record(m) } } }; } catch "
            "(e) { }"
            " try { const h = window.webkit.messageHandlers.ipc; const p = Object.getPrototypeOf(h);"
            " const o = p.postMessage; p.postMessage = function (m) { record(m); return o.call(this, m); };"
            " } catch (e) { }"},
    };
}

class PageHooksOnBothTransports : public PageScriptsTest, public ::testing::WithParamInterface<bool> { };

TEST_P(PageHooksOnBothTransports, NoHookRecoversTheKeyAndInvokeStillAnswers)
{
    bool const by_message = GetParam();
    // When the parameter is true, every scheme request fails, so each call moves to the message
    // channel after its first failed request.
    if (by_message) {
        m_answer = [](SchemeRequest const&) {
            SchemeAnswer failing;
            failing.fail = true;
            return failing;
        };
    }
    // Each hook gets a fresh document so hooks from earlier cases do not stack. The recorder runs
    // before the hook so that it captures the real functions first.
    for (auto const& hook : page_hooks()) {
        SCOPED_TRACE(hook.name);
        load_page(blank_page);
        m_messages.clear();
        (void)js(recorder + "(() => { " + hook.install + " })(); 0");
        (void)js("window.outcome = " + internals
            + ".invoke('cmd', { n: new Map([['k', 1]]) }, { headers: { 'X-Extra': 'given' } })"
              ".then((v) => 'resolved: ' + v, (r) => 'rejected: ' + r); 0");
        // On the message channel the key must still reach the shell inside the message. The test
        // then answers the call itself by running its error callback, which rejects the call with
        // 'answered'.
        if (by_message) {
            ASSERT_TRUE(run_main_loop_until([&] { return m_messages.size() == 1; }));
            auto const message = json::parse(m_messages[0]);
            EXPECT_EQ(message[std::string(names::invoke_key_member)], test_invoke_key);
            (void)js(internals + ".runCallback(" + message["error"].dump() + ", 'answered'); 0");
            EXPECT_EQ(async_js("return await window.outcome;"), "\"rejected: answered\"");
        } else {
            EXPECT_EQ(
                async_js("return await window.outcome;"), "\"rejected: Command cmd not allowed by ACL\"");
            EXPECT_TRUE(m_messages.empty());
        }
        // window.recorded holds every string and function source the hooks were handed, and none
        // of them may contain the key.
        EXPECT_EQ(
            js("window.recorded.some((text) => text.includes(" + js_string(test_invoke_key) + "))"), "false");
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, PageHooksOnBothTransports, ::testing::Values(false, true),
    [](auto const& info) { return info.param ? "MessageChannel" : "BridgeScheme"; });

// An answer that says ok but is not JSON rejects the call. That failure does not count as a scheme
// failure, so the call is not resent on the channel.
TEST_F(PageScriptsTest, AnAnswerThatCannotBeReadFailsTheCallAndIsNeverSentAgain)
{
    load_page(blank_page);
    m_answer = [](SchemeRequest const&) {
        return SchemeAnswer {false, 200, "application/json", "ok", "{not json"};
    };
    auto const outcome = settle(internals + ".invoke('cmd')");
    ASSERT_TRUE(outcome.contains("rejected")) << outcome;
    // A single request shows the call was not retried after the unreadable answer.
    EXPECT_EQ(m_requests.size(), 1u);
    // The document keeps using the scheme, and the call never went again.
    m_answer = refusal;
    EXPECT_EQ(settle(internals + ".invoke('cmd')"), (json {{"rejected", "Command cmd not allowed by ACL"}}));
    // The second call also goes by the scheme, and m_messages stays empty.
    EXPECT_EQ(m_requests.size(), 2u);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PageScriptsTest, SubFramesGetNoBridge)
{
    server().add_page("/frame.html", "text/html",
        "<!doctype html><script>window.seen = { ipc: typeof window.ipc, internals: typeof " + internals
            + ", flag: typeof " + global(names::presence_flag) + " };</script>");
    load_page("<!doctype html><html><body><iframe src='/frame.html'></iframe></body></html>");
    // Waiting is needed because the frame loads after the top document, and its own script records
    // what it found.
    ASSERT_TRUE(run_main_loop_until([&] {
        auto seen = run_js("frames[0].seen !== undefined");
        return !seen.is_error() && seen.value() == "true";
    }));
    EXPECT_EQ(json::parse(js("frames[0].seen")),
        json::parse(R"({ "ipc": "undefined", "internals": "undefined", "flag": "undefined" })"));
    EXPECT_EQ(js("typeof " + internals), "\"object\"");
}

TEST_F(PageScriptsTest, NavigationStartsAFreshRegistryWithTheSameMetadata)
{
    load_page(blank_page, "/first.html");
    // transformCallback adds one entry to the first document's registry.
    EXPECT_EQ(js(internals + ".transformCallback(() => {}); " + internals + ".callbacks.size"), "1");
    load_page(blank_page, "/second.html");
    // The new document starts with an empty registry.
    EXPECT_EQ(js(internals + ".callbacks.size"), "0");
    EXPECT_EQ(json::parse(js(internals + ".metadata")),
        json::parse(R"({ "currentWindow": { "label": "main" }, "currentWebview": { "label": "main" } })"));
}

TEST_F(PageScriptsTest, SchemeTransportSendsThePostAndSettlesWithTheAnswer)
{
    load_page(blank_page);
    // The page comes from the test server over http, so the request's Origin is that server's URL.
    auto const origin = server().http_url("");
    // window.print goes the same way as a direct call.
    for (auto const& call : {internals + ".invoke('plugin:webview|print')", std::string("window.print()")}) {
        SCOPED_TRACE(call);
        m_requests.clear();
        EXPECT_EQ(settle(call), (json {{"rejected", "Command plugin:webview|print not allowed by ACL"}}));
        ASSERT_EQ(m_requests.size(), 1u);
        auto const& request = m_requests[0];
        EXPECT_EQ(request.method, "POST");
        // The command is percent-encoded into the path, so : becomes %3A and | becomes %7C.
        EXPECT_EQ(request.uri, "ipc://localhost/plugin%3Awebview%7Cprint");
        EXPECT_EQ(request.body, "{}");
        auto const& headers = request.headers;
        EXPECT_EQ(headers.count("content-type") ? headers.at("content-type") : "", "application/json");
        EXPECT_EQ(headers.count("origin") ? headers.at("origin") : "", origin);
        auto const key_header = std::string(g_ascii_strdown(names::invoke_key_header.data(), -1));
        EXPECT_EQ(headers.count(key_header) ? headers.at(key_header) : "", test_invoke_key);
        // A header counts only if it is non-empty and all digits. Anything signed, empty or
        // carrying other characters yields no number.
        auto const number = [&](std::string_view name) -> std::optional<unsigned long long> {
            std::string lowered(name);
            for (auto& c : lowered)
                c = static_cast<char>(g_ascii_tolower(c));
            if (!headers.count(lowered) || headers.at(lowered).empty()
                || headers.at(lowered).find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            return std::stoull(headers.at(lowered));
        };
        auto const callback = number(names::callback_header);
        auto const error = number(names::error_header);
        ASSERT_TRUE(callback && error);
        // Both ids must fit in 32 bits, and the two callbacks of one call must have different ids.
        EXPECT_LE(*callback, 0xffffffffULL);
        EXPECT_LE(*error, 0xffffffffULL);
        EXPECT_NE(*callback, *error);
    }
    // Both callbacks of each call are gone once it settled.
    EXPECT_EQ(js(internals + ".callbacks.size"), "0");
}

TEST_F(PageScriptsTest, SchemeTransportMergesTheCallersHeadersUnderItsOwn)
{
    load_page(blank_page);
    // Header names in the page's forms are written as computed keys taken from
    // names::callback_header.
    auto const callback_header = js_string(names::callback_header);
    // Every form a page may give headers in; the call's own header of the
    // same name wins over the page's.
    for (auto const& given : {"{ 'X-Extra': 'given', [" + callback_header + "]: 'forged' }",
             "new Headers({ 'X-Extra': 'given', [" + callback_header + "]: 'forged' })",
             "[['X-Extra', 'given'], [" + callback_header + ", 'forged']]"}) {
        SCOPED_TRACE(given);
        m_requests.clear();
        EXPECT_EQ(settle(internals + ".invoke('plugin:webview|print', {}, { headers: " + given + " })"),
            (json {{"rejected", "Command plugin:webview|print not allowed by ACL"}}));
        ASSERT_EQ(m_requests.size(), 1u);
        auto const& headers = m_requests[0].headers;
        EXPECT_EQ(headers.count("x-extra") ? headers.at("x-extra") : "", "given");
        std::string lowered {names::callback_header};
        for (auto& c : lowered)
            c = static_cast<char>(g_ascii_tolower(c));
        ASSERT_TRUE(headers.count(lowered));
        EXPECT_NE(headers.at(lowered), "forged");
        // The header that reaches the scheme is the call's own numeric id, not the forged value
        // from the page.
        EXPECT_EQ(headers.at(lowered).find_first_not_of("0123456789"), std::string::npos);
    }
}

// How the page reads an answer: the status header decides between resolve and reject, and the
// content type decides how the body is read. JSON is parsed, text stays a string, and octet-stream
// becomes byte values. For example, \x01\x02\xff resolves to [1,2,255].
TEST_F(PageScriptsTest, AnswersAreReadByStatusAndContentType)
{
    struct Case {
        SchemeAnswer answer;
        char const* outcome;
    };
    Case const cases[] = {
        {{false, 200, "application/json", "ok", R"({"a":[1,2]})"}, R"({"resolved":{"a":[1,2]}})"},
        {{false, 200, "application/json", "error", R"("refused")"}, R"({"rejected":"refused"})"},
        {{false, 200, "text/plain", "ok", "plain words"}, R"({"resolved":"plain words"})"},
        {{false, 200, "application/octet-stream", "ok", "\x01\x02\xff"}, R"({"resolved":[1,2,255]})"},
        // The shell's malformed-request answers carry no status header: they
        // take the error path with their text.
        {{false, 500, "text/plain", std::nullopt, "missing Origin header"},
            R"({"rejected":"missing Origin header"})"},
        {{false, 405, "text/plain", std::nullopt, "only POST and OPTIONS are allowed"},
            R"({"rejected":"only POST and OPTIONS are allowed"})"},
    };
    load_page(blank_page);
    for (auto const& test : cases) {
        SCOPED_TRACE(test.outcome);
        // The lambda captures test by reference. That holds because settle finishes before the
        // loop moves to the next case.
        m_answer = [&](SchemeRequest const&) { return test.answer; };
        EXPECT_EQ(settle(internals + ".invoke('some_command')"), json::parse(test.outcome));
    }
    // No answer here sent anything on the message channel.
    EXPECT_TRUE(m_messages.empty());
}

// The payload kind decides the encoding. Objects and Maps go as JSON, with typed arrays and
// buffers inside them becoming arrays of numbers, and an object with the to-bridge method replaced
// by that method's result. A bare Uint8Array or ArrayBuffer is sent as raw bytes; for example,
// [0,104,105] is sent as \0hi.
TEST_F(PageScriptsTest, PayloadsAreEncodedByKind)
{
    struct Case {
        std::string payload;
        std::string content_type;
        std::string body;
    };
    auto const to_bridge = js_string(names::to_bridge_method);
    Case const cases[] = {
        {"{ a: 1, b: 'x' }", "application/json", R"({"a":1,"b":"x"})"},
        {"new Map([['k', 1]])", "application/json", R"({"k":1})"},
        {"{ bytes: new Uint8Array([1, 2]), buffer: new Uint8Array([3]).buffer }", "application/json",
            R"({"bytes":[1,2],"buffer":[3]})"},
        {"{ channel: { [" + to_bridge + "]: () => '__CHANNEL__:7' } }", "application/json",
            R"({"channel":"__CHANNEL__:7"})"},
        {"new Uint8Array([0, 104, 105])", "application/octet-stream", std::string("\0hi", 3)},
        {"new Uint8Array([111, 107]).buffer", "application/octet-stream", "ok"},
        {"null", "application/json", "null"},
    };
    load_page(blank_page);
    for (auto const& test : cases) {
        SCOPED_TRACE(test.payload);
        m_requests.clear();
        (void)settle(internals + ".invoke('cmd', " + test.payload + ")");
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].headers["content-type"], test.content_type);
        EXPECT_EQ(m_requests[0].body, test.body);
    }
}

// A self-referencing payload cannot be written as JSON, and a header name with a space cannot go
// into Headers. Both calls reject before any request is made, and their callbacks are removed.
TEST_F(PageScriptsTest, UnsendableCallsRejectAndLeaveNoCallbacks)
{
    load_page(blank_page);
    for (auto const& call :
        {std::string("(() => { const a = {}; a.self = a; return ") + internals + ".invoke('cmd', a); })()",
            internals + ".invoke('cmd', {}, { headers: { 'bad header': 'x' } })"}) {
        SCOPED_TRACE(call);
        auto const outcome = settle(call);
        EXPECT_TRUE(outcome.contains("rejected")) << outcome;
    }
    EXPECT_EQ(js(internals + ".callbacks.size"), "0");
    EXPECT_TRUE(m_requests.empty());
}

// The first call tries the scheme once. Its failure logs a warning naming the scheme and resends
// the same call on the message channel. The message adds customProtocolIpcBlocked to the caller's
// options and carries the key.
TEST_F(PageScriptsTest, SchemeFailureSwitchesTheDocumentToTheMessageChannel)
{
    m_answer = [](SchemeRequest const&) {
        SchemeAnswer failing;
        failing.fail = true;
        return failing;
    };
    load_page(blank_page);
    // These calls get no answer in this test; only what goes out is looked at.
    (void)js(internals + ".invoke('first', { n: 1 }, { headers: { 'X-Extra': 'yes' } }); 0");
    ASSERT_TRUE(run_main_loop_until([&] { return m_messages.size() == 1; }));
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_TRUE(console_has("warn", std::string(names::bridge_scheme)));

    auto const first = json::parse(m_messages[0]);
    EXPECT_EQ(first["cmd"], "first");
    EXPECT_EQ(first["payload"], json::parse(R"({"n":1})"));
    EXPECT_EQ(
        first["options"], json::parse(R"({"headers":{"X-Extra":"yes"},"customProtocolIpcBlocked":true})"));
    EXPECT_EQ(first[std::string(names::invoke_key_member)], test_invoke_key);
    EXPECT_TRUE(first["callback"].is_number_unsigned() && first["error"].is_number_unsigned());
    EXPECT_NE(first["callback"], first["error"]);

    // A later call of the same document goes straight to the message channel.
    (void)js(internals + ".invoke('second', new Uint8Array([7])); 0");
    ASSERT_TRUE(run_main_loop_until([&] { return m_messages.size() == 2; }));
    // The second call went straight to the channel, so the request count is still one.
    EXPECT_EQ(m_requests.size(), 1u);
    auto const second = json::parse(m_messages[1]);
    EXPECT_EQ(second["cmd"], "second");
    // The byte payload is sent on the channel as a JSON array of numbers.
    EXPECT_EQ(second["payload"], json::parse("[7]"));
    EXPECT_EQ(second["options"], json::parse(R"({"customProtocolIpcBlocked":true})"));

    // An answer by script settles the call the way the shell's would.
    (void)js("window.third = " + internals + ".invoke('third').catch((reason) => 'rejected: ' + reason); 0");
    ASSERT_TRUE(run_main_loop_until([&] { return m_messages.size() == 3; }));
    auto const third = json::parse(m_messages[2]);
    (void)js(internals + ".runCallback(" + third["error"].dump() + ", 'Command third not found'); 0");
    EXPECT_EQ(async_js("return await window.third;"), "\"rejected: Command third not found\"");
    // Only the two unanswered calls are still registered.
    EXPECT_EQ(js(internals + ".callbacks.size"), "4");
}

TEST_F(PageScriptsTest, ConvertFileSrcBuildsSchemeUrls)
{
    struct Case {
        char const* arguments;
        char const* url;
    };
    // The second argument names the scheme, and the default is asset. The path is percent-encoded
    // as a whole, including slashes, and é is encoded as its UTF-8 bytes %C3%A9.
    Case const cases[] = {
        {"'a b/c', 'ipc'", "ipc://localhost/a%20b%2Fc"},
        {"'a b/c'", "asset://localhost/a%20b%2Fc"},
        {"'plugin:webview|print', 'ipc'", "ipc://localhost/plugin%3Awebview%7Cprint"},
        {"'é?#', 'casement'", "casement://localhost/%C3%A9%3F%23"},
    };
    load_page(blank_page);
    for (auto const& test : cases) {
        SCOPED_TRACE(test.arguments);
        EXPECT_EQ(js(internals + ".convertFileSrc(" + test.arguments + ")"), js_string(test.url));
    }
}

TEST_F(PageScriptsTest, DragRegionsSendWindowCommands)
{
    // detail is the click count the page sees, button 0 is the primary button, and x is the
    // clientX position.
    struct Event {
        char const* type;
        int detail;
        int button;
        int x;
    };
    struct Case {
        char const* name;
        std::optional<std::string> attribute;
        std::vector<Event> events;
        std::vector<std::string> commands;
    };
    std::vector<Case> const cases = {
        {"single press on an empty attribute", "", {{"mousedown", 1, 0, 10}}, {"start_dragging"}},
        {"attribute set to false", "false", {{"mousedown", 1, 0, 10}}, {}},
        {"no attribute", std::nullopt, {{"mousedown", 1, 0, 10}}, {}},
        {"right button", "", {{"mousedown", 1, 2, 10}}, {}},
        {"triple press", "true", {{"mousedown", 3, 0, 10}}, {}},
        {"double click in place", "", {{"mousedown", 2, 0, 10}, {"mouseup", 2, 0, 10}},
            {"internal_toggle_maximize"}},
        {"double click that moved", "", {{"mousedown", 2, 0, 10}, {"mouseup", 2, 0, 12}}, {}},
        {"double click on false", "false", {{"mousedown", 2, 0, 10}, {"mouseup", 2, 0, 10}}, {}},
    };
    load_page(blank_page);
    // A page listener on window sees only what the drag script lets through.
    (void)js("window.reached = 0; window.addEventListener('mousedown', () => { window.reached += 1; }); 0");
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        m_requests.clear();
        // Each case uses a fresh element that is removed afterwards, so attributes from earlier
        // cases do not carry over. A dispatch returning false means a listener cancelled the
        // event.
        std::string script = "(() => { const element = document.createElement('div');";
        if (test.attribute)
            script += " element.setAttribute(" + js_string(names::drag_region_attribute) + ", "
                + js_string(*test.attribute) + ");";
        script += " document.body.appendChild(element); const prevented = [];";
        for (auto const& event : test.events) {
            script += " prevented.push(!element.dispatchEvent(new MouseEvent('" + std::string(event.type)
                + "', { bubbles: true, cancelable: true, detail: " + std::to_string(event.detail)
                + ", button: " + std::to_string(event.button) + ", clientX: " + std::to_string(event.x)
                + ", clientY: 5 })));";
        }
        script += " element.remove(); return prevented; })()";
        auto const prevented = json::parse(js(script));
        // A marker call after the events: once it arrives, everything the
        // events sent has arrived before it.
        (void)js(internals + ".invoke('marker'); 0");
        ASSERT_TRUE(run_main_loop_until(
            [&] { return !m_requests.empty() && command_of(m_requests.back().uri) == "marker"; }));
        std::vector<std::string> commands;
        // Every request before the last one, which is the marker, came from the events.
        for (std::size_t index = 0; index + 1 < m_requests.size(); ++index)
            commands.push_back(command_of(m_requests[index].uri));
        std::vector<std::string> expected;
        for (auto const& command : test.commands)
            expected.push_back("plugin:window|" + command);
        EXPECT_EQ(commands, expected);
        // Only the press that starts a drag is cancelled and kept from the page.
        bool const drags = test.commands == std::vector<std::string> {"start_dragging"};
        // Only the first event's cancellation is checked.
        EXPECT_EQ(prevented[0], drags);
    }
    // Each of the eight cases dispatches one mousedown. Only the press that starts a drag is kept
    // from the window listener, so the count is 7.
    EXPECT_EQ(js("window.reached"), "7");
}

TEST_F(PageScriptsTest, CallbackRegistryRunsOnceCallbacksAndWarnsAboutUnknownIds)
{
    load_page(blank_page);
    // The once-callback runs with 21 and returns 42, and its entry is removed as it runs. The
    // second run of it finds no entry and returns undefined. The plain callback stays registered
    // across two runs until it is unregistered. Unregistering an unknown id is quiet.
    auto const result = json::parse(js("(() => { const got = []; const id = " + internals
        + ".transformCallback((data) => { got.push(data); return data * 2; }, true);"
        + " const first = " + internals + ".runCallback(id, 21);" + " const kept = " + internals
        + ".callbacks.has(id);" + " const again = " + internals + ".runCallback(id, 1);"
        + " const many = " + internals + ".transformCallback(() => 'still here');" + " " + internals
        + ".runCallback(many); const second = " + internals + ".runCallback(many);" + " " + internals
        + ".unregisterCallback(many); " + internals + ".unregisterCallback(12345);"
        + " return { got, first, kept, again: again === undefined, second, size: " + internals
        + ".callbacks.size, id }; })()"));
    EXPECT_EQ(result["got"], json::array({21}));
    EXPECT_EQ(result["first"], 42);
    EXPECT_EQ(result["kept"], false);
    EXPECT_EQ(result["again"], true);
    EXPECT_EQ(result["second"], "still here");
    EXPECT_EQ(result["size"], 0);
    // The second run of the once-callback found no entry and said so, naming
    // the id; nothing else warned.
    ASSERT_TRUE(result["id"].is_number_unsigned());
    EXPECT_TRUE(console_has("warn", result["id"].dump()));
    // The only console message is the warning from the second run.
    EXPECT_EQ(console_messages().size(), 1u);
}

TEST_F(PageScriptsTest, EventDispatchRunsTheListedListeners)
{
    load_page(blank_page);
    auto const event_internals = global(names::event_internals_object);
    // Without a listener table, dispatching and unregistering do nothing.
    EXPECT_EQ(js("window.__internal_unstable_listeners_function_id__({ event: 'e', payload: 1 }, [1]); "
                  + event_internals + ".unregisterListener('e', 1); 'quiet'"),
        "\"quiet\"");
    // The listener table maps an event name to listener ids. Dispatch runs ids in the order given
    // and skips those the table does not hold, so 3 runs, then 1, while 2 and toString are
    // skipped. An event missing from the table runs nothing.
    auto const result = json::parse(js("(() => { const calls = [];"
                                       " const listen = (name) => "
        + internals
        + ".transformCallback((data) => calls.push([name, data.id, data.payload]));"
          " window.__internal_unstable_listeners_object_id__ = { e: { 1: { target: {}, handlerId: "
          "listen('one') },"
          " 3: { target: {}, handlerId: listen('three') } } };"
          " window.__internal_unstable_listeners_function_id__({ event: 'e', payload: 'p' }, [3, 2, "
          "'toString', 1]);"
          " window.__internal_unstable_listeners_function_id__({ event: 'other', payload: 'p' }, [1]);"
          " const before = "
        + internals
        + ".callbacks.size;"
          " "
        + event_internals + ".unregisterListener('e', 3); " + event_internals
        + ".unregisterListener('e', 9);"
          " window.__internal_unstable_listeners_function_id__({ event: 'e', payload: 'q' }, [3]);"
          " return { calls, before, after: "
        + internals + ".callbacks.size }; })()"));
    EXPECT_EQ(result["calls"], json::parse(R"([["three", 3, "p"], ["one", 1, "p"]])"));
    // Each listen call registered one callback, giving 2 before.
    EXPECT_EQ(result["before"], 2);
    // Unregistering listener 3 removed its handler, leaving 1. Unregistering the unknown 9 removed
    // nothing.
    EXPECT_EQ(result["after"], 1);
    // The unregistered listener's handler is gone, so the last dispatch warned.
    EXPECT_TRUE(console_has("warn", "no callback"));
}

} // namespace
} // namespace kelvary::testing
