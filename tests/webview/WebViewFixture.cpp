/*
 * Drives a GTK window holding a WebKitGTK web view through helpers that look synchronous but all
 * rest on run_main_loop_until, which spins the default GLib context until a condition holds or a
 * timer fires. Script evaluation shares a ScriptCall between the waiting caller and WebKit's
 * completion callback; loads are tracked by load-changed and load-failed handlers that set fixture
 * fields. SetUp builds the test server, web context, an ephemeral session trusting the server's
 * certificate and the content manager with the console channel, then calls prepare before creating
 * the view. TearDown releases these in reverse, cutting off message handlers first.
 */
#include "WebViewFixture.h"

#include <cstdio>
#include <optional>
#include <unistd.h>

#include <glib/gstdio.h>
#include <nlohmann/json.hpp>

namespace kelvary::testing {

namespace {

// The message channel and the script through which every frame's console
// reaches the fixture. WebKitGTK has no console signal in the UI process, so a
// test-only script wraps the console methods and also reports uncaught errors
// and unhandled rejections.
constexpr char const* console_channel = "kelvaryTestConsole";
constexpr char const* console_script = R"JS((function () {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const channel = handlers && handlers.kelvaryTestConsole;
    if (!channel) {
        return;
    }
    const post = (level, args) => {
        const describe = (value) => {
            if (typeof value === "string") {
                return value;
            }
            if (value instanceof Error) {
                return String(value);
            }
            try {
                const json = JSON.stringify(value);
                return json === undefined ? String(value) : json;
            } catch (failure) {
                return String(value);
            }
        };
        try {
            channel.postMessage(JSON.stringify({ level, text: args.map(describe).join(" ") }));
        } catch (failure) {
        }
    };
    for (const level of ["log", "info", "warn", "error", "debug"]) {
        const original = console[level];
        console[level] = function (...args) {
            post(level, args);
            return original.apply(this, args);
        };
    }
    window.addEventListener("error", (event) => post("uncaught", [event.message]));
    window.addEventListener("unhandledrejection", (event) => post("unhandledrejection", [event.reason]));
})();)JS";

// Takes ownership of error and frees it; a null error gives a fixed text.
std::string error_text(GError* error)
{
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

std::string value_as_json(JSCValue* value)
{
    // Undefined has no JSON form, so it is reported as the text undefined, and a null result from
    // jsc_value_to_json is treated the same way.
    if (jsc_value_is_undefined(value))
        return "undefined";
    char* json = jsc_value_to_json(value, 0);
    if (!json)
        return "undefined";
    std::string text = json;
    g_free(json);
    return text;
}

// The state of one script evaluation, shared between the waiting helper and
// the completion callback so that a callback arriving after a timeout finds it
// still alive.
struct ScriptCall {
    bool done {false};
    std::string json;
    std::optional<std::string> error;
};

using FinishFunction = JSCValue* (*)(WebKitWebView*, GAsyncResult*, GError**);

template <FinishFunction finish> void script_finished(GObject* source, GAsyncResult* result, gpointer data)
{
    // data is a heap-allocated shared_ptr made for this call alone; deleting it at the end drops
    // only the callback's share, so the ScriptCall stays valid for a waiter that still holds it,
    // even after a timeout.
    auto* holder = static_cast<std::shared_ptr<ScriptCall>*>(data);
    auto& call = **holder;
    GError* error = nullptr;
    // finish is either evaluate_javascript_finish or call_async_javascript_function_finish; on
    // failure it gives null and sets error.
    if (JSCValue* value = finish(WEBKIT_WEB_VIEW(source), result, &error)) {
        call.json = value_as_json(value);
        g_object_unref(value);
    } else {
        call.error = error_text(error);
    }
    call.done = true;
    delete holder;
}

ErrorOr<std::string> wait_for_script(
    std::shared_ptr<ScriptCall> const& call, GCancellable* cancellable, std::chrono::milliseconds timeout)
{
    // After a timeout the call is cancelled and the loop runs for up to one more second, so the
    // completion callback, which GIO still invokes for a cancelled call, can run and delete its
    // holder.
    if (!run_main_loop_until([&] { return call->done; }, timeout)) {
        g_cancellable_cancel(cancellable);
        (void)run_main_loop_until([&] { return call->done; }, 1s);
        g_object_unref(cancellable);
        return Error("the script did not finish within " + std::to_string(timeout.count()) + " ms");
    }
    g_object_unref(cancellable);
    if (call->error)
        return Error(*call->error);
    return call->json;
}

} // namespace

bool run_main_loop_until(std::function<bool()> const& done, std::chrono::milliseconds timeout)
{
    bool timed_out = false;
    // The timer sets timed_out and removes itself by returning G_SOURCE_REMOVE; it is removed here
    // only if it has not fired, as g_source_remove on an id that is already gone warns.
    guint const timer = g_timeout_add(
        static_cast<guint>(timeout.count()),
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timed_out);
    // done is checked before the first iteration, so an already-true condition never runs the
    // loop; each blocking iteration returns at least when the timer fires.
    while (!done() && !timed_out)
        g_main_context_iteration(nullptr, TRUE);
    if (!timed_out)
        g_source_remove(timer);
    // done is asked once more, so a condition that became true in the same iteration as the
    // timeout still counts as success.
    return done();
}

ErrorOr<std::string> evaluate_in(
    WebKitWebView* view, std::string const& script, std::chrono::milliseconds timeout)
{
    auto call = std::make_shared<ScriptCall>();
    auto* cancellable = g_cancellable_new();
    // The nullptr world name evaluates in the page's main world, where its globals are visible;
    // the new shared_ptr is the callback's share of call.
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
        nullptr, cancellable, &script_finished<webkit_web_view_evaluate_javascript_finish>,
        new std::shared_ptr<ScriptCall>(call));
    return wait_for_script(call, cancellable, timeout);
}

ErrorOr<void> load_html_into(WebKitWebView* view, std::string const& html, std::string const& base_uri,
    std::chrono::milliseconds timeout)
{
    // Load lives on the stack; both handlers are disconnected below on every path before it goes
    // out of scope.
    struct Load {
        bool finished {false};
        std::optional<std::string> error;
    } load;
    auto const finished = g_signal_connect(view, "load-changed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
            if (event == WEBKIT_LOAD_FINISHED)
                static_cast<Load*>(data)->finished = true;
        }),
        &load);
    auto const failed = g_signal_connect(view, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer data) -> gboolean {
            // WebKit follows load-failed with load-changed carrying WEBKIT_LOAD_FINISHED, so the
            // wait below also ends on a failure and then reports this message; returning FALSE
            // lets other handlers run.
            static_cast<Load*>(data)->error = error ? error->message : "the load failed";
            return FALSE;
        }),
        &load);
    webkit_web_view_load_html(view, html.c_str(), base_uri.c_str());
    bool const done = run_main_loop_until([&] { return load.finished; }, timeout);
    g_signal_handler_disconnect(view, finished);
    g_signal_handler_disconnect(view, failed);
    if (!done) {
        // Stopping keeps the abandoned load from finishing during a later wait.
        webkit_web_view_stop_loading(view);
        return Error("the load did not finish within " + std::to_string(timeout.count()) + " ms");
    }
    if (load.error)
        return Error(*load.error);
    return {};
}

void run_main_loop_for(std::chrono::milliseconds duration)
{
    (void)run_main_loop_until([] { return false; }, duration);
}

// If no temporary file can be made, nothing is redirected and text() stays empty. Unlinking right
// away leaves the file reachable only through m_file, so it disappears once closed; the flush
// keeps earlier buffered output on the real standard error.
StderrCapture::StderrCapture()
{
    char* path = nullptr;
    m_file = g_file_open_tmp("kelvary-test-stderr-XXXXXX", &path, nullptr);
    if (m_file < 0)
        return;
    g_unlink(path);
    g_free(path);
    std::fflush(stderr);
    // m_saved keeps the original standard error for the destructor; dup2 then points descriptor 2
    // at the file for this process and for any child spawned meanwhile.
    m_saved = dup(STDERR_FILENO);
    dup2(m_file, STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    // Flushing before restoring puts stdio's buffered text into the capture file, not the restored
    // descriptor.
    std::fflush(stderr);
    if (m_saved >= 0) {
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    if (m_file >= 0)
        close(m_file);
}

std::string StderrCapture::text() const
{
    std::fflush(stderr);
    std::string text;
    if (m_file < 0)
        return text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // pread reads at explicit offsets without moving the file position that writers to
        // descriptor 2 share, so reading never disturbs later capture and text() can be called
        // repeatedly.
        auto const count = pread(m_file, buffer, sizeof buffer, offset);
        if (count <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
    return text;
}

struct WebViewFixture::MessageHandler {
    std::function<void(std::string const&)> on_message;

    static void received(WebKitUserContentManager*, JSCValue* value, gpointer data)
    {
        auto& handler = *static_cast<MessageHandler*>(data);
        // A non-string post to a registered channel produces no callback at all.
        if (!jsc_value_is_string(value))
            return;
        char* text = jsc_value_to_string(value);
        std::string message = text;
        g_free(text);
        // No exception may cross back into WebKit.
        try {
            handler.on_message(message);
        } catch (std::exception const& failure) {
            ADD_FAILURE() << "a message handler threw: " << failure.what();
        } catch (...) {
            ADD_FAILURE() << "a message handler threw";
        }
    }
};

WebViewFixture::WebViewFixture() = default;
WebViewFixture::~WebViewFixture() = default;

void WebViewFixture::SetUp()
{
    // The accessibility bus adds seconds to every start and nothing to a test.
    g_setenv("GTK_A11Y", "none", FALSE);
    // The static runs gtk_init_check once per process; later fixtures reuse its result, so a
    // missing display fails every test the same way.
    static bool const display = gtk_init_check();
    ASSERT_TRUE(display) << "GTK cannot open a display; run the web view tests under xvfb-run";

    auto started = TestServer::start();
    ASSERT_FALSE(started.is_error()) << started.error().message();
    m_server = started.release_value();

    m_context = webkit_web_context_new();
    // A private, ephemeral session: nothing of one test reaches the disk or
    // another test, and only this session trusts the server's certificate.
    m_session = webkit_network_session_new_ephemeral();
    webkit_network_session_allow_tls_certificate_for_host(
        m_session, m_server->certificate(), std::string(TestServer::host()).c_str());
    m_content_manager = webkit_user_content_manager_new();

    // Text that is not a JSON object is dropped, since parsing without exceptions yields a
    // discarded value; missing fields become empty strings.
    add_message_handler(console_channel, [this](std::string const& text) {
        auto const message = nlohmann::json::parse(text, nullptr, false);
        if (message.is_object())
            m_console.push_back({message.value("level", ""), message.value("text", "")});
    });
    // false injects the console script into every frame, so console output from iframes is
    // collected too.
    add_user_script(console_script, false);

    // prepare must run here, because the web view takes its context, session and content manager
    // at construction.
    prepare(m_context, m_content_manager);

    auto* settings = webkit_settings_new();
    // Xvfb has no GPU; software rendering keeps the web process quiet and quick.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // g_object_ref_sink claims the new widget's floating reference, so the fixture owns one
    // reference, dropped in TearDown after the window is destroyed.
    m_web_view = WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "network-session",
            m_session, "user-content-manager", m_content_manager, "settings", settings, nullptr)));
    g_object_unref(settings);

    // These handlers feed wait_for_load and stay connected for the view's lifetime; each
    // load_*_and_wait resets the two fields before starting a load.
    g_signal_connect(m_web_view, "load-changed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
            if (event == WEBKIT_LOAD_FINISHED)
                static_cast<WebViewFixture*>(self)->m_load_finished = true;
        }),
        this);
    g_signal_connect(m_web_view, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self) -> gboolean {
            auto& fixture = *static_cast<WebViewFixture*>(self);
            fixture.m_load_error
                = std::string(uri ? uri : "") + ": " + (error ? error->message : "load failed");
            return FALSE;
        }),
        this);

    m_window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(m_window, 800, 600);
    gtk_window_set_child(m_window, GTK_WIDGET(m_web_view));
    gtk_window_present(m_window);
}

void WebViewFixture::TearDown()
{
    if (m_window)
        gtk_window_destroy(m_window);
    if (m_web_view)
        g_object_unref(m_web_view);
    if (m_content_manager) {
        // The handlers' data dies with this fixture; no late message may reach it.
        g_signal_handlers_disconnect_matched(m_content_manager, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
            reinterpret_cast<gpointer>(&MessageHandler::received), nullptr);
        g_object_unref(m_content_manager);
    }
    if (m_session)
        g_object_unref(m_session);
    if (m_context)
        g_object_unref(m_context);
    // The server goes last, after everything that could still send it requests.
    m_server.reset();
}

void WebViewFixture::add_user_script(std::string const& source, bool top_frame_only)
{
    // Every script is injected at document start, before the page's own scripts run.
    auto* script = webkit_user_script_new(source.c_str(),
        top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content_manager, script);
    webkit_user_script_unref(script);
}

void WebViewFixture::add_message_handler(
    std::string const& name, std::function<void(std::string const&)> on_message)
{
    auto handler = std::make_unique<MessageHandler>(MessageHandler {std::move(on_message)});
    // A nullptr world name registers the channel in the main world, where page scripts can see it;
    // the detailed signal name receives only this channel's messages.
    webkit_user_content_manager_register_script_message_handler(m_content_manager, name.c_str(), nullptr);
    auto const signal = "script-message-received::" + name;
    g_signal_connect(m_content_manager, signal.c_str(), G_CALLBACK(&MessageHandler::received), handler.get());
    // The fixture keeps the handler alive because the signal holds only a raw pointer to it.
    m_message_handlers.push_back(std::move(handler));
}

ErrorOr<void> WebViewFixture::wait_for_load(std::chrono::milliseconds timeout)
{
    // A failed load also sets m_load_finished, since WebKit ends it with WEBKIT_LOAD_FINISHED;
    // m_load_error then decides the result.
    if (!run_main_loop_until([this] { return m_load_finished; }, timeout)) {
        webkit_web_view_stop_loading(m_web_view);
        return Error("the load did not finish within " + std::to_string(timeout.count()) + " ms");
    }
    if (!m_load_error.empty())
        return Error(m_load_error);
    return {};
}

ErrorOr<void> WebViewFixture::load_uri_and_wait(std::string const& uri, std::chrono::milliseconds timeout)
{
    m_load_finished = false;
    m_load_error.clear();
    // Clearing here makes console_messages cover only the load that starts now.
    m_console.clear();
    webkit_web_view_load_uri(m_web_view, uri.c_str());
    return wait_for_load(timeout);
}

ErrorOr<void> WebViewFixture::load_html_and_wait(
    std::string const& html, std::string const& base_uri, std::chrono::milliseconds timeout)
{
    m_load_finished = false;
    m_load_error.clear();
    m_console.clear();
    webkit_web_view_load_html(m_web_view, html.c_str(), base_uri.c_str());
    return wait_for_load(timeout);
}

ErrorOr<std::string> WebViewFixture::run_js(std::string const& script, std::chrono::milliseconds timeout)
{
    return evaluate_in(m_web_view, script, timeout);
}

ErrorOr<std::string> WebViewFixture::run_async_js(std::string const& body, std::chrono::milliseconds timeout)
{
    auto call = std::make_shared<ScriptCall>();
    auto* cancellable = g_cancellable_new();
    // body becomes the body of an async function with no arguments, run in the main world; the
    // finish call waits for the returned promise, so a rejection comes back through the error
    // path.
    webkit_web_view_call_async_javascript_function(m_web_view, body.c_str(), static_cast<gssize>(body.size()),
        nullptr, nullptr, nullptr, cancellable,
        &script_finished<webkit_web_view_call_async_javascript_function_finish>,
        new std::shared_ptr<ScriptCall>(call));
    return wait_for_script(call, cancellable, timeout);
}

std::string WebViewFixture::js(std::string const& script)
{
    auto result = run_js(script);
    EXPECT_FALSE(result.is_error()) << script << "\n" << (result.is_error() ? result.error().message() : "");
    return result.is_error() ? std::string() : result.release_value();
}

std::string WebViewFixture::async_js(std::string const& body)
{
    auto result = run_async_js(body);
    EXPECT_FALSE(result.is_error()) << body << "\n" << (result.is_error() ? result.error().message() : "");
    return result.is_error() ? std::string() : result.release_value();
}

void WebViewFixture::load_page(std::string const& html, std::string const& path, bool https)
{
    server().add_page(path, "text/html", html);
    auto const url = https ? server().https_url(path) : server().http_url(path);
    auto const loaded = load_uri_and_wait(url);
    ASSERT_FALSE(loaded.is_error()) << loaded.error().message();
}

nlohmann::json WebViewFixture::settle(std::string const& call)
{
    // call follows await as an expression, such as fetch("/x"). An ArrayBuffer would serialize as
    // an empty object, so it is turned into its bytes: a buffer holding 1 and 2 gives
    // {"resolved":[1,2]}.
    auto const text = async_js("try { const value = await " + call
        + "; return { resolved: value instanceof ArrayBuffer ? Array.from(new Uint8Array(value)) : value };"
          " } catch (reason) { return { rejected: String(reason) }; }");
    // Text that is not JSON, such as the empty string async_js gives after a failure, parses to a
    // discarded value rather than throwing.
    return nlohmann::json::parse(text, nullptr, false);
}

bool WebViewFixture::console_has(std::string const& level, std::string const& part) const
{
    for (auto const& message : console_messages()) {
        if (message.level == level && message.text.find(part) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace kelvary::testing
