#include "PageBridgeAttachment.h"

#include <array>
#include <map>

#include <libsoup/soup.h>

#include "CallbackGuard.h"
#include "DocumentMessages.h"
#include "DocumentSenderModule.h"
#include "bridge/RandomSource.h"
#include "bridge/SchemeTransport.h"
#include "bridge/scripts/PageScripts.h"
#include "description/ToolkitNames.h"

namespace kelvary {

namespace {

constexpr char const* schemes_registered_key = "kelvary-page-bridge-schemes";
constexpr char const* channel_taken_key = "kelvary-page-bridge-channel";

// The operating system name the send function knows this platform by.
constexpr char const* page_os_name = "linux";

std::string const app_scheme_name {names::app_scheme};
std::string const bridge_scheme_name {names::bridge_scheme};

// Main thread only: the attachments by web view, so that a request on the
// context-wide schemes finds the web view that sent it.
std::map<WebKitWebView*, PageBridgeAttachment*>& attachments()
{
    static std::map<WebKitWebView*, PageBridgeAttachment*> map;
    return map;
}

ErrorOr<std::vector<std::uint8_t>> read_body(GInputStream* stream)
{
    std::vector<std::uint8_t> body;
    std::array<std::uint8_t, 16384> buffer {};
    for (;;) {
        GError* error = nullptr;
        auto const count = g_input_stream_read(stream, buffer.data(), buffer.size(), nullptr, &error);
        if (count < 0) {
            std::string text = "the request body could not be read: ";
            text += error ? error->message : "unknown error";
            g_clear_error(&error);
            return Error(text);
        }
        if (count == 0)
            return body;
        if (body.size() + static_cast<std::size_t>(count) > largest_call_body)
            return Error("the request body is larger than " + std::to_string(largest_call_body) + " bytes");
        body.insert(body.end(), buffer.begin(), buffer.begin() + count);
    }
}

// The one place a WebKitGTK request becomes the portable form: its method, URL
// and headers, without the body.
SchemeRequest read_head(WebKitURISchemeRequest* request)
{
    SchemeRequest read;
    if (auto const* uri = webkit_uri_scheme_request_get_uri(request))
        read.url = uri;
    if (auto const* method = webkit_uri_scheme_request_get_http_method(request))
        read.method = method;
    else
        read.method = "GET";
    if (auto* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](char const* name, char const* value, gpointer list) {
                static_cast<HeaderList*>(list)->emplace_back(name, value);
            },
            &read.headers);
    }
    return read;
}

// Adds the body to a request read by read_head, refusing one larger than any
// call can need.
ErrorOr<SchemeRequest> with_body(WebKitURISchemeRequest* request, SchemeRequest head)
{
    if (auto* stream = webkit_uri_scheme_request_get_http_body(request)) {
        auto body = read_body(stream);
        g_object_unref(stream);
        if (body.is_error())
            return body.error();
        head.body = body.release_value();
    }
    return head;
}

ErrorOr<SchemeRequest> read_request(WebKitURISchemeRequest* request)
{
    return with_body(request, read_head(request));
}

// The one place the portable response becomes a WebKitGTK response.
void finish_with(WebKitURISchemeRequest* request, SchemeResponse response)
{
    // The stream takes the body over rather than a copy of it.
    auto const size = response.body.size();
    auto* body = new std::vector<std::uint8_t>(std::move(response.body));
    auto* bytes = g_bytes_new_with_free_func(
        body->data(), size, [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
        body);
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    auto* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto const& [name, value] : response.headers) {
        if (equals_ignoring_ascii_case(name, "Content-Type"))
            webkit_uri_scheme_response_set_content_type(answer, value.c_str());
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer, headers);
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
}

void finish_with_error(WebKitURISchemeRequest* request, char const* text)
{
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, text);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

ErrorOr<std::string> make_channel_token()
{
    std::array<std::uint8_t, 16> bytes {};
    if (auto filled = fill_random(bytes); filled.is_error())
        return filled.error();
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (auto byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 0xf];
    }
    return token;
}

// Runs `task` on the main thread: at once when already there, else posted to
// the loop. A task the loop refuses (it is shutting down) is dropped.
void on_main_thread(MainLoop& loop, std::function<void()> task)
{
    if (loop.is_loop_thread()) {
        task();
        return;
    }
    (void)loop.post(std::move(task));
}

} // namespace

// One bridge-scheme request on its way to an answer. The bridge's responder
// may answer on any thread, or never: a call with a wrong key must get no
// answer at all, so a request dropped unanswered is handed back to the
// attachment to hold instead of being finished.
struct PageBridgeAttachment::HeldRequest {
    HeldRequest(WebKitURISchemeRequest* request, std::weak_ptr<PageBridgeAttachment*> owner, MainLoop& loop)
        : request(std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(
            GObjectPtr<WebKitURISchemeRequest>::retain(request)))
        , owner(std::move(owner))
        , loop(loop)
    { }

    ~HeldRequest()
    {
        if (answered)
            return;
        on_main_thread(loop, [request = request, owner = owner] {
            if (auto self = owner.lock(); self && *self) {
                (*self)->hold_unanswered(std::move(*request));
                return;
            }
            // The web view is gone, and the page with it.
            if (*request)
                finish_with_error(request->get(), "the web view is gone");
        });
    }

    void answer(SchemeResponse response)
    {
        answered = true;
        on_main_thread(loop, [request = request, owner = owner, response = std::move(response)]() mutable {
            auto self = owner.lock();
            if (self && *self && *request)
                finish_with(request->get(), std::move(response));
        });
    }

    std::shared_ptr<GObjectPtr<WebKitURISchemeRequest>> request;
    std::weak_ptr<PageBridgeAttachment*> owner;
    MainLoop& loop;
    bool answered {false};
};

PageBridgeAttachment::PageBridgeAttachment(WebKitWebView* view, WebViewAttributes const& attributes,
    AppDescription const& description, Bridge& bridge, MainLoop& loop, PageEvaluator& evaluator)
    : m_view(view)
    , m_bridge(bridge)
    , m_loop(loop)
    , m_evaluator(evaluator)
    , m_app_scheme(description, attributes.url)
    , m_label(attributes.label)
    // In this system a web view and its window share their label.
    , m_window(std::make_shared<LabelledWindow>(attributes.label))
    , m_self(std::make_shared<PageBridgeAttachment*>(this))
{ }

ErrorOr<std::unique_ptr<PageBridgeAttachment>> PageBridgeAttachment::attach(WebKitWebView* view,
    WebViewAttributes const& attributes, AppDescription const& description, Bridge& bridge, MainLoop& loop,
    PageEvaluator& evaluator)
{
    auto* manager = webkit_web_view_get_user_content_manager(view);
    if (!manager)
        return Error("the web view has no content manager");
    if (g_object_get_data(G_OBJECT(manager), channel_taken_key))
        return Error("the web view shares its content manager with another web view");
    auto token = make_channel_token();
    if (token.is_error())
        return token.error();

    std::unique_ptr<PageBridgeAttachment> attachment {
        new PageBridgeAttachment(view, attributes, description, bridge, loop, evaluator)};
    attachment->m_channel_token = token.release_value();

    attachment->m_content_manager = GObjectPtr<WebKitUserContentManager>::retain(manager);
    g_object_set_data(G_OBJECT(manager), channel_taken_key, attachment.get());
    attachment->m_message_handler = g_signal_connect(view, "user-message-received",
        G_CALLBACK(&PageBridgeAttachment::document_message_received), attachment.get());

    attachment->install_page_scripts(description);
    register_schemes(webkit_web_view_get_context(view), bridge);
    attachments()[view] = attachment.get();
    evaluator.on_commit.push_back([raw = attachment.get()] { raw->release_held_requests(); });
    return attachment;
}

PageBridgeAttachment::~PageBridgeAttachment()
{
    *m_self = nullptr;
    attachments().erase(m_view);
    if (m_message_handler && g_signal_handler_is_connected(m_view, m_message_handler))
        g_signal_handler_disconnect(m_view, m_message_handler);
    if (m_content_manager)
        g_object_set_data(G_OBJECT(m_content_manager.get()), channel_taken_key, nullptr);
    release_held_requests();
}

void PageBridgeAttachment::install_page_scripts(AppDescription const& description)
{
    PageScriptValues values;
    values.invoke_key = m_bridge.invoke_key().text();
    values.os_name = page_os_name;
    values.window_label = m_label;
    values.webview_label = m_label;
    values.freeze_prototype = description.config.app.security.freezePrototype;
    values.channel_token = m_channel_token;
    // The zoom-hotkeys script is not part of the list: no window of this
    // system turns it on.
    for (auto const& script : make_page_scripts(values)) {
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

PageBridgeAttachment* PageBridgeAttachment::of(WebKitWebView* view)
{
    if (!view)
        return nullptr;
    auto found = attachments().find(view);
    return found == attachments().end() ? nullptr : found->second;
}

void PageBridgeAttachment::app_scheme_request(WebKitURISchemeRequest* request, gpointer)
{
    guard_callback([&] {
        auto* attachment = of(webkit_uri_scheme_request_get_web_view(request));
        if (!attachment) {
            finish_with_error(request, "the web view is gone");
            return;
        }
        attachment->serve_app_scheme(request);
    });
}

void PageBridgeAttachment::bridge_scheme_request(WebKitURISchemeRequest* request, gpointer context_bridge)
{
    guard_callback([&] {
        auto* attachment = of(webkit_uri_scheme_request_get_web_view(request));
        if (attachment) {
            attachment->serve_bridge_scheme(request);
            return;
        }
        // A request from a web view that is gone, or that never had the bridge,
        // still gets the bridge's answer, which never needs the body: there is
        // no call without a web view.
        auto* bridge = static_cast<Bridge*>(context_bridge);
        if (!bridge) {
            finish_with_error(request, "failed to acquire webview reference");
            return;
        }
        auto admission = bridge->admit_scheme_request(read_head(request), WebviewContext {});
        if (admission.step == SchemeAdmission::Step::Answer)
            finish_with(request, std::move(admission.response));
        else
            finish_with_error(request, "");
    });
}

void PageBridgeAttachment::serve_app_scheme(WebKitURISchemeRequest* request)
{
    auto read = read_request(request);
    if (read.is_error()) {
        finish_with_error(request, read.error().message().c_str());
        return;
    }
    finish_with(request, m_app_scheme.handle(read.value()));
}

void PageBridgeAttachment::serve_bridge_scheme(WebKitURISchemeRequest* request)
{
    // The body is read only for a call that holds the right key; anything
    // else is decided, and finished, from the headers alone.
    auto head = read_head(request);
    auto admission = m_bridge.admit_scheme_request(head, context());
    switch (admission.step) {
    case SchemeAdmission::Step::Answer:
        finish_with(request, std::move(admission.response));
        return;
    case SchemeAdmission::Step::Refuse:
        // Nothing is held: the request ends here as a failed load, which
        // carries no status, no header and no text to the page.
        finish_with_error(request, "");
        return;
    case SchemeAdmission::Step::ReadBody:
        break;
    }
    auto read = with_body(request, std::move(head));
    if (read.is_error()) {
        auto response = text_response(500, read.error().message());
        finish_bridge_response(response);
        finish_with(request, std::move(response));
        return;
    }
    auto held = std::make_shared<HeldRequest>(request, m_self, m_loop);
    m_bridge.handle_scheme_request(read.value(), context(),
        [held = std::move(held)](SchemeResponse response) { held->answer(std::move(response)); });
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
    // address it was loaded from and whether it is the top-level one. Only the
    // top-level document has the bridge, so a frame's message is dropped, and
    // the call is charged to the document that sent it, never to whatever the
    // web view shows when the message is read.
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
    // every text; anything else reached the sender some other way.
    if (!top_level || !text.starts_with(m_channel_token) || std::string_view {address}.empty())
        return;
    text.remove_prefix(m_channel_token.size());
    // The answer goes back as the reply, which the extension runs in the
    // document that asked, or drops once that document is gone.
    auto reply
        = std::make_shared<GObjectPtr<WebKitUserMessage>>(GObjectPtr<WebKitUserMessage>::retain(message));
    auto evaluate = [owner = std::weak_ptr(m_self), &loop = m_loop, reply](std::string script) {
        on_main_thread(loop, [owner, reply, script = std::move(script)] {
            if (auto self = owner.lock(); !self || !*self)
                return;
            webkit_user_message_send_reply(reply->get(),
                webkit_user_message_new(document_messages::posted, g_variant_new_string(script.c_str())));
        });
    };
    m_bridge.handle_script_message(text, address, context(), std::move(evaluate));
}

void PageBridgeAttachment::hold_unanswered(GObjectPtr<WebKitURISchemeRequest> request)
{
    if (request)
        m_held.push_back(std::move(request));
}

void PageBridgeAttachment::release_held_requests()
{
    // The documents that sent them are gone; finishing them now cannot reach
    // any page, and frees what they hold.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto& request : held)
        finish_with_error(request.get(), "the page that sent the request is gone");
}

} // namespace kelvary
