#include "WebViewSetup.h"

namespace kelvary {

ErrorOr<void> prepare_web_view_before_first_load(
    WebKitWebView*, WebViewAttributes const&, AppDescription const&)
{
    // The page bridge attaches its handlers, scripts and policies here.
    return {};
}

} // namespace kelvary
