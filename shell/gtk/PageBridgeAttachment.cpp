#include "PageBridgeAttachment.h"

#include <array>

#include "CallbackGuard.h"
#include "GtkSchemeRequest.h"
#include "WebViewAttachment.h"
#include "bridge/RandomSource.h"
#include "description/ToolkitNames.h"
#include "description/Try.h"

namespace kelvary {

namespace {

constexpr char const* schemes_registered_key = "kelvary-page-bridge-schemes";
constexpr char const* channel_taken_key = "kelvary-page-bridge-channel";

// The operating system name the send function knows this platform by.
constexpr std::string_view page_os_name = "linux";

std::string const app_scheme_name {names::app_scheme};
std::string const bridge_scheme_name {names::bridge_scheme};
std::string const channel_name {names::message_channel};

ErrorOr<std::string> make_channel_token()
{
    std::array<std::uint8_t, 16> bytes {};
    TRY(fill_random(bytes));
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (auto byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 0xf];
    }
    return token;
}

// The forwarding expression of the channel object: it hands `message` to the
// script-message channel with the top-level document's token in front.
std::string token_channel_forwarding(std::string const& token)
{
    // Only text goes through with the token: anything else reaches the shell
    // without it and is dropped there, as the channel carries text alone.
    return "window.webkit.messageHandlers." + channel_name + ".postMessage(typeof message === \"string\" ? \""
        + token + "\" + message : message)";
}

// The endpoint of the web view that sent a request, if it still has one.
BridgeEndpoint* endpoint_of(WebKitURISchemeRequest* request)
{
    auto* view = webkit_uri_scheme_request_get_web_view(request);
    if (!view)
        return nullptr;
    auto* attachment = WebViewAttachment::of(view);
    return attachment ? &attachment->page_bridge().endpoint() : nullptr;
}

} // namespace

PageBridgeAttachment::PageBridgeAttachment(
    WebViewAttributes const& attributes, WebViewServices const& services, PageEvaluator& evaluator)
    : m_evaluator(evaluator)
    , m_endpoint(attributes, services.description, services.bridge, services.loop, *this)
{ }

ErrorOr<std::unique_ptr<PageBridgeAttachment>> PageBridgeAttachment::attach(WebKitWebView* view,
    WebViewAttributes const& attributes, WebViewServices const& services, PageEvaluator& evaluator)
{
    auto* manager = webkit_web_view_get_user_content_manager(view);
    if (!manager)
        return Error("the web view has no content manager");
    if (g_object_get_data(G_OBJECT(manager), channel_taken_key))
        return Error("the web view shares its script-message channel with another web view");
    auto token = TRY(make_channel_token());

    std::unique_ptr<PageBridgeAttachment> attachment {
        new PageBridgeAttachment(attributes, services, evaluator)};
    attachment->m_channel_token = std::move(token);

    if (!webkit_user_content_manager_register_script_message_handler(manager, channel_name.c_str(), nullptr))
        return Error("the script-message channel \"" + channel_name + "\" could not be registered");
    attachment->m_content_manager = GObjectPtr<WebKitUserContentManager>::retain(manager);
    g_object_set_data(G_OBJECT(manager), channel_taken_key, attachment.get());
    attachment->m_message_handler
        = g_signal_connect(manager, ("script-message-received::" + channel_name).c_str(),
            G_CALLBACK(&PageBridgeAttachment::script_message_received), attachment.get());

    attachment->install_page_scripts();
    register_schemes(webkit_web_view_get_context(view), services.bridge);
    evaluator.on_commit.push_back([raw = attachment.get()] { raw->m_endpoint.page_committed(); });
    return attachment;
}

PageBridgeAttachment::~PageBridgeAttachment()
{
    if (m_content_manager) {
        auto* manager = m_content_manager.get();
        if (m_message_handler && g_signal_handler_is_connected(manager, m_message_handler))
            g_signal_handler_disconnect(manager, m_message_handler);
        webkit_user_content_manager_unregister_script_message_handler(manager, channel_name.c_str(), nullptr);
        g_object_set_data(G_OBJECT(manager), channel_taken_key, nullptr);
    }
}

void PageBridgeAttachment::install_page_scripts()
{
    for (auto const& script :
        m_endpoint.page_scripts(page_os_name, token_channel_forwarding(m_channel_token))) {
        auto* user_script = webkit_user_script_new(script.source.c_str(),
            script.top_level_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                  : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content_manager.get(), user_script);
        webkit_user_script_unref(user_script);
    }
}

void PageBridgeAttachment::register_schemes(WebKitWebContext* context, Bridge& bridge)
{
    if (g_object_get_data(G_OBJECT(context), schemes_registered_key))
        return;
    g_object_set_data(G_OBJECT(context), schemes_registered_key, GINT_TO_POINTER(1));
    webkit_web_context_register_uri_scheme(
        context, app_scheme_name.c_str(), &PageBridgeAttachment::app_scheme_request, nullptr, nullptr);
    webkit_web_context_register_uri_scheme(
        context, bridge_scheme_name.c_str(), &PageBridgeAttachment::bridge_scheme_request, &bridge, nullptr);

    // Pages of the service are https pages: their requests to the bridge scheme
    // are only let through, and their answers only readable, when the scheme
    // is secure (no mixed content) and takes part in CORS. The app scheme's
    // pages are secure contexts for the same reason, so they may use the
    // bridge scheme and the platform's secure-only features alike.
    auto* security = webkit_web_context_get_security_manager(context);
    for (auto const& scheme : {app_scheme_name, bridge_scheme_name}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }
}

void PageBridgeAttachment::app_scheme_request(WebKitURISchemeRequest* request, gpointer)
{
    guard_callback([&] {
        auto incoming = std::make_unique<GtkSchemeRequest>(request);
        if (auto* endpoint = endpoint_of(request)) {
            endpoint->handle_app_scheme_request(std::move(incoming));
            return;
        }
        incoming->finish_with_error("the web view is gone");
    });
}

void PageBridgeAttachment::bridge_scheme_request(WebKitURISchemeRequest* request, gpointer context_bridge)
{
    guard_callback([&] {
        auto incoming = std::make_unique<GtkSchemeRequest>(request);
        if (auto* endpoint = endpoint_of(request)) {
            endpoint->handle_bridge_scheme_request(std::move(incoming));
            return;
        }
        if (!context_bridge) {
            incoming->finish_with_error("failed to acquire webview reference");
            return;
        }
        BridgeEndpoint::handle_request_without_web_view(
            *static_cast<Bridge*>(context_bridge), std::move(incoming));
    });
}

void PageBridgeAttachment::script_message_received(WebKitUserContentManager*, JSCValue* value, gpointer self)
{
    // The channel carries text only; anything else is dropped here.
    if (!jsc_value_is_string(value))
        return;
    char* text = jsc_value_to_string(value);
    // The guard catches everything, so the text is always freed.
    guard_callback([&] { static_cast<PageBridgeAttachment*>(self)->receive_message(text ? text : ""); });
    g_free(text);
}

void PageBridgeAttachment::receive_message(std::string_view text)
{
    // WebKitGTK does not say which frame posted a message. The channel object
    // exists only in the top-level document and puts its token in front; a
    // frame inside the page can reach the channel directly but does not know
    // the token. A message with the token is the top-level document's, and
    // its address is that document's as committed.
    ScriptMessageSender sender;
    sender.is_main_frame = text.starts_with(m_channel_token);
    if (sender.is_main_frame) {
        text.remove_prefix(m_channel_token.size());
        sender.frame_url = m_evaluator.committed_url();
    }
    m_endpoint.handle_script_message(text, sender);
}

} // namespace kelvary
