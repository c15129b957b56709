#pragma once

#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "GObjectPtr.h"

namespace kelvary {

// Asks the user whether a page may capture the camera, the microphone or the
// screen. WebKitGTK brings no prompt of its own (an unanswered request is
// denied), so the shell shows this small window over the web view's window.
// It holds the request until the user decides; closing the window, or the web
// view going away, denies it.
class MediaPermissionPrompt {
public:
    // Widget names of the two buttons, for assistive technology and tests.
    static constexpr char const* allow_button_name = "allow";
    static constexpr char const* deny_button_name = "deny";
    static constexpr char const* window_name = "media-permission-prompt";

    // Shows the prompt; it frees itself once answered.
    static void ask(WebKitWebView*, WebKitUserMediaPermissionRequest*, std::string const& origin);

private:
    MediaPermissionPrompt(WebKitWebView*, WebKitUserMediaPermissionRequest*, std::string const& origin);
    ~MediaPermissionPrompt();

    static void allow_clicked(GtkButton*, gpointer self);
    static void deny_clicked(GtkButton*, gpointer self);
    static gboolean close_requested(GtkWindow*, gpointer self);
    static void web_view_gone(gpointer self, GObject*);

    // Answers once and closes the prompt, which frees it.
    void decide(bool allow);

    GObjectPtr<WebKitPermissionRequest> m_request;
    WebKitWebView* m_view;
    GtkWindow* m_window {nullptr};
    bool m_decided {false};
};

} // namespace kelvary
