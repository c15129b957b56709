#pragma once

#import <WebKit/WebKit.h>

#include <map>
#include <memory>
#include <string>

#include "shell/BridgeEndpoint.h"
#include "shell/PendingEvaluations.h"
#include "shell/WebViewServices.h"
#include "shell/WindowAttributes.h"

@class KelvarySchemeHandler;
@class KelvaryScriptMessageHandler;

namespace kelvary {

// The page bridge of one WKWebView: WebKit's scheme tasks and script messages
// handed to the portable bridge endpoint, which decides everything a page can
// observe, and the scripts the endpoint asks to run, kept until the first
// commit.
class MacPageBridge final {
public:
    // Attaches the schemes, the "ipc" channel and the page scripts to the
    // configuration before the web view exists.
    [[nodiscard]] static std::unique_ptr<MacPageBridge> attach(
        WKWebViewConfiguration*, WebViewAttributes const&, WebViewServices const&);
    ~MacPageBridge();

    MacPageBridge(MacPageBridge const&) = delete;
    MacPageBridge& operator=(MacPageBridge const&) = delete;

    void set_web_view(WKWebView*);

    // Runs the script in the top-level document, or once the first page has
    // committed if none has yet. A failure to run it is ignored: the page may
    // have gone in the meantime.
    void evaluate_script(std::string script);
    // As evaluate_script(); `done` gets the result of a script run at once.
    void evaluate_with_result(std::string script, void (^done)(id result));

    // A navigation committed: the scripts kept until then run now.
    void navigation_committed();

    // WebKit's scheme-handler calls and script messages, as the handlers pass
    // them on.
    void start_task(id<WKURLSchemeTask>, bool bridge_scheme);
    void stop_task(id<WKURLSchemeTask>);
    void receive_message(WKScriptMessage*);

private:
    MacPageBridge(WebViewAttributes const&, WebViewServices const&);

    BridgeEndpoint m_endpoint;
    PendingEvaluations m_pending;
    __weak WKWebView* m_web_view;
    KelvarySchemeHandler* m_app_handler;
    KelvarySchemeHandler* m_bridge_handler;
    KelvaryScriptMessageHandler* m_message_handler;
    WKUserContentController* m_content_controller;
    // The tasks WebKit started and has not stopped, by identity; each task's
    // request learns through its flag that it may no longer be answered.
    std::map<void const*, std::shared_ptr<bool>> m_live_tasks;
    std::shared_ptr<MacPageBridge*> m_self;
};

} // namespace kelvary
