/*
 * Reads a page call from a posted JSON message and builds the script that delivers its answer.
 * parse_script_message checks cmd, callback, error, payload, key and options in that order, and it
 * stops at the first fault with a text naming the field. script_for_answer picks the success or
 * error callback, writes the data as JSON text and passes it to the page's runCallback.
 */
#include "bridge/ScriptTransport.h"

#include "bridge/HeaderText.h"
#include "bridge/JsonReader.h"
#include "bridge/JsonText.h"
#include "description/ToolkitNames.h"
#include "description/Try.h"

namespace kelvary {

namespace {

using Json = nlohmann::json;

Error missing_member(std::string_view name)
{
    return Error {"missing field `" + std::string {name} + "`"};
}

Error wrong_type(std::string_view name, std::string_view expected)
{
    return Error {"invalid type for field `" + std::string {name} + "`: expected " + std::string {expected}};
}

ErrorOr<std::string> text_member(Json const& message, std::string_view name)
{
    auto found = message.find(name);
    if (found == message.end())
        return missing_member(name);
    if (!found->is_string())
        return wrong_type(name, "a string");
    return found->get<std::string>();
}

ErrorOr<std::uint32_t> number_member(Json const& message, std::string_view name)
{
    auto found = message.find(name);
    if (found == message.end())
        return missing_member(name);
    // Only a non-negative integer counts, because the parser stores those as unsigned. So -1, 1.5
    // and "7" all fail here, as does 4294967296.
    if (!found->is_number_unsigned() || found->get<std::uint64_t>() > UINT32_MAX)
        return wrong_type(name, "an unsigned 32-bit integer");
    return static_cast<std::uint32_t>(found->get<std::uint64_t>());
}

// "options": absent or null, or an object whose "headers" member (if any) is
// an object of valid header names and values and whose
// "customProtocolIpcBlocked" member (if any) is a boolean. The flag changes
// nothing here; it only has to be well formed.
ErrorOr<HeaderList> headers_from_options(Json const& message)
{
    HeaderList headers;
    auto options = message.find("options");
    if (options == message.end() || options->is_null())
        return headers;
    if (!options->is_object())
        return wrong_type("options", "an object or null");
    // The flag is checked before the headers, so a bad flag is reported even when the headers are
    // also bad.
    if (auto blocked = options->find("customProtocolIpcBlocked");
        blocked != options->end() && !blocked->is_boolean())
        return wrong_type("customProtocolIpcBlocked", "a boolean");
    auto header_object = options->find("headers");
    if (header_object == options->end())
        return headers;
    if (!header_object->is_object())
        return wrong_type("headers", "an object");
    // Members come out in the JSON library's key order, and an object holds each exact key only
    // once.
    for (auto const& [name, value] : header_object->items()) {
        if (!value.is_string())
            return wrong_type("headers", "an object of strings");
        auto const& text = value.get_ref<std::string const&>();
        if (!is_header_name(name) || !is_header_value(text))
            return Error {"invalid header `" + name + "` `" + text + "`"};
        headers.emplace_back(name, text);
    }
    return headers;
}

// Writes a JSON text as the argument of a script call, wrapping long objects
// and arrays in JSON.parse.
std::string callback_argument(std::string_view text)
{
    // The size test comes first, so an empty text never reaches front(). Short texts and scalars
    // such as strings are written as they stand.
    if (text.size() <= inline_callback_data_limit || (text.front() != '{' && text.front() != '['))
        return std::string {text};
    return json_parse_call(text);
}

std::string bytes_as_json_array(std::vector<std::uint8_t> const& bytes)
{
    std::string text = "[";
    // Four characters per byte covers up to three digits and a comma, so the bytes 1 and 255
    // become "[1,255]".
    text.reserve(bytes.size() * 4 + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(bytes[i]);
    }
    text += ']';
    return text;
}

} // namespace

ErrorOr<InvokeRequest> parse_script_message(std::string_view text, std::string_view frame_url)
{
    auto parsed = TRY(read_json(text));
    auto const& message = parsed;
    if (!message.is_object())
        return Error {"invalid type: expected a call message object"};

    InvokeRequest call;
    call.command = TRY(text_member(message, "cmd"));
    call.callback = TRY(number_member(message, "callback"));
    call.error = TRY(number_member(message, "error"));
    auto payload = message.find("payload");
    // The payload must be present, but it may be any JSON value, null included.
    if (payload == message.end())
        return missing_member("payload");
    call.invoke_key = TRY(text_member(message, names::invoke_key_member));
    call.headers = TRY(headers_from_options(message));
    call.body = *payload;
    call.page_url = frame_url;
    return call;
}

std::string console_error_script(std::string_view error_text)
{
    // json_text quotes and escapes the text, so quotes and line breaks in it stay inside the
    // string argument.
    return "console.error(" + json_text(Json(std::string {error_text})) + ")";
}

std::string script_for_answer(Answer const& answer, std::uint32_t callback, std::uint32_t error)
{
    std::uint32_t target = callback;
    std::string data;
    if (auto const* json = std::get_if<JsonAnswer>(&answer)) {
        data = json->text;
    } else if (auto const* bytes = std::get_if<BytesAnswer>(&answer)) {
        data = bytes_as_json_array(bytes->bytes);
    } else {
        // A failure goes to the error callback id instead of the success one.
        target = error;
        data = json_text(std::get<FailureAnswer>(answer).value);
    }
    std::string script = "window.";
    script += names::internals_object;
    script += ".runCallback(";
    script += std::to_string(target);
    script += ", ";
    // For callback 7 and the bytes 1 and 2, this reads window.<internals>.runCallback(7, [1,2]).
    script += callback_argument(data);
    script += ")";
    return script;
}

} // namespace kelvary
