#pragma once

#import <WebKit/WebKit.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "bridge/AppScheme.h"
#include "bridge/Bridge.h"
#include "bridge/WebviewContext.h"
#include "description/AppDescription.h"
#include "shell/MainLoop.h"
#include "shell/PendingEvaluations.h"
#include "shell/WindowAttributes.h"

@class KelvarySchemeHandler;
@class KelvaryScriptMessageHandler;

namespace kelvary {

// The page bridge of one WKWebView: the app scheme that serves the embedded
// documents, the "ipc" scheme and script-message channel that carry page calls
// to the portable bridge, the page scripts every top-level document starts
// with, and the scripts asked for before the first commit. It only moves bytes
// between WebKit and the bridge, which decides everything a page can observe.
class MacPageBridge {
public:
    // Attaches everything to the configuration before the web view exists.
    [[nodiscard]] static ErrorOr<std::unique_ptr<MacPageBridge>> attach(
        WKWebViewConfiguration*, WebViewAttributes const&, AppDescription const&, Bridge&, MainLoop&);
    ~MacPageBridge();

    MacPageBridge(MacPageBridge const&) = delete;
    MacPageBridge& operator=(MacPageBridge const&) = delete;

    void set_web_view(WKWebView*);

    // Evaluates the script now, or keeps it until the first commit.
    void evaluate(std::string script);
    // Evaluates the script now, or keeps it until the first commit; `done`
    // gets the result only for a script run at once.
    void evaluate_with_result(std::string script, void (^done)(id result));

    // A navigation committed: the page's scripts asked for before it run now,
    // and requests held unanswered for the document that went are failed.
    void navigation_committed();

    // WebKit's scheme-handler calls, as the handlers pass them on.
    void start_task(id<WKURLSchemeTask>, bool bridge_scheme);
    void stop_task(id<WKURLSchemeTask>);
    // A message to the "ipc" channel, with the frame that sent it.
    void receive_message(WKScriptMessage*);

private:
    MacPageBridge(WebViewAttributes const&, AppDescription const&, Bridge&, MainLoop&);

    [[nodiscard]] WebviewContext context() const { return {m_label, m_window}; }
    // Answers a task WebKit has not stopped, once; a stopped task must never be
    // answered, since WebKit raises an exception for that.
    void finish(void const* task_key, SchemeResponse);
    void fail(void const* task_key, char const* reason);
    void hold(void const* task_key);

    Bridge& m_bridge;
    MainLoop& m_loop;
    AppScheme m_app_scheme;
    std::string m_label;
    std::shared_ptr<LabelledWindow> m_window;
    PendingEvaluations m_pending;
    std::string m_committed_url;
    __weak WKWebView* m_web_view;
    KelvarySchemeHandler* m_app_handler;
    KelvarySchemeHandler* m_bridge_handler;
    KelvaryScriptMessageHandler* m_message_handler;
    WKUserContentController* m_content_controller;
    // The tasks WebKit started and has not stopped, by identity.
    std::map<void const*, id<WKURLSchemeTask>> m_live_tasks;
    // Bridge-scheme tasks whose call carried a wrong key: never answered, and
    // failed only once the document that sent them is gone.
    std::set<void const*> m_held;
    // Work from other threads finds the bridge through this and does nothing
    // once it has gone.
    std::shared_ptr<MacPageBridge*> m_self;
};

} // namespace kelvary
