#include "PageBridgeAttachment.h"

#include <array>

#include "CallbackGuard.h"
#include "DocumentMessages.h"
#include "DocumentSenderModule.h"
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
    WebKitWebView* view, WebViewAttributes const& attributes, WebViewServices const& services)
    : m_view(view)
    , m_endpoint(attributes, services.description, services.bridge, services.loop)
{ }

ErrorOr<std::unique_ptr<PageBridgeAttachment>> PageBridgeAttachment::attach(
    WebKitWebView* view, WebViewAttributes const& attributes, WebViewServices const& services)
{
    auto* manager = webkit_web_view_get_user_content_manager(view);
    if (!manager)
        return Error("the web view has no content manager");
    if (g_object_get_data(G_OBJECT(manager), channel_taken_key))
        return Error("the web view shares its content manager with another web view");
    auto token = TRY(make_channel_token());

    std::unique_ptr<PageBridgeAttachment> attachment {new PageBridgeAttachment(view, attributes, services)};
    attachment->m_channel_token = std::move(token);

    attachment->m_content_manager = GObjectPtr<WebKitUserContentManager>::retain(manager);
    g_object_set_data(G_OBJECT(manager), channel_taken_key, attachment.get());
    // The messages come from the web process extension, which names the
    // document that posted each one; the view hands them over.
    attachment->m_message_handler = g_signal_connect(view, "user-message-received",
        G_CALLBACK(&PageBridgeAttachment::document_message_received), attachment.get());

    attachment->install_page_scripts();
    register_schemes(webkit_web_view_get_context(view), services.bridge);
    return attachment;
}

PageBridgeAttachment::~PageBridgeAttachment()
{
    if (m_message_handler && g_signal_handler_is_connected(m_view, m_message_handler))
        g_signal_handler_disconnect(m_view, m_message_handler);
    if (m_content_manager)
        g_object_set_data(G_OBJECT(m_content_manager.get()), channel_taken_key, nullptr);
}

void PageBridgeAttachment::install_page_scripts()
{
    for (auto const& script : m_endpoint.page_scripts(page_os_name, m_channel_token)) {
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
    // Every web process of the context gets the extension that names the
    // document behind each message; without it no message is taken.
    if (auto const folder = document_sender_folder(); !folder.empty())
        webkit_web_context_set_web_process_extensions_directory(context, folder.c_str());
    else
        g_printerr("kelvary: the web process extension was not found; the message channel carries nothing\n");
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

gboolean PageBridgeAttachment::document_message_received(
    WebKitWebView*, WebKitUserMessage* message, gpointer self)
{
    if (g_strcmp0(webkit_user_message_get_name(message), document_messages::posted) != 0)
        return FALSE;
    guard_callback([&] { static_cast<PageBridgeAttachment*>(self)->receive_message(message); });
    return TRUE;
}

void PageBridgeAttachment::receive_message(WebKitUserMessage* message)
{
    // The web process extension names the document that posted the text: the
    // address it was loaded from and whether it is the top-level one. The
    // call is charged to that document, never to whatever the web view shows
    // when the message is read.
    auto* parameters = webkit_user_message_get_parameters(message);
    if (!parameters
        || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(document_messages::posted_parameters)))
        return;
    char const* posted = nullptr;
    char const* address = nullptr;
    gboolean top_level = FALSE;
    g_variant_get(parameters, "(&s&sb)", &posted, &address, &top_level);
    std::string_view text {posted};
    // The channel object of the top-level document puts its token in front of
    // every text; anything else reached the extension some other way.
    if (!text.starts_with(m_channel_token))
        return;
    text.remove_prefix(m_channel_token.size());
    ScriptMessageSender const sender {address, top_level != FALSE};
    // The answer goes back as the reply, which the extension runs in the
    // document that asked, or drops once that document is gone.
    auto reply = GObjectPtr<WebKitUserMessage>::retain(message);
    auto answer
        = [reply = std::make_shared<GObjectPtr<WebKitUserMessage>>(std::move(reply))](std::string script) {
              webkit_user_message_send_reply(reply->get(),
                  webkit_user_message_new(document_messages::posted, g_variant_new_string(script.c_str())));
          };
    m_endpoint.handle_script_message(text, sender, std::move(answer));
}

} // namespace kelvary
