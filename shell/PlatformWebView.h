#pragma once

#include <string>

namespace kelvary {

// The web view that fills a window's content area.
class PlatformWebView {
public:
    virtual ~PlatformWebView() = default;

    // Starts loading an address with a plain request.
    virtual void load_url(std::string const& url) = 0;
    // Makes the web view the target of keyboard input in its window.
    virtual void take_focus() = 0;
};

} // namespace kelvary
