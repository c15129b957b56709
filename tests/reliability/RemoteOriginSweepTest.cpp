// Kelvary's own web view, bridge attached, showing an https page of another
// origin: every command of every family is refused, by either transport, and
// a frame inside the page has no bridge at all.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

#include "TestServer.h"
#include "WebViewFixture.h"
#include "description/AppDescription.h"
#include "description/AssetTable.h"
#include "description/ToolkitNames.h"
#include "shell/WindowAttributes.h"
#include "shell/gtk/GLibMainLoop.h"
#include "shell/gtk/GtkShellWebView.h"

using namespace kelvary;
using namespace kelvary::testing;
using nlohmann::json;

namespace {

// The commands a page could name: those the page scripts send, and the usual
// commands of each family. The names do not matter to the decision, which
// refuses before it looks for a handler; a few of each keep the sweep honest.
json family_commands()
{
    return {
        {"path",
            {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                "is_absolute"}},
        {"event", {"listen", "unlisten", "emit", "emit_to"}},
        {"window",
            {"create", "show", "hide", "close", "destroy", "minimize", "maximize", "unmaximize",
                "internal_toggle_maximize", "start_dragging", "start_resize_dragging", "set_title",
                "set_size", "set_position", "set_fullscreen", "set_focus", "set_always_on_top",
                "set_decorations", "set_resizable", "set_closable", "set_min_size", "set_max_size",
                "set_icon", "set_ignore_cursor_events", "request_user_attention", "center", "inner_size",
                "outer_size", "scale_factor", "title", "is_visible", ""}},
        {"webview",
            {"create_webview", "create_webview_window", "print", "set_webview_zoom", "webview_close",
                "set_webview_size", "set_webview_position", "set_webview_focus", "reparent",
                "clear_all_browsing_data", "internal_toggle_devtools", "get_all_webviews"}},
        {"app",
            {"version", "name", "identifier", "app_show", "app_hide", "default_window_icon", "set_app_theme",
                "fetch_data_store_identifiers", "remove_data_store"}},
        {"resources", {"close"}},
        {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
        {"menu",
            {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "set_enabled",
                "set_checked", "set_icon"}},
        {std::string(names::channel_family), {"send", "listen", "fetch2", "FETCH"}},
        {"nosuch", {"x"}},
    };
}

// Runs every command by `invoke` and returns the commands whose answer was
// not the refusal. With `byMessage`, one failed scheme request first moves
// the document to the message channel, as the page script does for good.
constexpr char const* sweep_script = R"(
const { internalsName, families, fetchCommand, byMessage } = JSON.parse(input);
const internals = window[internalsName];
if (byMessage) {
  const realFetch = window.fetch;
  window.fetch = () => Promise.reject(new TypeError("the scheme is off for this sweep"));
  try { await internals.invoke("plugin:webview|print"); } catch (e) {}
  window.fetch = realFetch;
}
const texts = ["plugin:", "plugin:window", "plugin:nosuch"];
for (const [family, commands] of Object.entries(families))
  for (const command of commands) texts.push("plugin:" + family + "|" + command);
const wrong = [];
await Promise.all(texts.map((text) => internals.invoke(text, {}).then(
  () => wrong.push([text, "succeeded"]),
  (answer) => { if (answer !== "Command " + text + " not allowed by ACL") wrong.push([text, answer]); })));
// The one exempt command answers for itself, and never with data.
let fetchAnswer = null;
try { await internals.invoke(fetchCommand); } catch (answer) { fetchAnswer = answer; }
return { count: texts.length, wrong, fetchAnswer };
)";

class RemotePage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The web view keeps its data where the user's would be; give it a
        // throwaway place before anything asks where that is.
        static std::string home = [] {
            auto pattern = (std::filesystem::temp_directory_path() / "kelvary-sweep-XXXXXX").string();
            return std::string(mkdtemp(pattern.data()) ? pattern : "/tmp");
        }();
        g_setenv("XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
        g_setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), TRUE);
    }

    void SetUp() override
    {
        if (!gtk_init_check())
            GTEST_SKIP() << "no display";
        static auto* description = [] {
            auto built = build_app_description(embedded_asset_table());
            return built.is_error() ? nullptr : new AppDescription(built.release_value());
        }();
        ASSERT_TRUE(description);
        // One bridge and one loop for the whole suite, as the shell has one each.
        static auto* bridge = new Bridge(*description->authority);
        static auto* loop = new GLibMainLoop(g_main_context_default());
        auto server = TestServer::start();
        ASSERT_FALSE(server.is_error()) << server.error().message();
        m_server = server.release_value();
        webkit_network_session_allow_tls_certificate_for_host(webkit_network_session_get_default(),
            m_server->certificate(), std::string(TestServer::host()).c_str());

        auto attributes = make_web_view_attributes(description->config.app.windows.front());
        ASSERT_FALSE(attributes.is_error());
        auto view
            = GtkShellWebView::create(attributes.value(), WebViewServices {*description, *bridge, *loop});
        ASSERT_FALSE(view.is_error()) << view.error().message();
        m_view = view.release_value();
        m_window = GTK_WINDOW(gtk_window_new());
        gtk_window_set_child(m_window, m_view->widget());
        gtk_window_present(m_window);
    }

    void TearDown() override
    {
        if (m_window)
            gtk_window_destroy(m_window);
        m_view.reset();
    }

    void load(std::string const& url)
    {
        bool finished = false;
        auto handler = g_signal_connect(m_view->web_kit_view(), "load-changed",
            G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                if (event == WEBKIT_LOAD_FINISHED)
                    *static_cast<bool*>(done) = true;
            }),
            &finished);
        m_view->load_url(url);
        EXPECT_TRUE(run_main_loop_until([&] { return finished; }, std::chrono::seconds(20)));
        g_signal_handler_disconnect(m_view->web_kit_view(), handler);
    }

    // Runs `body` as the body of an async function, in which `input` holds
    // `arguments` as JSON text, and returns what it resolves to.
    json call(std::string const& body, json const& arguments)
    {
        struct Call {
            bool done {false};
            std::string result;
        } state;
        auto* parameters = g_variant_new_parsed("{'input': <%s>}", arguments.dump().c_str());
        auto wrapped = "return JSON.stringify(await (async () => {\n" + body + "\n})());";
        webkit_web_view_call_async_javascript_function(
            m_view->web_kit_view(), wrapped.c_str(), -1, parameters, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer raw) {
                auto& call = *static_cast<Call*>(raw);
                GError* error = nullptr;
                auto* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(view), result, &error);
                if (value) {
                    char* text = jsc_value_to_string(value);
                    call.result = text ? text : "null";
                    g_free(text);
                    g_object_unref(value);
                } else {
                    call.result = json {{"exception", error ? error->message : "unknown"}}.dump();
                    g_clear_error(&error);
                }
                call.done = true;
            },
            &state);
        if (!run_main_loop_until([&] { return state.done; }, std::chrono::seconds(30)))
            return json {{"exception", "timed out"}};
        return json::parse(state.result, nullptr, false);
    }

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<GtkShellWebView> m_view;
    GtkWindow* m_window {nullptr};
};

class RemoteOriginSweep : public RemotePage, public ::testing::WithParamInterface<bool> { };

} // namespace

TEST_P(RemoteOriginSweep, EveryFamilyCommandIsRefusedWithTheAclText)
{
    m_server->add_page("/page", "text/html", "<!DOCTYPE html><title>remote</title><p>remote page</p>");
    load(m_server->https_url("/page"));
    auto const families = family_commands();
    auto result = call(sweep_script,
        {{"internalsName", std::string(names::internals_object)}, {"families", families},
            {"fetchCommand", std::string(names::channel_fetch_command)}, {"byMessage", GetParam()}});
    ASSERT_FALSE(result.contains("exception")) << result.dump();
    std::size_t expected = 3;
    for (auto const& commands : families)
        expected += commands.size();
    EXPECT_EQ(result["count"].get<std::size_t>(), expected);
    EXPECT_EQ(result["wrong"], json::array()) << result["wrong"].dump(1);
    EXPECT_EQ(result["fetchAnswer"], "missing channel id header");
}

INSTANTIATE_TEST_SUITE_P(Transports, RemoteOriginSweep, ::testing::Bool(),
    [](auto const& info) { return info.param ? "ByMessage" : "ByScheme"; });

TEST_F(RemotePage, AFrameInsideThePageHasNoBridge)
{
    m_server->add_page("/frame", "text/html",
        R"(<!DOCTYPE html><script>
parent.postMessage({ internals: typeof window[")"
            + std::string(names::internals_object) + R"("],
                     channel: typeof window.ipc }, "*");
</script>)");
    m_server->add_page("/outer", "text/html", R"(<!DOCTYPE html><script>
window.frameReport = new Promise((resolve) => addEventListener("message", (event) => resolve(event.data)));
</script><iframe src="/frame"></iframe>)");
    load(m_server->https_url("/outer"));
    auto report = call(R"(
const { internalsName } = JSON.parse(input);
const internals = typeof window[internalsName];
return { top: internals, frame: await window.frameReport };
)",
        {{"internalsName", std::string(names::internals_object)}});
    ASSERT_FALSE(report.contains("exception")) << report.dump();
    EXPECT_EQ(report["top"], "object") << "the top-level page should have the bridge";
    EXPECT_EQ(report["frame"]["internals"], "undefined");
    EXPECT_EQ(report["frame"]["channel"], "undefined");
}
