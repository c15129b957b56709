/*
 * Turns a WebKitGTK custom-scheme request into the portable request and turns the portable answer
 * back into a WebKitGTK response. The constructor copies address, method and headers into
 * m_request at once. read_body fills the body on demand, up to a limit. finish or
 * finish_with_error then answers the native request, which m_native keeps a reference to.
 */
#include "GtkSchemeRequest.h"

#include <array>
#include <string>

#include <libsoup/soup.h>

#include "CallbackGuard.h"

namespace kelvary {

namespace {

void add_header(char const* name, char const* value, gpointer list)
{
    // Runs inside libsoup's header iteration, so an exception is caught here rather than unwinding
    // through C code.
    guard_callback([&] { static_cast<HeaderList*>(list)->emplace_back(name, value); });
}

} // namespace

GtkSchemeRequest::GtkSchemeRequest(WebKitURISchemeRequest* request)
    : m_native(GObjectPtr<WebKitURISchemeRequest>::retain(request))
{
    if (auto const* uri = webkit_uri_scheme_request_get_uri(request))
        m_request.url = uri;
    if (auto const* method = webkit_uri_scheme_request_get_http_method(request))
        m_request.method = method;
    else
        m_request.method = "GET";
    if (auto* headers = webkit_uri_scheme_request_get_http_headers(request))
        soup_message_headers_foreach(headers, &add_header, &m_request.headers);
}

ErrorOr<void> GtkSchemeRequest::read_body(std::size_t limit)
{
    auto stream = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(m_native.get()));
    // With no body stream, the body is left as it was and the call succeeds.
    if (!stream)
        return {};
    auto& body = m_request.body;
    body.clear();
    std::array<std::uint8_t, 16384> buffer {};
    for (;;) {
        GError* error = nullptr;
        auto const count = g_input_stream_read(stream.get(), buffer.data(), buffer.size(), nullptr, &error);
        if (count < 0) {
            std::string text = "the request body could not be read: ";
            text += error ? error->message : "unknown error";
            g_clear_error(&error);
            return Error(text);
        }
        if (count == 0)
            return {};
        // Checked before appending, so the body never grows past the limit. With a limit of 20000,
        // the second 16384-byte chunk would make 32768, so the call fails and body keeps only the
        // first chunk.
        if (body.size() + static_cast<std::size_t>(count) > limit)
            return Error("the request body is larger than " + std::to_string(limit) + " bytes");
        body.insert(body.end(), buffer.begin(), buffer.begin() + count);
    }
}

void GtkSchemeRequest::finish(SchemeResponse response)
{
    // The stream takes the body over rather than a copy of it.
    auto const size = response.body.size();
    auto* body = new std::vector<std::uint8_t>(std::move(response.body));
    auto* bytes = g_bytes_new_with_free_func(
        body->data(), size, [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
        body);
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    // The stream holds its own reference to the bytes, so the vector is freed only when the stream
    // releases them.
    g_bytes_unref(bytes);
    auto answer = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto const& [name, value] : response.headers) {
        // Content-Type, in any letter case, also sets the response's content type and is still
        // passed on with the other headers.
        if (equals_ignoring_ascii_case(name, "Content-Type"))
            webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
    webkit_uri_scheme_request_finish_with_response(m_native.get(), answer.get());
}

void GtkSchemeRequest::finish_with_error(std::string_view text)
{
    std::string message {text};
    // Every failure reaches WebKit under the cancelled code, with the given text as its message.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, message.c_str());
    webkit_uri_scheme_request_finish_error(m_native.get(), error);
    g_error_free(error);
}

} // namespace kelvary
