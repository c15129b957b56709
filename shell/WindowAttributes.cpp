/*
 * Turns one window's settings into the attributes its native window and its web view are made
 * with. Both builders check the label first, so either can be called alone. The web view's first
 * page comes from resolve_url, which maps an application path to an address under the app base.
 */
#include "WindowAttributes.h"

#include "description/ToolkitNames.h"

namespace kelvary {

namespace {

// An external address passes through unchanged. An application path loses all its leading slashes
// and is then joined to the base with one slash, so "//a/b" and "a/b" both give the base followed
// by "/a/b", and an empty path gives the base and a trailing slash.
std::string resolve_url(WebViewUrl const& url)
{
    if (auto const* external = std::get_if<ExternalUrl>(&url))
        return external->url;
    auto path = std::get<AppPath>(url).path;
    while (!path.empty() && path.front() == '/')
        path.erase(path.begin());
    return std::string(names::app_base_url) + "/" + path;
}

Error invalid_label_error(std::string const& label)
{
    return Error("Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`; got \""
        + label + "\"");
}

} // namespace

ErrorOr<WindowAttributes> make_window_attributes(WindowSettings const& settings)
{
    if (!is_valid_label(settings.label))
        return invalid_label_error(settings.label);

    WindowAttributes attributes;
    attributes.label = settings.label;
    attributes.title = settings.title;
    attributes.content_size = {settings.width, settings.height};
    attributes.min_width = settings.minWidth;
    attributes.min_height = settings.minHeight;
    attributes.max_width = settings.maxWidth;
    attributes.max_height = settings.maxHeight;
    // A position needs both coordinates; with only one configured, the position is dropped and the
    // system places the window.
    if (settings.x && settings.y)
        attributes.position = LogicalPosition {*settings.x, *settings.y};
    attributes.center_on_work_area = settings.center;
    attributes.resizable = settings.resizable;
    attributes.maximizable = settings.maximizable;
    attributes.minimizable = settings.minimizable;
    attributes.closable = settings.closable;
    attributes.decorations = settings.decorations;
    attributes.visible = settings.visible;
    attributes.focus = settings.focus;
    attributes.focusable = settings.focusable;
    attributes.maximized = settings.maximized;
    attributes.fullscreen = settings.fullscreen;
    attributes.always_on_top = settings.alwaysOnTop;
    attributes.always_on_bottom = settings.alwaysOnBottom;
    attributes.visible_on_all_workspaces = settings.visibleOnAllWorkspaces;
    attributes.content_protected = settings.contentProtected;
    attributes.shadow = settings.shadow;
    attributes.theme = settings.theme;
    attributes.background_color = settings.backgroundColor;
    return attributes;
}

ErrorOr<WebViewAttributes> make_web_view_attributes(WindowSettings const& settings)
{
    if (!is_valid_label(settings.label))
        return invalid_label_error(settings.label);

    // Fields not set below, such as media autoplay and swipe navigation, keep the defaults the
    // struct declares.
    WebViewAttributes attributes;
    attributes.label = settings.label;
    attributes.url = resolve_url(settings.url);
    attributes.user_agent = settings.userAgent;
    // The settings name the inverted options: incognito means no persistent store, and
    // javascriptDisabled turns scripts off.
    attributes.persistent_data_store = !settings.incognito;
    attributes.javascript_enabled = !settings.javascriptDisabled;
    // This build carries no developer tools, whatever a window asks for.
    attributes.developer_tools = false;
    attributes.zoom_hotkeys = settings.zoomHotkeysEnabled;
    attributes.accept_first_mouse = settings.acceptFirstMouse;
    attributes.drop_handler = settings.dragDropEnabled;
    // The web view takes focus under the same setting as the window's own focus attribute.
    attributes.take_focus = settings.focus;
    attributes.proxy_url = settings.proxyUrl;
    attributes.background_throttling = settings.backgroundThrottling;
    return attributes;
}

} // namespace kelvary
