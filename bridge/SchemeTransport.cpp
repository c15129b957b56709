/*
 * Turns a bridge-scheme POST into an InvokeRequest, and an Answer back into a response.
 * read_bridge_head checks the URL and headers in a fixed order and stops at the first fault.
 * parse_bridge_head stops there, while parse_bridge_request goes on to read the body as bytes or
 * JSON according to the content type. An answer maps to a 200 response whose status header tells
 * success from failure, and finish_bridge_response adds the cross-origin headers.
 */
#include "bridge/SchemeTransport.h"

#include "bridge/HeaderText.h"
#include "bridge/JsonReader.h"
#include "bridge/JsonText.h"
#include "bridge/TextDecoding.h"
#include "bridge/Url.h"
#include "description/ToolkitNames.h"
#include "description/Try.h"
#include "description/Utf8.h"

namespace kelvary {

namespace {

ErrorOr<std::string> required_text_header(HeaderList const& headers, std::string_view name)
{
    auto value = find_header(headers, name);
    if (!value)
        return Error {"missing " + std::string {name} + " header"};
    if (!is_visible_ascii(*value))
        return Error {std::string {name} + " header value must be a string"};
    return std::string {*value};
}

ErrorOr<std::uint32_t> required_number_header(HeaderList const& headers, std::string_view name)
{
    auto text = TRY(required_text_header(headers, name));
    auto number = parse_decimal_u32(text);
    if (!number)
        return Error {std::string {name} + " header value must be a numeric string"};
    return *number;
}

} // namespace

std::string command_from_bridge_url(std::string_view url)
{
    std::string_view path;
    if (auto authority = url.find("://"); authority != std::string_view::npos) {
        auto rest = url.substr(authority + 3);
        auto path_start = rest.find_first_of("/?#");
        if (path_start != std::string_view::npos && rest[path_start] == '/')
            path = rest.substr(path_start);
    } else if (auto colon = url.find(':'); colon != std::string_view::npos) {
        path = url.substr(colon + 1);
    }
    path = path.substr(0, path.find_first_of("?#"));
    if (!path.empty())
        path.remove_prefix(1);
    return to_valid_utf8(percent_decode(path));
}

namespace {

enum class BodyKind { Bytes, Json };

// The head of a call and how its body is to be read.
struct BridgeHead {
    InvokeRequest call;
    BodyKind body_kind {BodyKind::Bytes};
};

ErrorOr<BridgeHead> read_bridge_head(SchemeRequest const& request)
{
    BridgeHead head;
    auto& call = head.call;
    call.command = command_from_bridge_url(request.url);

    std::string content_type = "application/octet-stream";
    // A Content-Type that is not visible ASCII is ignored, and the body is then read as bytes. A
    // visible one must parse as a media type.
    if (auto value = find_header(request.headers, "Content-Type"); value && is_visible_ascii(*value)) {
        if (!is_media_type(*value))
            return Error {"unknown content type"};
        content_type = *value;
    }

    // The checks run in the order key, Origin, callback, error, so a request with several faults
    // reports the first one in that order.
    call.invoke_key = TRY(required_text_header(request.headers, names::invoke_key_header));

    auto origin = TRY(required_text_header(request.headers, "Origin"));
    if (Url::parse(origin).is_error())
        return Error {"Origin header is not a valid URL"};
    call.page_url = std::move(origin);

    call.callback = TRY(required_number_header(request.headers, names::callback_header));
    call.error = TRY(required_number_header(request.headers, names::error_header));

    // The match is on the whole text. "application/json; charset=utf-8" passes is_media_type above
    // but ends up here as not implemented.
    if (equals_ignoring_ascii_case(content_type, "application/octet-stream"))
        head.body_kind = BodyKind::Bytes;
    else if (equals_ignoring_ascii_case(content_type, "application/json"))
        head.body_kind = BodyKind::Json;
    else
        return Error {"content type " + content_type + " is not implemented"};

    call.headers = request.headers;
    return head;
}

} // namespace

std::string body_too_large_text()
{
    return "the request body is larger than " + std::to_string(largest_call_body) + " bytes";
}

ErrorOr<InvokeRequest> parse_bridge_head(SchemeRequest const& request)
{
    return TRY(read_bridge_head(request)).call;
}

ErrorOr<InvokeRequest> parse_bridge_request(SchemeRequest const& request)
{
    auto head = TRY(read_bridge_head(request));
    auto& call = head.call;
    if (head.body_kind == BodyKind::Bytes) {
        call.body = request.body;
    } else if (request.body.empty()) {
        call.body = nlohmann::json::object();
    } else {
        call.body = TRY(read_json(
            std::string_view {reinterpret_cast<char const*>(request.body.data()), request.body.size()}));
    }
    return std::move(call);
}

SchemeResponse text_response(int status, std::string_view text)
{
    SchemeResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "text/plain");
    response.body = to_bytes(text);
    return response;
}

SchemeResponse response_for_answer(Answer const& answer)
{
    SchemeResponse response;
    std::string_view status = "ok";
    std::string_view content_type = "application/json";
    if (auto const* json = std::get_if<JsonAnswer>(&answer)) {
        response.body = to_bytes(json->text);
    } else if (auto const* bytes = std::get_if<BytesAnswer>(&answer)) {
        response.body = bytes->bytes;
        content_type = "application/octet-stream";
    } else {
        // A failure value is written with json_text, so invalid UTF-8 in it is replaced. The
        // status header says "error" while the HTTP status stays 200.
        response.body = to_bytes(json_text(std::get<FailureAnswer>(answer).value));
        status = "error";
    }
    response.headers.emplace_back("Content-Type", std::string {content_type});
    response.headers.emplace_back(std::string {names::response_status_header}, std::string {status});
    return response;
}

void finish_bridge_response(SchemeResponse& response)
{
    response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    // Without this header a page on another origin could not read the response-status header,
    // since browsers expose only a few response headers by default.
    response.headers.emplace_back(
        "Access-Control-Expose-Headers", std::string {names::response_status_header});
}

} // namespace kelvary
