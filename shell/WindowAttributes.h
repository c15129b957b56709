#pragma once

#include <optional>
#include <string>

#include "description/AppConfig.h"
#include "description/Error.h"
#include "description/Label.h"

namespace kelvary {

// What a native window is made with, worked out once from a window's settings so
// that every platform backend applies the same decisions. Sizes are logical
// pixels and describe the content area, never the frame around it.
struct WindowAttributes {
    std::string label;
    std::string title;
    LogicalSize content_size;
    // Each bound is present only when configured; an absent one leaves that
    // direction free.
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    // Present only when both coordinates are configured; otherwise the system
    // places the window.
    std::optional<LogicalPosition> position;
    bool center_on_work_area {false};
    bool resizable {true};
    bool maximizable {true};
    bool minimizable {true};
    bool closable {true};
    bool decorations {true};
    bool visible {true};
    bool focus {true};
    bool focusable {true};
    bool maximized {false};
    bool fullscreen {false};
    bool always_on_top {false};
    bool always_on_bottom {false};
    bool visible_on_all_workspaces {false};
    bool content_protected {false};
    bool shadow {true};
    std::optional<Theme> theme;
    std::optional<Color> background_color;
};

// What the web view that fills a window is made with.
struct WebViewAttributes {
    std::string label;
    // The first page, as an absolute address: paths inside the application are
    // turned into addresses on the app scheme.
    std::string url;
    std::optional<std::string> user_agent;
    bool persistent_data_store {true};
    bool javascript_enabled {true};
    bool developer_tools {false};
    bool media_autoplay {true};
    bool tab_moves_between_links {true};
    bool swipe_navigation {false};
    bool zoom_hotkeys {false};
    bool accept_first_mouse {false};
    bool drop_handler {true};
    bool take_focus {true};
    std::optional<std::string> proxy_url;
    std::optional<BackgroundThrottling> background_throttling;
};

// Fails for a label that breaks the character rule.
[[nodiscard]] ErrorOr<WindowAttributes> make_window_attributes(WindowSettings const&);
[[nodiscard]] ErrorOr<WebViewAttributes> make_web_view_attributes(WindowSettings const&);

} // namespace kelvary
