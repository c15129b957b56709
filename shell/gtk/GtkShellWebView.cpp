#include "GtkShellWebView.h"

#include "WebViewSettings.h"
#include "WebViewSetup.h"

namespace kelvary {

namespace {

constexpr char const* cookies_persistent_key = "kelvary-cookies-persistent";
constexpr char const* ephemeral_session_key = "kelvary-ephemeral-session";

// The engine's default session keeps site storage in the application's data
// folder, but holds cookies only in memory unless it is given a file for them.
// It is given one once; the mark on the session says so.
WebKitNetworkSession* persistent_session()
{
    auto* session = webkit_network_session_get_default();
    if (g_object_get_data(G_OBJECT(session), cookies_persistent_key))
        return session;
    g_object_set_data(G_OBJECT(session), cookies_persistent_key, GINT_TO_POINTER(1));
    auto* data_manager = webkit_network_session_get_website_data_manager(session);
    if (auto const* folder = webkit_website_data_manager_get_base_data_directory(data_manager)) {
        auto* cookie_file = g_build_filename(folder, "cookies.sqlite", nullptr);
        webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session),
            cookie_file, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        g_free(cookie_file);
    }
    return session;
}

// The persistent session keeps the service's cookies and site storage, so they
// survive a restart. A window that asks for a private session gets one that
// forgets everything when the process ends; every such window shares it, and
// the default session keeps it for them.
WebKitNetworkSession* network_session(bool persistent)
{
    if (persistent)
        return persistent_session();
    auto* owner = G_OBJECT(webkit_network_session_get_default());
    if (auto* kept = g_object_get_data(owner, ephemeral_session_key))
        return WEBKIT_NETWORK_SESSION(kept);
    auto* ephemeral = webkit_network_session_new_ephemeral();
    g_object_set_data_full(owner, ephemeral_session_key, ephemeral, g_object_unref);
    return ephemeral;
}

} // namespace

ErrorOr<std::unique_ptr<GtkShellWebView>> GtkShellWebView::create(
    WebViewAttributes const& attributes, WebViewServices const& services)
{
    auto settings = GObjectPtr<WebKitSettings>::adopt(make_web_view_settings(attributes));
    auto policies = GObjectPtr<WebKitWebsitePolicies>::adopt(make_website_policies(attributes));
    auto* session = network_session(attributes.persistent_data_store);
    if (!session)
        return Error("the web view's network session could not be created");

    auto* created = g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "settings", settings.get(),
        "website-policies", policies.get(), nullptr);
    if (!created)
        return Error("the web view could not be created");
    auto view = GObjectPtr<WebKitWebView>::retain(WEBKIT_WEB_VIEW(created));
    gtk_widget_set_hexpand(GTK_WIDGET(view.get()), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(view.get()), TRUE);

    if (auto prepared = prepare_web_view_before_first_load(view.get(), attributes, services);
        prepared.is_error())
        return prepared.error();
    return std::unique_ptr<GtkShellWebView>(new GtkShellWebView(std::move(view)));
}

void GtkShellWebView::load_url(std::string const& url)
{
    webkit_web_view_load_uri(m_view.get(), url.c_str());
}

void GtkShellWebView::take_focus()
{
    gtk_widget_grab_focus(widget());
}

} // namespace kelvary
