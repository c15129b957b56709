#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <webkit/webkit.h>

#include "GObjectPtr.h"
#include "PageEvaluator.h"
#include "bridge/AppScheme.h"
#include "bridge/Bridge.h"
#include "bridge/WebviewContext.h"
#include "description/AppDescription.h"
#include "shell/MainLoop.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

// The page bridge of one web view: the app scheme that serves the embedded
// documents, the bridge scheme and the message channel that carry page calls
// to the bridge, and the page scripts every top-level document starts with.
// Each message comes with the document that posted it, named by the web
// process extension (DocumentSender), and its answer goes back to that
// document only. It only moves bytes between WebKitGTK and the portable bridge, which
// decides everything a page can observe.
//
// Custom schemes are registered on a web context, which serves every web view
// made with it, so the handlers are registered once per context and each
// request is routed to the attachment of the web view that sent it.
class PageBridgeAttachment {
public:
    // Attaches everything before the web view's first load. Fails when the
    // web view's content manager already carries another web view's page
    // scripts: each web view's scripts hold its own labels and token.
    [[nodiscard]] static ErrorOr<std::unique_ptr<PageBridgeAttachment>> attach(
        WebKitWebView*, WebViewAttributes const&, AppDescription const&, Bridge&, MainLoop&, PageEvaluator&);
    ~PageBridgeAttachment();

    PageBridgeAttachment(PageBridgeAttachment const&) = delete;
    PageBridgeAttachment& operator=(PageBridgeAttachment const&) = delete;

    // What identifies the web view to the bridge while it lives.
    [[nodiscard]] WebviewContext context() const { return {m_label, m_window}; }

    // Bridge-scheme requests whose responder was dropped unanswered are held
    // here, unfinished, until the document that sent them is gone. A call with
    // a wrong key never gets this far: it is refused from its headers.
    [[nodiscard]] std::size_t held_request_count() const { return m_held.size(); }

private:
    PageBridgeAttachment(
        WebKitWebView*, WebViewAttributes const&, AppDescription const&, Bridge&, MainLoop&, PageEvaluator&);

    struct HeldRequest;

    // The bridge of the first web view on a context answers requests that come
    // from no live web view; the process has one bridge.
    static void register_schemes(WebKitWebContext*, Bridge&);
    static void app_scheme_request(WebKitURISchemeRequest*, gpointer);
    static void bridge_scheme_request(WebKitURISchemeRequest*, gpointer context_bridge);
    static gboolean document_message_received(WebKitWebView*, WebKitUserMessage*, gpointer self);
    [[nodiscard]] static PageBridgeAttachment* of(WebKitWebView*);

    void install_page_scripts(AppDescription const&);
    void serve_app_scheme(WebKitURISchemeRequest*);
    void serve_bridge_scheme(WebKitURISchemeRequest*);
    void receive_message(WebKitUserMessage*);
    void hold_unanswered(GObjectPtr<WebKitURISchemeRequest>);
    void release_held_requests();

    WebKitWebView* m_view;
    Bridge& m_bridge;
    MainLoop& m_loop;
    PageEvaluator& m_evaluator;
    AppScheme m_app_scheme;
    std::string m_label;
    std::shared_ptr<LabelledWindow> m_window;
    // Known only to the channel object of the top-level document: a message
    // without it did not come through the bridge's channel object.
    std::string m_channel_token;
    GObjectPtr<WebKitUserContentManager> m_content_manager;
    gulong m_message_handler {0};
    std::vector<GObjectPtr<WebKitURISchemeRequest>> m_held;
    // Tasks from other threads find the attachment through this and do
    // nothing once it has gone.
    std::shared_ptr<PageBridgeAttachment*> m_self;
};

} // namespace kelvary
