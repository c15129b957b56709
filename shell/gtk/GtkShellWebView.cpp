#include "GtkShellWebView.h"

#include "WebViewSettings.h"
#include "WebViewSetup.h"

namespace kelvary {

namespace {

// The persistent session keeps the service's cookies and site storage in the
// application's data folder, so they survive a restart. A window that asks for
// a private session gets one that forgets everything when the process ends.
WebKitNetworkSession* network_session(bool persistent)
{
    if (persistent)
        return webkit_network_session_get_default();
    static auto* ephemeral = webkit_network_session_new_ephemeral();
    return ephemeral;
}

} // namespace

ErrorOr<std::unique_ptr<GtkShellWebView>> GtkShellWebView::create(
    WebViewAttributes const& attributes, AppDescription const& description)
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

    if (auto prepared = prepare_web_view_before_first_load(view.get(), attributes, description);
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
