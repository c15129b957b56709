/*
 * Receives page calls from the two web view transports and drives each along one path: the bridge
 * URL scheme and the script message channel feed the same steps. Each call is parsed, its invoke
 * key is checked, the access decision judges its command, and it is dispatched to a command family
 * or to the application side. Scheme requests are first admitted on their head alone, so a request
 * with a wrong key is dropped before its body is read. Each transport wraps its reply channel in a
 * Responder, so commands answer without knowing which transport carried the call.
 */
#include "bridge/Bridge.h"

#include <cstdio>

#include "bridge/AccessDecision.h"
#include "bridge/JsonText.h"
#include "bridge/SchemeTransport.h"
#include "bridge/ScriptTransport.h"

namespace kelvary {

namespace {

// The key a page sent is quoted for whoever reads the log, but only so much of
// it: a page could send megabytes, and the real key is 20 characters.
constexpr std::size_t quoted_key_limit = 64;

void report_key_mismatch(std::string_view received)
{
    // Cutting before quoting keeps the log line bounded: a megabyte key is logged as its first 64
    // bytes plus a note of the cut.
    std::string shown {received.substr(0, quoted_key_limit)};
    std::string line = "Invoke key mismatch: the call carried the key " + json_text(nlohmann::json(shown));
    if (received.size() > quoted_key_limit)
        line += " (cut at " + std::to_string(quoted_key_limit) + " bytes)";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

Bridge::Bridge(AccessAuthority const& authority, InvokeKey key)
    : m_authority(authority)
    , m_key(std::move(key))
{
    // None of the core families has commands a page could reach, so they
    // carry no handler; only the channel family answers its fetch command.
    for (auto name : core_family_names) {
        // Every family starts without a handler, so a call to any core family but the channel
        // family falls through to "not found" in the registry.
        CommandFamily family {std::string {name}, nullptr};
        if (name == names::channel_family) {
            // The handler reaches the store through this, so it works only while this Bridge
            // lives; any command but fetch returns false and leaves the responder to the registry.
            family.handler = [this](Invocation& invocation) {
                if (invocation.command_name != "fetch")
                    return false;
                auto const owner = channel_data_owner(invocation.webview_label, invocation.request.page_url);
                fetch_channel_data(
                    m_channel_data, owner, invocation.request, std::move(invocation.responder));
                return true;
            };
        }
        // The names are distinct, so registering them cannot fail.
        (void)m_registry.register_family(std::move(family)).is_error();
    }
}

SchemeAdmission Bridge::admit_scheme_request(SchemeRequest const& head, WebViewContext const& context) const
{
    auto answer = [](SchemeResponse response) {
        finish_bridge_response(response);
        return SchemeAdmission {SchemeAdmission::Step::Answer, std::move(response)};
    };
    // A preflight is answered at once with an empty response that allows any request header,
    // before any key is looked at.
    if (head.method == "OPTIONS") {
        SchemeResponse response;
        response.headers.emplace_back("Access-Control-Allow-Headers", "*");
        return answer(std::move(response));
    }
    if (head.method != "POST")
        return answer(text_response(405, "only POST and OPTIONS are allowed"));
    if (!context.webview_exists())
        return answer(text_response(500, "failed to acquire webview reference"));
    // The key comes from the parsed head, so a malformed head gets a 500 with the parse message
    // rather than a silent refusal.
    auto call = parse_bridge_head(head);
    if (call.is_error())
        return answer(text_response(500, call.error().message()));
    if (!m_key.matches(call.value().invoke_key)) {
        report_key_mismatch(call.value().invoke_key);
        return {SchemeAdmission::Step::Refuse, {}};
    }
    return {SchemeAdmission::Step::ReadBody, {}};
}

void Bridge::handle_scheme_request(
    SchemeRequest const& request, WebViewContext const& context, std::function<void(SchemeResponse)> respond)
{
    // Admission runs again on the full request, so this method refuses and answers the same way
    // even when the platform layer skipped admit_scheme_request.
    auto admission = admit_scheme_request(request, context);
    switch (admission.step) {
    case SchemeAdmission::Step::Answer:
        respond(std::move(admission.response));
        return;
    case SchemeAdmission::Step::Refuse:
        return;
    case SchemeAdmission::Step::ReadBody:
        break;
    }
    // Every later response leaves through here.
    auto send = [respond = std::move(respond)](SchemeResponse response) {
        finish_bridge_response(response);
        respond(std::move(response));
    };
    if (request.body.size() > largest_call_body) {
        send(text_response(500, body_too_large_text()));
        return;
    }
    auto call = parse_bridge_request(request);
    if (call.is_error()) {
        send(text_response(500, call.error().message()));
        return;
    }
    Responder responder {[send = std::move(send)](Answer answer) { send(response_for_answer(answer)); }};
    accept_call(call.release_value(), context, std::move(responder));
}

void Bridge::handle_script_message(std::string_view text, std::string_view frame_url,
    WebViewContext const& context, std::function<void(std::string)> evaluate)
{
    // Unlike the scheme path, a message from a web view that is gone, or one that is too long,
    // gets no script at all: evaluate is never called.
    if (!context.webview_exists() || text.size() > largest_call_body)
        return;
    auto call = parse_script_message(text, frame_url);
    if (call.is_error()) {
        evaluate(console_error_script(call.error().message()));
        return;
    }
    // The callback and error ids are copied out before release_value moves the call away, so the
    // answer script can still name them.
    Responder responder {
        [evaluate = std::move(evaluate), callback = call.value().callback, error = call.value().error](
            Answer answer) { evaluate(script_for_answer(answer, callback, error)); }};
    accept_call(call.release_value(), context, std::move(responder));
}

void Bridge::accept_call(InvokeRequest request, WebViewContext const& context, Responder responder)
{
    // The key is checked here for both transports, because script messages never pass through
    // admit_scheme_request.
    if (!m_key.matches(request.invoke_key)) {
        report_key_mismatch(request.invoke_key);
        return;
    }
    // With a valid key but no window to judge against, the call fails with a message instead of
    // being dropped.
    if (!context.window) {
        std::move(responder).fail("failed to acquire webview reference");
        return;
    }
    auto origin = classify_call_origin(request.page_url);
    auto outcome
        = decide_access(m_authority, *context.window, context.webview_label, request.command, origin);
    if (auto const* refused = std::get_if<AccessRefused>(&outcome)) {
        std::move(responder).fail(refused->message);
        return;
    }
    auto& granted = std::get<AccessGranted>(outcome);
    Invocation invocation {granted.command.name, context.webview_label, std::move(request),
        std::move(granted.grants), std::move(responder)};
    // Family commands go to the registry under the family name the decision resolved; everything
    // else goes to the application side.
    if (granted.command.is_family)
        m_registry.dispatch_family_call(granted.command.family, std::move(invocation));
    else
        FamilyRegistry::dispatch_application_call(std::move(invocation));
}

} // namespace kelvary
