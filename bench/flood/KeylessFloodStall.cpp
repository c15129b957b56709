// How long a page without the invoke key can hold up the shell's main loop,
// and whether the memory it makes the shell take comes back. A real web view
// with the shell's attachment loads a page that sends large bridge-scheme
// bodies without the key, with a wrong key, and with the right key at the
// largest size a call may have; a timer on the main loop records the longest
// gap between its ticks while each round runs.
//   bench-keyless-flood [MEBIBYTES] [ROUNDS]     (defaults: 30 and 4)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "bridge/Bridge.h"
#include "bridge/SchemeTransport.h"
#include "description/AppDescription.h"
#include "description/ToolkitNames.h"
#include "shell/gtk/GLibMainLoop.h"
#include "shell/gtk/WebViewAttachment.h"

namespace {

using namespace kelvary;
using Clock = std::chrono::steady_clock;

// The process's resident memory in MiB, from the kernel's own count.
double resident_mebibytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

struct Ticker {
    Clock::time_point last {Clock::now()};
    Clock::duration longest {};
};

std::string js_string(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Runs the loop until `done` or the time is up.
template <typename Done> bool run_until(Done done, std::chrono::seconds limit)
{
    auto const end = Clock::now() + limit;
    while (!done() && Clock::now() < end)
        g_main_context_iteration(nullptr, TRUE);
    return done();
}

std::string evaluate(WebKitWebView* view, std::string const& script)
{
    struct Outcome {
        bool finished {false};
        std::string text;
    } outcome;
    // The script is the body of an async function: it may await, and its
    // promise is waited for.
    webkit_web_view_call_async_javascript_function(
        view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& out = *static_cast<Outcome*>(data);
            GError* error = nullptr;
            if (auto* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, &error)) {
                char* text = jsc_value_to_string(value);
                out.text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            } else {
                out.text = std::string("error: ") + (error ? error->message : "?");
                g_clear_error(&error);
            }
            out.finished = true;
        },
        &outcome);
    (void)run_until([&] { return outcome.finished; }, std::chrono::seconds(120));
    return outcome.text;
}

} // namespace

int main(int argc, char** argv)
{
    int const mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    int const rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    g_setenv("GTK_A11Y", "none", FALSE);
    if (!gtk_init_check()) {
        std::fprintf(stderr, "bench-keyless-flood: no display; run it under xvfb-run\n");
        return 1;
    }
    auto description = build_app_description(embedded_asset_table());
    if (description.is_error()) {
        std::fprintf(stderr, "bench-keyless-flood: %s\n", description.error().message().c_str());
        return 1;
    }
    Bridge bridge {*description.value().authority};
    GLibMainLoop loop {g_main_context_default()};

    auto* context = webkit_web_context_new();
    auto* session = webkit_network_session_new_ephemeral();
    auto* manager = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
        "network-session", session, "user-content-manager", manager, nullptr)));
    WebViewAttributes attributes;
    attributes.label = "main";
    attributes.url = "https://bench.invalid/";
    auto attached
        = WebViewAttachment::attach(view, attributes, WebViewServices {description.value(), bridge, loop});
    if (attached.is_error()) {
        std::fprintf(stderr, "bench-keyless-flood: %s\n", attached.error().message().c_str());
        return 1;
    }
    auto* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_child(window, GTK_WIDGET(view));
    gtk_window_present(window);

    bool loaded = false;
    g_signal_connect(view, "load-changed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
            if (event == WEBKIT_LOAD_FINISHED)
                *static_cast<bool*>(done) = true;
        }),
        &loaded);
    webkit_web_view_load_html(view, "<!doctype html><body>flood</body>", "https://bench.invalid/");
    if (!run_until([&] { return loaded; }, std::chrono::seconds(60))) {
        std::fprintf(stderr, "bench-keyless-flood: the page did not load\n");
        return 1;
    }

    Ticker ticker;
    g_timeout_add(
        1,
        [](gpointer data) -> gboolean {
            auto& tick = *static_cast<Ticker*>(data);
            auto const now = Clock::now();
            tick.longest = std::max(tick.longest, now - tick.last);
            tick.last = now;
            return G_SOURCE_CONTINUE;
        },
        &ticker);

    auto const key_header = js_string(names::invoke_key_header);
    struct Round {
        char const* name;
        std::string key_part;
        long long bytes;
    };
    long long const size = static_cast<long long>(mebibytes) << 20;
    Round const kinds[] = {
        {"no key", "", size},
        {"wrong key", ", " + key_header + ": 'wrong'", size},
        {"right key, largest body", ", " + key_header + ": " + js_string(bridge.invoke_key().text()),
            static_cast<long long>(largest_call_body)},
    };
    std::printf("body of %d MiB, %d rounds each; resident memory at start %.0f MiB\n", mebibytes, rounds,
        resident_mebibytes());
    for (auto const& kind : kinds) {
        double longest_ms = 0;
        double peak = 0;
        for (int round = 0; round < rounds; ++round) {
            // The body is made in the page before the timer starts looking.
            (void)evaluate(view,
                "window.body = '[' + '1,'.repeat(" + std::to_string((kind.bytes - 3) / 2)
                    + ") + '1]'; return 0;");
            ticker.last = Clock::now();
            ticker.longest = {};
            auto const outcome = evaluate(view,
                "try { const r = await fetch('ipc://localhost/plugin%3Awebview%7Cprint', "
                "{ method: 'POST', body: window.body, headers: { 'Content-Type': 'application/json', "
                    + js_string(names::callback_header) + ": '1', " + js_string(names::error_header) + ": '2'"
                    + kind.key_part + " } }); return 'status ' + r.status; } catch (e) { return 'failed'; }");
            peak = std::max(peak, resident_mebibytes());
            longest_ms
                = std::max(longest_ms, std::chrono::duration<double, std::milli>(ticker.longest).count());
            if (round == 0)
                std::printf("  %-24s outcome: %s\n", kind.name, outcome.c_str());
        }
        (void)evaluate(view, "window.body = null; return 0;");
        std::printf(
            "  %-24s longest main-loop stall %.1f ms, peak resident %.0f MiB\n", kind.name, longest_ms, peak);
    }
    // Memory the rounds took should come back once nothing holds it.
    (void)run_until([] { return false; }, std::chrono::seconds(2));
    std::printf("resident memory at the end %.0f MiB\n", resident_mebibytes());
    gtk_window_destroy(window);
    g_object_unref(view);
    return 0;
}
