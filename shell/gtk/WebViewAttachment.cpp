/*
 * Builds a web view's parts in order, then stores the attachment under one key on the view so that
 * the view's data deletes it when the view goes; of() reads it back by the same key.
 */
#include "WebViewAttachment.h"

#include "description/Try.h"

namespace kelvary {

namespace {

constexpr char const* attachment_key = "kelvary-web-view-attachment";

} // namespace

ErrorOr<WebViewAttachment*> WebViewAttachment::attach(
    WebKitWebView* view, WebViewAttributes const& attributes, WebViewServices const& services)
{
    // A view holds at most one attachment; a second attach is refused.
    if (of(view))
        return Error("the web view is already prepared");
    std::unique_ptr<WebViewAttachment> attachment {new WebViewAttachment};
    attachment->m_evaluator = std::make_unique<PageEvaluator>(view);
    // If the bridge fails, TRY returns early and the unique_ptr deletes the half-built attachment;
    // nothing is stored on the view yet.
    auto page_bridge = TRY(PageBridgeAttachment::attach(view, attributes, services));
    attachment->m_page_bridge = std::move(page_bridge);
    attachment->m_policies = std::make_unique<GtkWebViewPolicies>(view, attributes, *attachment->m_evaluator);
    if (attributes.drop_handler) {
        // The raw pointer stays valid in the callback, since the drop handler is a member and dies
        // with the attachment.
        auto* raw = attachment.get();
        attachment->m_drop_handler
            = std::make_unique<FileDropHandler>(view, services.loop, [raw](DragEvent const& event) {
                  if (raw->on_drag_event)
                      raw->on_drag_event(event);
              });
    }
    attachment->m_extra_buttons = std::make_unique<ExtraButtonNavigation>(view, *attachment->m_evaluator);

    // Released only once every part exists; from here the view's destroy callback deletes it.
    auto* raw = attachment.release();
    g_object_set_data_full(G_OBJECT(view), attachment_key, raw,
        [](gpointer data) { delete static_cast<WebViewAttachment*>(data); });
    return raw;
}

WebViewAttachment* WebViewAttachment::of(WebKitWebView* view)
{
    return static_cast<WebViewAttachment*>(g_object_get_data(G_OBJECT(view), attachment_key));
}

WebViewAttachment::~WebViewAttachment() = default;

} // namespace kelvary
