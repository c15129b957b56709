#pragma once

// The scripts every web view runs at the start of each top-level document,
// before any script of the page: together they build the page side of the
// bridge. The list is made once per web view, with that web view's values
// written in, and never changes afterwards.

#include <string>
#include <string_view>
#include <vector>

#include "description/ToolkitNames.h"

namespace kelvary {

struct PageScript {
    std::string source;
    // Whether the script runs only in the top-level document. Every script of
    // the bridge does: frames inside a page never get the bridge.
    bool top_level_only {true};
};

// The values written into the scripts of one web view.
struct PageScriptValues {
    // The key every call must carry; made once per process.
    std::string invoke_key;
    // The platform's operating system name, as the send function knows it.
    std::string os_name;
    std::string fetch_command {names::channel_fetch_command};
    std::string window_label;
    std::string webview_label;
    // Freezes Object.prototype before anything else of the bridge exists.
    bool freeze_prototype {false};
    // Put in front of every text the channel object forwards, where the
    // platform needs it to tell the top-level document's messages from those
    // of frames; empty where it does not.
    std::string channel_token;
};

// The channel object `window.ipc`, whose postMessage forwards to the WebKit
// script-message handler of the channel (window.webkit.messageHandlers.N on
// WebKitGTK and WKWebView alike), with `channel_token` in front of each text.
[[nodiscard]] PageScript make_channel_script(std::string_view channel_token);

// The whole list, in running order: the channel object, the presence flag and
// internals object, the send function, the metadata, the core bundle, then the
// family scripts in the order the families are registered.
[[nodiscard]] std::vector<PageScript> make_page_scripts(PageScriptValues const& values);

} // namespace kelvary
