#include "WebViewPolicy.h"

#include "bridge/SchemeTypes.h"
#include "bridge/Url.h"
#include "description/ToolkitNames.h"

namespace kelvary {

namespace {

// The bridge scheme carries calls and their answers, never documents: a page
// committed on it would run on the bridge's own origin. The scheme is the text
// before the first colon; the engine hands over absolute addresses.
bool is_bridge_scheme_address(std::string_view address)
{
    auto const colon = address.find(':');
    return colon != std::string_view::npos
        && equals_ignoring_ascii_case(address.substr(0, colon), names::bridge_scheme);
}

} // namespace

PolicyVerdict decide_navigation(
    NavigationQuestion const& question, std::span<NavigationObjection const> families)
{
    if (question.becomes_download || is_bridge_scheme_address(question.address))
        return PolicyVerdict::Cancel;
    // Only a family can object to a navigation, and only to one of a known web
    // view with an address that parses; everything else goes ahead, so the
    // address is not parsed when no family is there to ask.
    if (!question.web_view_known || families.empty())
        return PolicyVerdict::Allow;
    if (Url::parse(question.address).is_error())
        return PolicyVerdict::Allow;
    for (auto const& objects : families) {
        if (objects && objects(question.address))
            return PolicyVerdict::Cancel;
    }
    return PolicyVerdict::Allow;
}

PolicyVerdict decide_response(bool engine_can_show_type)
{
    return engine_can_show_type ? PolicyVerdict::Allow : PolicyVerdict::Cancel;
}

PolicyVerdict decide_new_window()
{
    return PolicyVerdict::Cancel;
}

PolicyVerdict decide_download()
{
    return PolicyVerdict::Cancel;
}

std::optional<bool> dismissed_dialog_confirmation(ScriptDialogKind kind)
{
    if (kind == ScriptDialogKind::Confirm)
        return false;
    if (kind == ScriptDialogKind::BeforeUnloadConfirm)
        return true;
    return std::nullopt;
}

MediaCaptureVerdict decide_media_capture(std::string_view requesting_origin, std::string_view service_origin)
{
    if (requesting_origin.empty() || requesting_origin == "null")
        return MediaCaptureVerdict::AskUser;
    return requesting_origin == service_origin ? MediaCaptureVerdict::Grant : MediaCaptureVerdict::AskUser;
}

} // namespace kelvary
