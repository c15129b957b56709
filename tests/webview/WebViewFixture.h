#pragma once

// A GoogleTest fixture that owns a real GTK window with a WebKitGTK web view,
// in the manner of WebKit's own GLib API tests: every helper runs the GLib main
// loop until its answer arrives or its timeout passes, so a test reads as a
// straight sequence of steps and never hangs. Needs a display (tests run under
// xvfb-run).
//
// Derived fixtures install their own scheme handlers, message handlers and
// user scripts in `prepare`, which runs before the web view exists.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

#include "TestServer.h"
#include "description/Error.h"

namespace kelvary::testing {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds default_timeout = 10s;

// Runs the default main context until `done` returns true or `timeout` passes;
// returns whether `done` became true.
[[nodiscard]] bool run_main_loop_until(
    std::function<bool()> const& done, std::chrono::milliseconds timeout = default_timeout);

// Runs the default main context for a while, for tests that must show that
// something does not happen.
void run_main_loop_for(std::chrono::milliseconds duration);

// Evaluates a script in any web view and returns its value as JSON text
// ("undefined" for undefined); an exception comes back as an error.
[[nodiscard]] ErrorOr<std::string> evaluate_in(
    WebKitWebView*, std::string const& script, std::chrono::milliseconds timeout = default_timeout);

// Loads `html` into any web view as if it came from `base_uri`, and runs the
// main loop until the load has finished or failed.
[[nodiscard]] ErrorOr<void> load_html_into(WebKitWebView*, std::string const& html,
    std::string const& base_uri, std::chrono::milliseconds timeout = default_timeout);

struct ConsoleMessage {
    std::string level; // "log", "info", "warn", "error" or "debug"
    std::string text; // the arguments, each as text, joined by spaces
};

// Sends everything written to this process's standard error into a buffer
// while it lives. Processes started meanwhile (such as a web process) inherit
// the redirection too.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(StderrCapture const&) = delete;
    StderrCapture& operator=(StderrCapture const&) = delete;

    // What has been written so far.
    [[nodiscard]] std::string text() const;

private:
    int m_saved {-1};
    int m_file {-1};
};

class WebViewFixture : public ::testing::Test {
protected:
    WebViewFixture();
    ~WebViewFixture() override;

    void SetUp() override;
    void TearDown() override;

    // Runs after the web context, the network session and the content manager
    // exist and before the web view is created.
    virtual void prepare(WebKitWebContext*, WebKitUserContentManager*) { }

    [[nodiscard]] WebKitWebView* web_view() const { return m_web_view; }
    [[nodiscard]] GtkWindow* window() const { return m_window; }
    [[nodiscard]] WebKitWebContext* web_context() const { return m_context; }
    [[nodiscard]] WebKitNetworkSession* network_session() const { return m_session; }
    [[nodiscard]] WebKitUserContentManager* content_manager() const { return m_content_manager; }

    // The in-process test server; the web view trusts its certificate.
    [[nodiscard]] TestServer& server() { return *m_server; }

    // Adds a script that runs at the start of each document.
    void add_user_script(std::string const& source, bool top_frame_only = true);

    // Registers a script-message handler reached as
    // window.webkit.messageHandlers.<name>.postMessage(text); every text message
    // goes to `on_message`.
    void add_message_handler(std::string const& name, std::function<void(std::string const&)> on_message);

    [[nodiscard]] ErrorOr<void> load_uri_and_wait(
        std::string const& uri, std::chrono::milliseconds timeout = default_timeout);
    [[nodiscard]] ErrorOr<void> load_html_and_wait(std::string const& html, std::string const& base_uri,
        std::chrono::milliseconds timeout = default_timeout);

    // Evaluates a script in the page and returns its value as JSON text
    // ("undefined" for undefined); an exception comes back as an error.
    [[nodiscard]] ErrorOr<std::string> run_js(
        std::string const& script, std::chrono::milliseconds timeout = default_timeout);

    // Runs `body` as the body of an async function (it may await and return),
    // waits for the promise and returns its value as JSON text; a rejection
    // comes back as an error.
    [[nodiscard]] ErrorOr<std::string> run_async_js(
        std::string const& body, std::chrono::milliseconds timeout = default_timeout);

    // `run_js` and `run_async_js` for scripts that must not fail: a failure
    // is reported as a test failure, with the script, and gives empty text.
    std::string js(std::string const& script);
    std::string async_js(std::string const& body);

    // Serves `html` from the test server at `path` and loads it, over https
    // when asked.
    void load_page(std::string const& html, std::string const& path, bool https);

    // Awaits `call` and reports how its promise settled: {"resolved": value},
    // an ArrayBuffer as the array of its bytes, or {"rejected": text}.
    nlohmann::json settle(std::string const& call);

    // Every console message of every frame since the last load started.
    [[nodiscard]] std::vector<ConsoleMessage> const& console_messages() const { return m_console; }
    void clear_console_messages() { m_console.clear(); }

    // Whether a console message of `level` contains `part`.
    [[nodiscard]] bool console_has(std::string const& level, std::string const& part) const;

private:
    struct MessageHandler;

    ErrorOr<void> wait_for_load(std::chrono::milliseconds timeout);

    GtkWindow* m_window {nullptr};
    WebKitWebView* m_web_view {nullptr};
    WebKitWebContext* m_context {nullptr};
    WebKitNetworkSession* m_session {nullptr};
    WebKitUserContentManager* m_content_manager {nullptr};
    std::unique_ptr<TestServer> m_server;
    std::vector<std::unique_ptr<MessageHandler>> m_message_handlers;
    std::vector<ConsoleMessage> m_console;

    bool m_load_finished {false};
    std::string m_load_error;
};

} // namespace kelvary::testing
