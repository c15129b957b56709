/*
 * Builds a modal window that asks whether a page may capture the camera, microphone or screen, and
 * answers the WebKit request with the user's choice. The object owns itself: ask() allocates it
 * without keeping a pointer, and decide() is the single exit, which answers the request, detaches
 * every callback, destroys the window and deletes the object. Four routes lead there: the Allow
 * button, the Deny button, a close request on the window, and the web view being finalized.
 */
#include "MediaPermissionPrompt.h"

#include "CallbackGuard.h"
#include "shell/MediaCaptureQuestion.h"

namespace kelvary {

void MediaPermissionPrompt::ask(
    WebKitWebView* view, WebKitUserMediaPermissionRequest* request, std::string const& origin)
{
    // The pointer is not kept here; the signal handlers and the weak reference set up in the
    // constructor carry it until decide() deletes the object.
    new MediaPermissionPrompt(view, request, origin);
}

MediaPermissionPrompt::MediaPermissionPrompt(
    WebKitWebView* view, WebKitUserMediaPermissionRequest* request, std::string const& origin)
    : m_request(GObjectPtr<WebKitPermissionRequest>::retain(WEBKIT_PERMISSION_REQUEST(request)))
    , m_view(view)
{
    MediaCaptureDevices devices;
    devices.camera = webkit_user_media_permission_is_for_video_device(request);
    devices.microphone = webkit_user_media_permission_is_for_audio_device(request);
    devices.screen = webkit_user_media_permission_is_for_display_device(request);
    // The wording comes from the portable code, built from the origin and which of the three
    // device kinds the request covers.
    auto const question = media_capture_question(origin, devices);

    m_window = GTK_WINDOW(gtk_window_new());
    gtk_widget_set_name(GTK_WIDGET(m_window), window_name);
    gtk_window_set_title(m_window, "Allow access?");
    gtk_window_set_modal(m_window, TRUE);
    gtk_window_set_resizable(m_window, FALSE);
    gtk_window_set_destroy_with_parent(m_window, TRUE);
    // Only a view already inside a GtkWindow gives the prompt a parent to stay above.
    if (auto* root = gtk_widget_get_root(GTK_WIDGET(view)); root && GTK_IS_WINDOW(root))
        gtk_window_set_transient_for(m_window, GTK_WINDOW(root));

    auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_top(box, 18);
    gtk_widget_set_margin_bottom(box, 18);
    gtk_widget_set_margin_start(box, 18);
    gtk_widget_set_margin_end(box, 18);
    auto* label = gtk_label_new(question.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
    gtk_box_append(GTK_BOX(box), label);

    auto* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    auto* deny = gtk_button_new_with_mnemonic("_Deny");
    gtk_widget_set_name(deny, deny_button_name);
    auto* allow = gtk_button_new_with_mnemonic("_Allow");
    gtk_widget_set_name(allow, allow_button_name);
    gtk_box_append(GTK_BOX(buttons), deny);
    gtk_box_append(GTK_BOX(buttons), allow);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(m_window, box);
    // Denying is the safe answer to a stray Enter.
    gtk_window_set_default_widget(m_window, deny);

    g_signal_connect(allow, "clicked", G_CALLBACK(&MediaPermissionPrompt::allow_clicked), this);
    g_signal_connect(deny, "clicked", G_CALLBACK(&MediaPermissionPrompt::deny_clicked), this);
    g_signal_connect(m_window, "close-request", G_CALLBACK(&MediaPermissionPrompt::close_requested), this);
    // A weak reference, so the prompt does not keep the view alive; the view's finalization calls
    // web_view_gone instead.
    g_object_weak_ref(G_OBJECT(view), &MediaPermissionPrompt::web_view_gone, this);
    gtk_window_present(m_window);
}

MediaPermissionPrompt::~MediaPermissionPrompt() = default;

void MediaPermissionPrompt::decide(bool allow)
{
    // The flag makes a repeated call a no-op while the object still exists.
    if (m_decided)
        return;
    m_decided = true;
    if (allow)
        webkit_permission_request_allow(m_request.get());
    else
        webkit_permission_request_deny(m_request.get());
    // m_view is null only when the view's finalization led here, and that weak reference is
    // already spent, so it is removed only in the other cases.
    if (m_view)
        g_object_weak_unref(G_OBJECT(m_view), &MediaPermissionPrompt::web_view_gone, this);
    // Handlers are disconnected before the window is destroyed, so destroying it cannot call back
    // into an object about to be deleted.
    g_signal_handlers_disconnect_by_data(m_window, this);
    gtk_window_destroy(m_window);
    // Nothing may touch the object after this; each caller returns straight after decide().
    delete this;
}

void MediaPermissionPrompt::allow_clicked(GtkButton*, gpointer self)
{
    guard_callback([&] { static_cast<MediaPermissionPrompt*>(self)->decide(true); });
}

void MediaPermissionPrompt::deny_clicked(GtkButton*, gpointer self)
{
    guard_callback([&] { static_cast<MediaPermissionPrompt*>(self)->decide(false); });
}

gboolean MediaPermissionPrompt::close_requested(GtkWindow*, gpointer self)
{
    guard_callback([&] { static_cast<MediaPermissionPrompt*>(self)->decide(false); });
    // TRUE stops GTK's own close handling; decide() has already destroyed the window.
    return TRUE;
}

void MediaPermissionPrompt::web_view_gone(gpointer self, GObject*)
{
    guard_callback([&] {
        auto& prompt = *static_cast<MediaPermissionPrompt*>(self);
        // Cleared first so decide() does not try to remove the weak reference of a view that is
        // being finalized.
        prompt.m_view = nullptr;
        prompt.decide(false);
    });
}

} // namespace kelvary
