#pragma once

#include <functional>
#include <memory>

#include <webkit/webkit.h>

#include "ExtraButtonNavigation.h"
#include "FileDropHandler.h"
#include "GtkWebViewPolicies.h"
#include "PageBridgeAttachment.h"
#include "PageEvaluator.h"
#include "shell/DragEvent.h"
#include "shell/WebViewServices.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

// Everything the shell attaches to one web view before its first load: the
// page bridge, the policies, the drop handler and the back and forward
// buttons. It lives exactly as long as its web view, which owns it.
class WebViewAttachment {
public:
    [[nodiscard]] static ErrorOr<WebViewAttachment*> attach(
        WebKitWebView*, WebViewAttributes const&, WebViewServices const&);

    // The attachment of a web view, if it has one.
    [[nodiscard]] static WebViewAttachment* of(WebKitWebView*);

    [[nodiscard]] PageEvaluator& evaluator() { return *m_evaluator; }
    [[nodiscard]] PageBridgeAttachment& page_bridge() { return *m_page_bridge; }

    // Drag events, raised as window events of the web view's window on a later
    // iteration of the loop. Nothing in this system listens: pages could only
    // hear of them through the event family, whose commands are refused.
    std::function<void(DragEvent const&)> on_drag_event;

    ~WebViewAttachment();

private:
    WebViewAttachment() = default;

    // Members go in the reverse of this order: the parts that hold on to the
    // evaluator go before it.
    std::unique_ptr<PageEvaluator> m_evaluator;
    std::unique_ptr<PageBridgeAttachment> m_page_bridge;
    std::unique_ptr<GtkWebViewPolicies> m_policies;
    std::unique_ptr<FileDropHandler> m_drop_handler;
    std::unique_ptr<ExtraButtonNavigation> m_extra_buttons;
};

} // namespace kelvary
