#pragma once

#include <webkit/webkit.h>

#include "shell/WebViewServices.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

// The one step between creating a web view and its first load. Whatever a page
// must find in place from its very first byte is attached here: the app scheme
// that serves the embedded assets, the bridge scheme and its script-message
// channel, the page initialization scripts and the navigation, new-window,
// download and drop policies. It runs on the main thread, once per web view,
// before `load_url()` is ever called on it. A failure stops the window's
// creation.
[[nodiscard]] ErrorOr<void> prepare_web_view_before_first_load(
    WebKitWebView*, WebViewAttributes const&, WebViewServices const&);

} // namespace kelvary
