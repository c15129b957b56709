#pragma once

#include <webkit/webkit.h>

#include "shell/WindowAttributes.h"

namespace kelvary {

// Every engine setting of a web view, in one place: what the window's attributes
// decide, and the rendering path the system's graphics call for.
[[nodiscard]] WebKitSettings* make_web_view_settings(WebViewAttributes const&);

// The per-site policies the web view is created with.
[[nodiscard]] WebKitWebsitePolicies* make_website_policies(WebViewAttributes const&);

} // namespace kelvary
