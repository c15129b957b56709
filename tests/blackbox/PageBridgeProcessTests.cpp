// The built program's pages carry the page bridge: its first page, served by
// the test instead of the service, finds the bridge before its own scripts
// run and gets the bridge's answers through the program's real transports.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include "ProcessRunner.h"
#include "description/ToolkitNames.h"

using namespace kelvary::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

std::string page_text()
{
    auto const internals = "window[" + json(std::string(kelvary::names::internals_object)).dump() + "]";
    return "<!doctype html><html><head><script>window.report = { ipc: typeof window.ipc, internals: typeof "
        + internals + " };</script></head><body><script>(async () => { const internals = " + internals
        + "; const report = window.report; report.metadata = internals && internals.metadata;"
          " for (const command of ['plugin:webview|print', 'inner_size']) {"
          " try { await internals.invoke(command); report[command] = 'resolved'; }"
          " catch (reason) { report[command] = String(reason); } }"
          " fetch('/report', { method: 'POST', body: JSON.stringify(report) }); })();</script></body></html>";
}

// A plain http server on 127.0.0.1 that serves the page and takes its report.
class PageServer {
public:
    PageServer()
    {
        m_server = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(m_server, nullptr, &PageServer::handle, this, nullptr);
        GError* error = nullptr;
        if (!soup_server_listen_local(m_server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            g_clear_error(&error);
            return;
        }
        GSList* uris = soup_server_get_uris(m_server);
        if (uris) {
            char* text = g_uri_to_string(static_cast<GUri*>(uris->data));
            m_origin = text;
            g_free(text);
        }
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        while (!m_origin.empty() && m_origin.back() == '/')
            m_origin.pop_back();
    }
    ~PageServer() { g_object_unref(m_server); }

    [[nodiscard]] std::string page_url() const { return m_origin + "/page.html"; }
    [[nodiscard]] std::optional<json> const& report() const { return m_report; }

private:
    static void handle(SoupServer*, SoupServerMessage* message, char const* path, GHashTable*, gpointer self)
    {
        auto& server = *static_cast<PageServer*>(self);
        if (g_strcmp0(path, "/report") == 0) {
            auto* body = soup_server_message_get_request_body(message);
            auto* bytes = soup_message_body_flatten(body);
            gsize size = 0;
            auto const* data = static_cast<char const*>(g_bytes_get_data(bytes, &size));
            server.m_report = json::parse(std::string(data ? data : "", size), nullptr, false);
            g_bytes_unref(bytes);
            soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);
            return;
        }
        auto const page = page_text();
        soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page.data(), page.size());
    }

    SoupServer* m_server {nullptr};
    std::string m_origin;
    std::optional<json> m_report;
};

TEST(KelvaryPages, CarryTheBridgeAndGetItsAnswers)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    TemporaryFolder home;
    auto environment = home_environment(home.path());
    PageServer server;
    ASSERT_FALSE(server.page_url().starts_with("/page")) << "the page server did not start";

    environment["LD_PRELOAD"] = FIRST_PAGE_REDIRECT;
    environment["KELVARY_TEST_FIRST_PAGE"] = server.page_url();
    ChildProcess kelvary({KELVARY_BINARY}, home.path(), environment);

    auto const deadline = g_get_monotonic_time() + 30 * G_TIME_SPAN_SECOND;
    while (!server.report() && g_get_monotonic_time() < deadline && kelvary.running()) {
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10000);
    }
    ASSERT_TRUE(server.report()) << "the page sent no report; standard error:\n" << kelvary.standard_error();

    auto const& report = *server.report();
    EXPECT_EQ(report["ipc"], "object");
    EXPECT_EQ(report["internals"], "object");
    EXPECT_EQ(report["metadata"],
        json::parse(R"({"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}})"));
    EXPECT_EQ(report["plugin:webview|print"], "Command plugin:webview|print not allowed by ACL");
    EXPECT_EQ(report["inner_size"], "Command inner_size not found");
}

} // namespace
