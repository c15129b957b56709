/*
 * Checks parse_bridge_request, command_from_bridge_url and response_for_answer. Each failure test
 * starts from valid_request, a well-formed POST with a JSON body, the invoke key, an Origin and
 * numeric callback and error ids. It then changes one header or the body and expects one exact
 * error text. A successful parse yields the percent-decoded command, both ids, the key, the Origin
 * as page_url, the headers as sent, and a body that is JSON or raw bytes depending on
 * Content-Type. Responses use status 200 for success and failure alike and signal the outcome in a
 * separate header.
 */
#include "bridge/SchemeTransport.h"

#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "description/ToolkitNames.h"

namespace kelvary {
namespace {

using namespace testing_support;

// Copied into std::string so the names can be concatenated into the expected error texts below.
std::string const callback_header {names::callback_header};
std::string const error_header {names::error_header};
std::string const key_header {names::invoke_key_header};

// The path is percent-encoded, and its decoded form is the command checked in
// ReadsEveryPartOfAWellFormedCall.
SchemeRequest valid_request()
{
    return {"ipc://localhost/plugin%3Awebview%7Cprint", "POST",
        {{"Content-Type", "application/json"}, {key_header, "abcdefghij0123456789"},
            {"Origin", "https://chat.kelvary.com"}, {callback_header, "1"}, {error_header, "2"}},
        to_bytes("{\"a\":1}")};
}

// Removes every header with that name, ignoring ASCII case, then appends the new value if one is
// given. Passing nullopt therefore deletes the header. Case-insensitive removal stops the old
// value surviving under a different spelling.
void set_header(SchemeRequest& request, std::string const& name, std::optional<std::string> value)
{
    std::erase_if(
        request.headers, [&](auto const& header) { return equals_ignoring_ascii_case(header.first, name); });
    if (value)
        request.headers.emplace_back(name, *value);
}

// name becomes the gtest case name through the generator lambda, change edits a copy of the valid
// request, and text is the full message expected.
struct FailureCase {
    std::string name;
    std::function<void(SchemeRequest&)> change;
    std::string text;
};

class MalformedBridgeRequest : public testing::TestWithParam<FailureCase> { };

TEST_P(MalformedBridgeRequest, FailsWithItsText)
{
    auto request = valid_request();
    GetParam().change(request);
    auto call = parse_bridge_request(request);
    ASSERT_TRUE(call.is_error());
    EXPECT_EQ(call.error().message(), GetParam().text);
}

// The lambda captures header and value by copy because the FailureCase outlives this call.
auto header_case(std::string name, std::string header, std::optional<std::string> value, std::string text)
{
    return FailureCase {std::move(name), [=](SchemeRequest& request) { set_header(request, header, value); },
        std::move(text)};
}

// A media type with parameters is refused as not implemented, while one without a slash or
// containing a space is unknown. Control or non-ASCII bytes in a header value are rejected as not
// a string. Numeric headers reject letters, empty text, a minus sign, a hex prefix and 4294967296,
// which is one past the largest 32-bit value.
INSTANTIATE_TEST_SUITE_P(Texts, MalformedBridgeRequest,
    testing::Values(
        header_case("TextHtml", "Content-Type", "text/html", "content type text/html is not implemented"),
        header_case("JsonWithParameters", "Content-Type", "application/json; charset=utf-8",
            "content type application/json; charset=utf-8 is not implemented"),
        header_case("NoMediaType", "Content-Type", "json", "unknown content type"),
        header_case("MediaTypeWithSpace", "Content-Type", "text /html", "unknown content type"),
        header_case("NoKey", key_header, std::nullopt, "missing " + key_header + " header"),
        header_case("KeyNotText", key_header, "k\x01", key_header + " header value must be a string"),
        header_case("NoOrigin", "Origin", std::nullopt, "missing Origin header"),
        header_case("OriginNotText", "Origin", "https://a\xC3\xA9", "Origin header value must be a string"),
        header_case("OriginNull", "Origin", "null", "Origin header is not a valid URL"),
        header_case("OriginRelative", "Origin", "/index.html", "Origin header is not a valid URL"),
        header_case("NoCallback", callback_header, std::nullopt, "missing " + callback_header + " header"),
        header_case(
            "CallbackNotText", callback_header, "1\x7F", callback_header + " header value must be a string"),
        header_case("CallbackLetters", callback_header, "12a",
            callback_header + " header value must be a numeric string"),
        header_case(
            "CallbackEmpty", callback_header, "", callback_header + " header value must be a numeric string"),
        header_case("CallbackNegative", callback_header, "-1",
            callback_header + " header value must be a numeric string"),
        header_case("CallbackTooLarge", callback_header, "4294967296",
            callback_header + " header value must be a numeric string"),
        header_case("NoError", error_header, std::nullopt, "missing " + error_header + " header"),
        header_case("ErrorNotText", error_header, "\n", error_header + " header value must be a string"),
        header_case(
            "ErrorLetters", error_header, "0x1", error_header + " header value must be a numeric string"),
        FailureCase {"FirstFaultWins",
            [](SchemeRequest& request) {
                // Both headers are removed, yet the expected text names only the key, so the key
                // is checked before the Origin.
                set_header(request, "Origin", std::nullopt);
                set_header(request, key_header, std::nullopt);
            },
            "missing " + key_header + " header"},
        FailureCase {"NestingTooDeep",
            [](SchemeRequest& request) { request.body = to_bytes(std::string(100000, '[')); },
            "JSON nested deeper than 128 levels at byte 129"}),
    [](auto const& info) { return info.param.name; });

// A truncated body passes the JSON library's own parse error through. Only its prefix is compared
// because the rest carries position details.
TEST(BridgeRequest, ReportsTheJsonReadersError)
{
    auto request = valid_request();
    request.body = to_bytes("{\"a\":");
    auto call = parse_bridge_request(request);
    ASSERT_TRUE(call.is_error());
    EXPECT_TRUE(call.error().message().starts_with("[json.exception.parse_error.101]"))
        << call.error().message();
}

TEST(BridgeRequest, ReadsEveryPartOfAWellFormedCall)
{
    auto call = parse_bridge_request(valid_request());
    ASSERT_FALSE(call.is_error()) << call.error().message();
    auto const& request = call.value();
    EXPECT_EQ(request.command, "plugin:webview|print");
    EXPECT_EQ(request.callback, 1u);
    EXPECT_EQ(request.error, 2u);
    EXPECT_EQ(request.invoke_key, "abcdefghij0123456789");
    EXPECT_EQ(request.page_url, "https://chat.kelvary.com");
    EXPECT_EQ(std::get<nlohmann::json>(request.body), nlohmann::json({{"a", 1}}));
    // Headers come back in the same order and spelling as sent, the bridge's own headers included.
    EXPECT_EQ(request.headers, valid_request().headers);
}

TEST(BridgeRequest, TakesTheBodyByItsContentType)
{
    struct Case {
        std::optional<std::string> content_type;
        std::string body;
        InvokeBody expected;
    };
    // With no Content-Type, with octet-stream in any case, or with an unrecognised text type, the
    // body stays raw bytes. application/json in any case is parsed. An empty JSON body becomes an
    // empty object rather than a parse error.
    for (auto const& [content_type, body, expected] : std::vector<Case> {
             {std::nullopt, "{}", to_bytes("{}")},
             {"application/octet-stream", "\x01\x02", to_bytes("\x01\x02")},
             {"Application/Octet-Stream", "", to_bytes("")},
             {"text/\xC3\xA9", "[1]", to_bytes("[1]")},
             {"application/json", "", nlohmann::json::object()},
             {"APPLICATION/JSON", "[1, \"x\"]", nlohmann::json::array({1, "x"})},
         }) {
        auto request = valid_request();
        set_header(request, "Content-Type", content_type);
        request.body = to_bytes(body);
        auto call = parse_bridge_request(request);
        ASSERT_FALSE(call.is_error()) << call.error().message();
        EXPECT_EQ(call.value().body, expected) << content_type.value_or("<none>");
    }
}

// A leading plus sign is accepted although a minus sign is not. 4294967295 is the largest value a
// 32-bit id holds.
TEST(BridgeRequest, AcceptsNumbersWithAPlusSign)
{
    auto request = valid_request();
    set_header(request, callback_header, "+4294967295");
    auto call = parse_bridge_request(request);
    ASSERT_FALSE(call.is_error());
    EXPECT_EQ(call.value().callback, 4294967295u);
}

TEST(BridgeRequest, DecodesTheCommandFromThePath)
{
    struct Case {
        std::string url;
        std::string command;
    };
    // The command is the percent-decoded path after the first slash, with query and fragment
    // dropped and any host allowed. A truncated escape such as %2 stays literal, inner slashes are
    // kept, and undecodable bytes are replaced rather than kept. An empty path, a missing path or
    // an empty URL yields an empty command.
    for (auto const& [url, command] : std::vector<Case> {
             {"ipc://localhost/plugin%3Awindow%7Cshow", "plugin:window|show"},
             {"ipc://any.host/inner_size?x=1#y", "inner_size"},
             {"ipc://localhost/", ""},
             {"ipc://localhost", ""},
             {"ipc://localhost/%20%20", "  "},
             {"ipc://localhost/a%2", "a%2"},
             {"ipc://localhost/%FF%C3", "\xEF\xBF\xBD\xEF\xBF\xBD"},
             {"ipc://localhost/a/b", "a/b"},
             {"", ""},
         })
        EXPECT_EQ(command_from_bridge_url(url), command) << url;
}

// JSON answers are sent unchanged, bytes go out as octet-stream, and a failure's value is
// serialised as a JSON string. Only the response status header tells ok from error.
TEST(BridgeResponse, CarriesTheAnswerAndItsStatus)
{
    auto json = response_for_answer(JsonAnswer {"[1]"});
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(text_of(json.body), "[1]");
    EXPECT_EQ(header_of(json, "Content-Type"), "application/json");
    EXPECT_EQ(header_of(json, std::string {names::response_status_header}), "ok");

    auto bytes = response_for_answer(BytesAnswer {{0, 255}});
    EXPECT_EQ(bytes.body, (std::vector<std::uint8_t> {0, 255}));
    EXPECT_EQ(header_of(bytes, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(header_of(bytes, std::string {names::response_status_header}), "ok");

    auto failure = response_for_answer(FailureAnswer {"Command x not found"});
    EXPECT_EQ(failure.status, 200);
    EXPECT_EQ(text_of(failure.body), "\"Command x not found\"");
    EXPECT_EQ(header_of(failure, "Content-Type"), "application/json");
    EXPECT_EQ(header_of(failure, std::string {names::response_status_header}), "error");
}

} // namespace
} // namespace kelvary
