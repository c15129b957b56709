#include "WindowAttributes.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "description/ToolkitNames.h"

namespace kelvary {

namespace {

// Decodes one UTF-8 sequence starting at `index`; nothing for a malformed one.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& index)
{
    auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code_point = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code_point = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code_point = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {};
    }
    if (index + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        auto byte = static_cast<unsigned char>(text[index + i]);
        if ((byte & 0xC0) != 0x80)
            return {};
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return {};
    index += length;
    return code_point;
}

// Letters and digits beyond ASCII are judged by the C library's Unicode tables.
// The process locale is never changed for this: a private UTF-8 locale is made
// once. Where the system has none, only ASCII letters and digits count.
bool is_unicode_alphanumeric(char32_t code_point)
{
    static locale_t const utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8_locale == static_cast<locale_t>(nullptr))
        return false;
    return iswalnum_l(static_cast<wint_t>(code_point), utf8_locale) != 0;
}

std::string resolve_url(WebviewUrl const& url)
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

bool is_valid_label(std::string_view label)
{
    if (label.empty())
        return false;
    std::size_t index = 0;
    while (index < label.size()) {
        auto code_point = decode_utf8(label, index);
        if (!code_point)
            return false;
        auto c = *code_point;
        bool ascii_alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        bool allowed_mark = c == '-' || c == '/' || c == ':' || c == '_';
        if (ascii_alphanumeric || allowed_mark)
            continue;
        if (c < 0x80 || !is_unicode_alphanumeric(c))
            return false;
    }
    return true;
}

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

    WebViewAttributes attributes;
    attributes.label = settings.label;
    attributes.url = resolve_url(settings.url);
    attributes.user_agent = settings.userAgent;
    attributes.persistent_data_store = !settings.incognito;
    attributes.javascript_enabled = !settings.javascriptDisabled;
    // This build carries no developer tools, whatever a window asks for.
    attributes.developer_tools = false;
    attributes.zoom_hotkeys = settings.zoomHotkeysEnabled;
    attributes.accept_first_mouse = settings.acceptFirstMouse;
    attributes.drop_handler = settings.dragDropEnabled;
    attributes.take_focus = settings.focus;
    attributes.proxy_url = settings.proxyUrl;
    attributes.background_throttling = settings.backgroundThrottling;
    return attributes;
}

} // namespace kelvary
