#pragma once

#include <memory>
#include <string>

#include <webkit/webkit.h>

#include "GObjectPtr.h"
#include "PageEvaluator.h"
#include "shell/BridgeEndpoint.h"
#include "shell/BridgePlatform.h"
#include "shell/WebViewServices.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

// The page bridge of one WebKitGTK web view: it registers the app scheme, the
// bridge scheme and the script-message channel with WebKitGTK, installs the
// page scripts, and converts what they deliver for the portable endpoint,
// which decides everything a page can observe.
//
// Custom schemes are registered on a web context, which serves every web view
// made with it, so the handlers are registered once per context and each
// request finds the endpoint of the web view that sent it through the view's
// own attachment.
class PageBridgeAttachment final : public BridgePlatform {
public:
    // Attaches everything before the web view's first load. Fails when the
    // web view's script-message channel is taken: its content manager must be
    // its own, since a message does not say which web view sent it.
    [[nodiscard]] static ErrorOr<std::unique_ptr<PageBridgeAttachment>> attach(
        WebKitWebView*, WebViewAttributes const&, WebViewServices const&, PageEvaluator&);
    ~PageBridgeAttachment() override;

    PageBridgeAttachment(PageBridgeAttachment const&) = delete;
    PageBridgeAttachment& operator=(PageBridgeAttachment const&) = delete;

    [[nodiscard]] BridgeEndpoint& endpoint() { return m_endpoint; }

    void evaluate_script(std::string script) override { m_evaluator.evaluate(std::move(script)); }
    [[nodiscard]] std::string const& committed_url() const override { return m_evaluator.committed_url(); }

private:
    PageBridgeAttachment(WebViewAttributes const&, WebViewServices const&, PageEvaluator&);

    // The bridge handed to the first registration on a context answers
    // requests that come from no live web view; the process has one bridge.
    static void register_schemes(WebKitWebContext*, Bridge&);
    static void app_scheme_request(WebKitURISchemeRequest*, gpointer);
    static void bridge_scheme_request(WebKitURISchemeRequest*, gpointer context_bridge);
    static void script_message_received(WebKitUserContentManager*, JSCValue*, gpointer self);

    void install_page_scripts();
    void receive_message(std::string_view text);

    PageEvaluator& m_evaluator;
    BridgeEndpoint m_endpoint;
    // Known only to the channel object of the top-level document: a message
    // without it was posted by a frame inside the page.
    std::string m_channel_token;
    GObjectPtr<WebKitUserContentManager> m_content_manager;
    gulong m_message_handler {0};
};

} // namespace kelvary
