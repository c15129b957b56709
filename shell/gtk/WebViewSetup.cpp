#include "WebViewSetup.h"

#include "WebViewAttachment.h"
#include "description/Try.h"

namespace kelvary {

ErrorOr<void> prepare_web_view_before_first_load(
    WebKitWebView* view, WebViewAttributes const& attributes, WebViewServices const& services)
{
    // The web view owns its attachment from here on.
    TRY(WebViewAttachment::attach(view, attributes, services));
    return {};
}

} // namespace kelvary
