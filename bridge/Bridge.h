#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "bridge/ChannelDataStore.h"
#include "bridge/FamilyRegistry.h"
#include "bridge/InvokeKey.h"
#include "bridge/InvokeRequest.h"
#include "bridge/Responder.h"
#include "bridge/SchemeTypes.h"
#include "bridge/WebViewContext.h"
#include "description/AccessAuthority.h"
#include "description/ToolkitNames.h"

namespace kelvary {

// What the platform layer does with a bridge-scheme request once it has its
// method, URL and headers and before it reads the body.
struct SchemeAdmission {
    enum class Step {
        // Finish the request with `response`; its body is never read.
        Answer,
        // Finish the request with a transport error that carries nothing: the
        // call held no valid key, so the page gets no answer, no status and no
        // callback, and nothing of the request is kept or read.
        Refuse,
        // Read the body, refusing one longer than `largest_call_body`, then
        // hand the whole request to handle_scheme_request.
        ReadBody,
    };
    Step step {Step::ReadBody};
    SchemeResponse response;
};

// The shell side of the page bridge, one per process. The platform layer hands
// it what the web views deliver on the two transports and carries the answers
// back; everything a page can observe of a call is decided here.
class Bridge {
public:
    // Registers the core command families, in their fixed order.
    explicit Bridge(AccessAuthority const&, InvokeKey key = process_invoke_key());

    [[nodiscard]] InvokeKey const& invoke_key() const { return m_key; }
    [[nodiscard]] FamilyRegistry& registry() { return m_registry; }
    [[nodiscard]] ChannelDataStore& channel_data() { return m_channel_data; }

    // Looks at a bridge-scheme request without its body: everything that can
    // be decided from the method, URL and headers is decided here, so a
    // request without the right invoke key never has its body read or
    // parsed. A wrong key is reported with one line on standard error.
    [[nodiscard]] SchemeAdmission admit_scheme_request(
        SchemeRequest const& head, WebViewContext const&) const;

    // A request to the bridge scheme. `respond` is called at most once, with
    // the finished response, possibly later and from another thread; for a
    // call with a wrong invoke key it is never called.
    void handle_scheme_request(
        SchemeRequest const&, WebViewContext const&, std::function<void(SchemeResponse)> respond);

    // A text posted to the message channel by a frame at `frame_url`. A text
    // longer than `largest_call_body` is dropped unread.
    // `evaluate` is called at most once, with a script the page must run,
    // possibly later and from another thread.
    void handle_script_message(std::string_view text, std::string_view frame_url, WebViewContext const&,
        std::function<void(std::string)> evaluate);

    // Checks the call's invoke key, has the access decision judge it and
    // dispatches it; the responder answers it. A call with a wrong key is
    // dropped unanswered, with one line on standard error.
    void accept_call(InvokeRequest, WebViewContext const&, Responder);

private:
    AccessAuthority const& m_authority;
    InvokeKey m_key;
    FamilyRegistry m_registry;
    ChannelDataStore m_channel_data;
};

// The nine families every bridge has, in registration order.
inline constexpr std::array<std::string_view, 9> core_family_names {
    "path",
    "event",
    "window",
    "webview",
    "app",
    "resources",
    "image",
    "menu",
    names::channel_family,
};

} // namespace kelvary
