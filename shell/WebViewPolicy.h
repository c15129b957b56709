#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace kelvary {

// The shell's answers to the questions a web view asks its host, in the form
// every platform backend shares. The backend only translates its engine's
// questions into these and the verdicts back.

enum class PolicyVerdict { Allow, Cancel };

struct NavigationQuestion {
    // The engine marked the action as one that should become a download, such
    // as a link carrying the download attribute.
    bool becomes_download {false};
    // The request's absolute address.
    std::string_view address;
    // Whether the shell knows the web view by its label yet.
    bool web_view_known {false};
};

// A built-in command family's say on a navigation: true objects to it.
using NavigationObjection = std::function<bool(std::string_view address)>;

// Every navigation, of the main frame and of sub-frames alike, stays in the web
// view and is allowed, except one that would become a download (no download
// policy exists, so it is cancelled) and one to the bridge scheme, which
// carries calls and never documents. An address that is no URL is allowed; the
// families are asked in registration order and the first objection refuses.
[[nodiscard]] PolicyVerdict decide_navigation(
    NavigationQuestion const&, std::span<NavigationObjection const> families = {});

// A response the engine can show is shown. One it cannot show would be
// downloaded if a download policy existed; none does, so it is neither saved
// nor shown: the load stops and the current page stays.
[[nodiscard]] PolicyVerdict decide_response(bool engine_can_show_type);

// A script that opens a window gets none: no new-window policy exists, so
// nothing opens and the page stays as it is.
[[nodiscard]] PolicyVerdict decide_new_window();

// A download that starts anyway (the engine does not always say beforehand
// that an action becomes one) is cancelled before it has a destination, so
// nothing is ever saved.
[[nodiscard]] PolicyVerdict decide_download();

enum class ScriptDialogKind { Alert, Confirm, Prompt, BeforeUnloadConfirm };

// No script dialog is shown: the page goes on as if the user dismissed it at
// once. The answer is the confirmation the page receives, for the kinds that
// ask for one: a confirmation is declined, while leaving a page is never held
// back. An alert simply returns and a prompt returns null.
[[nodiscard]] std::optional<bool> dismissed_dialog_confirmation(ScriptDialogKind);

enum class MediaCaptureVerdict { Grant, AskUser };

// Camera, microphone and screen capture: the service's own pages get them
// without a prompt; any other origin, and a page whose origin cannot be told,
// leaves the decision to the user. Origins are compared as origin texts
// ("scheme://host[:port]"); an opaque origin ("null") is never the service.
[[nodiscard]] MediaCaptureVerdict decide_media_capture(
    std::string_view requesting_origin, std::string_view service_origin);

} // namespace kelvary
