#pragma once

#include <memory>
#include <string>

#include <webkit/webkit.h>

#include "GObjectPtr.h"
#include "shell/BridgeEndpoint.h"
#include "shell/WebViewServices.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

// The page bridge of one WebKitGTK web view: it registers the app scheme, the
// bridge scheme and the message channel with WebKitGTK, installs the page
// scripts, and converts what they deliver for the portable endpoint, which
// decides everything a page can observe. Each message comes with the document
// that posted it, named by the web process extension (DocumentSender), and
// its answer goes back to that document only, as the message's reply.
//
// Custom schemes are registered on a web context, which serves every web view
// made with it, so the handlers are registered once per context and each
// request finds the endpoint of the web view that sent it through the view's
// own attachment.
class PageBridgeAttachment final {
public:
    // Attaches everything before the web view's first load. Fails when the
    // web view's content manager already carries another web view's page
    // scripts: each web view's scripts hold its own labels and token.
    [[nodiscard]] static ErrorOr<std::unique_ptr<PageBridgeAttachment>> attach(
        WebKitWebView*, WebViewAttributes const&, WebViewServices const&);
    ~PageBridgeAttachment();

    PageBridgeAttachment(PageBridgeAttachment const&) = delete;
    PageBridgeAttachment& operator=(PageBridgeAttachment const&) = delete;

    [[nodiscard]] BridgeEndpoint& endpoint() { return m_endpoint; }

private:
    PageBridgeAttachment(WebKitWebView*, WebViewAttributes const&, WebViewServices const&);

    // The bridge handed to the first registration on a context answers
    // requests that come from no live web view; the process has one bridge.
    static void register_schemes(WebKitWebContext*, Bridge&);
    static void app_scheme_request(WebKitURISchemeRequest*, gpointer);
    static void bridge_scheme_request(WebKitURISchemeRequest*, gpointer context_bridge);
    static gboolean document_message_received(WebKitWebView*, WebKitUserMessage*, gpointer self);

    void install_page_scripts();
    void receive_message(WebKitUserMessage*);

    WebKitWebView* m_view;
    BridgeEndpoint m_endpoint;
    // Known only to the channel object of the top-level document: a message
    // without it did not come through the bridge's channel object.
    std::string m_channel_token;
    GObjectPtr<WebKitUserContentManager> m_content_manager;
    gulong m_message_handler {0};
};

} // namespace kelvary
