// The engine's floor: GTK 4 and WebKitGTK 6.0 with one 1200 by 800 window and
// one web view showing the page given on the command line, and nothing else.
// Every figure of Kelvary is measured against this program, so it must stay as
// bare as a program that shows a web page can be: engine defaults throughout,
// except for the one choice that changes what the engine itself costs. It
// draws on the same rendering path as Kelvary (shell/gtk/RenderingSetup.h),
// so that the ratios measure what Kelvary adds to the engine, not a
// difference between GL and cairo.
//
//   kelvary-baseline URL              the bare program
//   kelvary-baseline URL --bridge     plus the raw transports the bridge
//                                     figures are measured against: an "ipc"
//                                     scheme that answers every request at
//                                     once, and an "ipc" message channel that
//                                     replies at once.
//   kelvary-baseline --rendering-path prints the path this machine gets,
//                                     "accelerated" or "software", and ends.

#include <cstring>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/gtk/RenderingSetup.h"

namespace {

constexpr char const* raw_answer = "\"Command not allowed\"";

// Answers every request at once, the way the bridge scheme answers a refused
// call: status 200, a JSON string, and the headers a page needs to read it.
void answer_scheme_request(WebKitURISchemeRequest* request, gpointer)
{
    auto* bytes = g_bytes_new_static(raw_answer, std::strlen(raw_answer));
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Raw-Response");
    soup_message_headers_append(headers, "Raw-Response", "error");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Replies at once by running a page callback, the way the bridge's message
// channel answers: the message is {"error": number, ...} and the reply calls
// window.rawReply(number, answer).
void answer_script_message(WebKitUserContentManager*, JSCValue* message, gpointer view)
{
    if (!jsc_value_is_string(message))
        return;
    auto* text = jsc_value_to_string(message);
    auto const* found = std::strstr(text, "\"error\":");
    unsigned long number = found ? std::strtoul(found + 8, nullptr, 10) : 0;
    g_free(text);
    auto script = "window.rawReply(" + std::to_string(number) + ", " + raw_answer + ")";
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        g_printerr("usage: kelvary-baseline URL [--bridge]\n");
        return 2;
    }
    bool bridge = argc > 2 && std::strcmp(argv[2], "--bridge") == 0;
    gtk_init();
    // Decided before any window exists, as Kelvary does: GTK picks its
    // renderer for the first one.
    auto const path = kelvary::prepare_rendering(gdk_display_get_default());
    if (std::strcmp(argv[1], "--rendering-path") == 0) {
        g_print("%s\n", path == kelvary::RenderingPath::Software ? "software" : "accelerated");
        return 0;
    }
    auto* settings = webkit_settings_new();
    kelvary::apply_rendering_path(settings);

    auto* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "Baseline");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);

    GtkWidget* view = nullptr;
    if (bridge) {
        auto* context = webkit_web_context_get_default();
        auto* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
        webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
        webkit_web_context_register_uri_scheme(context, "ipc", answer_scheme_request, nullptr, nullptr);
        auto* content = webkit_user_content_manager_new();
        view = GTK_WIDGET(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, nullptr));
        g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(answer_script_message), view);
        webkit_user_content_manager_register_script_message_handler(content, "ipc", nullptr);
        g_object_unref(content);
    } else {
        view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
    }
    g_object_unref(settings);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_window_present(GTK_WINDOW(window));

    auto* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
