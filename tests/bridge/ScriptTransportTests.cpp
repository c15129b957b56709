/*
 * Checks parse_script_message, console_error_script and script_for_answer. A message is JSON
 * object text with cmd, callback, error, payload and the invoke key member, plus optional options
 * holding headers and customProtocolIpcBlocked. A malformed message yields the reader's error
 * text, and the tests compare only its start. A parsed call carries the page URL passed in beside
 * the text. Answers become a runCallback call on the internals object, aimed at the callback id on
 * success and the error id on failure. Long object or array data is wrapped in JSON.parse of a
 * single-quoted string.
 */
#include "bridge/ScriptTransport.h"

#include <gtest/gtest.h>

#include "description/ToolkitNames.h"

namespace kelvary {
namespace {

using Json = nlohmann::json;

std::string const key_member {names::invoke_key_member};

// The base message that with and without each change in exactly one member before serialising it.
Json valid_message()
{
    return {{"cmd", "plugin:webview|print"}, {"callback", 7}, {"error", 8}, {"payload", {{"a", 1}}},
        {key_member, "abcdefghij0123456789"}};
}

// error is matched as a prefix only, so the reader's message may carry more text after it.
struct MessageCase {
    std::string name;
    std::string text;
    std::string error;
};

class MalformedMessage : public testing::TestWithParam<MessageCase> { };

TEST_P(MalformedMessage, FailsWithTheReadersError)
{
    auto call = parse_script_message(GetParam().text, "https://chat.kelvary.com/");
    ASSERT_TRUE(call.is_error());
    EXPECT_EQ(call.error().message().substr(0, GetParam().error.size()), GetParam().error);
}

MessageCase with(std::string name, std::string const& member, Json value, std::string error)
{
    auto message = valid_message();
    message[member] = std::move(value);
    return {std::move(name), message.dump(), std::move(error)};
}

MessageCase without(std::string name, std::string const& member)
{
    auto message = valid_message();
    message.erase(member);
    // The expected text is built from the member name, so each missing field reports itself.
    return {std::move(name), message.dump(), "missing field `" + member + "`"};
}

// 1e999 overflows a double and gets the library's out_of_range error, while 5000 nested arrays
// stop at the 128-level limit. Ids must be unsigned integers that fit 32 bits, so negative,
// 4294967296, fractional, string and null values fail. Header names may not be empty or contain a
// space, and values may not contain a line break.
INSTANTIATE_TEST_SUITE_P(Messages, MalformedMessage,
    testing::Values(MessageCase {"NotJson", "cmd=x", "[json.exception.parse_error.101]"},
        MessageCase {"Empty", "", "[json.exception.parse_error.101]"},
        MessageCase {"InvalidUtf8", "{\"cmd\":\"\xFF\"}", "[json.exception.parse_error.101]"},
        MessageCase {"HugeNumber", "{\"callback\":1e999}", "[json.exception.out_of_range.406]"},
        MessageCase {"Deep", std::string(5000, '[') + std::string(5000, ']'), "JSON nested deeper than 128"},
        MessageCase {"NotAnObject", "[1]", "invalid type"}, without("NoCommand", "cmd"),
        without("NoCallback", "callback"), without("NoError", "error"), without("NoPayload", "payload"),
        without("NoKey", key_member), with("CommandNumber", "cmd", 5, "invalid type for field `cmd`"),
        with("CallbackNegative", "callback", -1, "invalid type for field `callback`"),
        with("CallbackTooLarge", "callback", 4294967296u, "invalid type for field `callback`"),
        with("CallbackFraction", "callback", 1.5, "invalid type for field `callback`"),
        with("CallbackText", "callback", "1", "invalid type for field `callback`"),
        with("ErrorNull", "error", nullptr, "invalid type for field `error`"),
        with("KeyNumber", key_member, 1, "invalid type for field `" + key_member + "`"),
        with("OptionsNumber", "options", 5, "invalid type for field `options`"),
        with("HeadersArray", "options", {{"headers", Json::array()}}, "invalid type for field `headers`"),
        with("HeaderValueNumber", "options", {{"headers", {{"a", 1}}}}, "invalid type for field `headers`"),
        with("HeaderNameSpace", "options", {{"headers", {{"bad name", "x"}}}},
            "invalid header `bad name` `x`"),
        with("HeaderNameEmpty", "options", {{"headers", {{"", "x"}}}}, "invalid header `` `x`"),
        with("HeaderValueBreak", "options", {{"headers", {{"a", "x\ny"}}}}, "invalid header `a` `x\ny`"),
        with("BlockedText", "options", {{"customProtocolIpcBlocked", "yes"}},
            "invalid type for field `customProtocolIpcBlocked`")),
    [](auto const& info) { return info.param.name; });

TEST(ScriptMessage, ReadsEveryPartOfAWellFormedMessage)
{
    auto message = valid_message();
    // Unknown members such as ignored are skipped, and the headers come back ordered by name,
    // Accept before X-One.
    message["options"]
        = {{"headers", {{"X-One", "1"}, {"Accept", "text/plain"}}}, {"customProtocolIpcBlocked", true}};
    message["ignored"] = "anything";
    auto call = parse_script_message(message.dump(), "casement://localhost/index.html");
    ASSERT_FALSE(call.is_error()) << call.error().message();
    EXPECT_EQ(call.value().command, "plugin:webview|print");
    EXPECT_EQ(call.value().callback, 7u);
    EXPECT_EQ(call.value().error, 8u);
    EXPECT_EQ(call.value().invoke_key, "abcdefghij0123456789");
    EXPECT_EQ(call.value().page_url, "casement://localhost/index.html");
    EXPECT_EQ(std::get<Json>(call.value().body), Json({{"a", 1}}));
    EXPECT_EQ(call.value().headers, (HeaderList {{"Accept", "text/plain"}, {"X-One", "1"}}));
}

// Null options give no headers, a null payload is accepted as the body, and an empty page URL is
// not checked.
TEST(ScriptMessage, TakesNullOptionsAndAnyPayload)
{
    auto message = valid_message();
    message["options"] = nullptr;
    message["payload"] = nullptr;
    message["callback"] = 4294967295u;
    auto call = parse_script_message(message.dump(), "");
    ASSERT_FALSE(call.is_error()) << call.error().message();
    EXPECT_TRUE(std::get<Json>(call.value().body).is_null());
    EXPECT_EQ(call.value().callback, 4294967295u);
    EXPECT_TRUE(call.value().headers.empty());
}

TEST(ScriptMessage, ReportsFailuresOnTheConsoleAsAJsonString)
{
    // The message is written as a JSON string literal, so quotes and newlines are escaped and an
    // invalid byte is replaced.
    EXPECT_EQ(console_error_script("bad \"x\"\n"), "console.error(\"bad \\\"x\\\"\\n\")");
    EXPECT_EQ(console_error_script("\xFF"), "console.error(\"\xEF\xBF\xBD\")");
}

// Builds the expected text window.<internals object>.runCallback(id, data) for the assertions
// below.
std::string run_callback(std::uint32_t id, std::string const& data)
{
    return "window." + std::string {names::internals_object} + ".runCallback(" + std::to_string(id) + ", "
        + data + ")";
}

TEST(AnswerScript, RunsTheCallbackForTheAnswer)
{
    EXPECT_EQ(script_for_answer(JsonAnswer {"{\"a\":1}"}, 7, 8), run_callback(7, "{\"a\":1}"));
    // Bytes are sent as a JSON array of numbers, and no bytes give [].
    EXPECT_EQ(script_for_answer(BytesAnswer {{0, 1, 255}}, 7, 8), run_callback(7, "[0,1,255]"));
    EXPECT_EQ(script_for_answer(BytesAnswer {}, 7, 8), run_callback(7, "[]"));
    // A failure goes to the error id 8 instead of callback 7, with its value quoted as a JSON
    // string.
    EXPECT_EQ(script_for_answer(FailureAnswer {"Command x not found"}, 7, 8),
        run_callback(8, "\"Command x not found\""));
}

TEST(AnswerScript, WrapsLongObjectsAndArraysInJsonParse)
{
    // The brackets and the two quotes take four characters, so size 10240 holds 10236 x characters
    // and the whole text is exactly size long.
    auto array_of_size = [](std::size_t size) { return "[\"" + std::string(size - 4, 'x') + "\"]"; };
    // Data exactly at inline_callback_data_limit, 10240 characters by the assertion, stays inline,
    // and one character more triggers wrapping.
    auto exact = array_of_size(inline_callback_data_limit);
    ASSERT_EQ(exact.size(), 10240u);
    EXPECT_EQ(script_for_answer(JsonAnswer {exact}, 1, 2), run_callback(1, exact));

    auto longer = array_of_size(inline_callback_data_limit + 1);
    EXPECT_EQ(script_for_answer(JsonAnswer {longer}, 1, 2), run_callback(1, "JSON.parse('" + longer + "')"));

    // Inside the single-quoted wrapper each apostrophe and each backslash gets a backslash before
    // it, so it's becomes it\'s and the two backslashes in the JSON text become four.
    std::string quoted = "{\"it's\":\"a\\\\b\",\"pad\":\"" + std::string(10240, 'x') + "\"}";
    std::string escaped = "{\"it\\'s\":\"a\\\\\\\\b\",\"pad\":\"" + std::string(10240, 'x') + "\"}";
    EXPECT_EQ(script_for_answer(JsonAnswer {quoted}, 1, 2), run_callback(1, "JSON.parse('" + escaped + "')"));

    // A long top-level string is not wrapped; only objects and arrays are.
    std::string long_string = "\"" + std::string(20000, 'y') + "\"";
    EXPECT_EQ(script_for_answer(JsonAnswer {long_string}, 1, 2), run_callback(1, long_string));

    // A failure value can be any JSON. This long array is wrapped and sent to error id 2.
    auto failure = script_for_answer(FailureAnswer {Json::array({std::string(20000, 'z')})}, 1, 2);
    EXPECT_NE(failure.find(".runCallback(2, JSON.parse('[\"zzz"), std::string::npos) << failure.substr(0, 80);

    // 6000 bytes render as repeated 9, entries far beyond the limit, so the byte array is wrapped
    // as well.
    auto bytes = script_for_answer(BytesAnswer {std::vector<std::uint8_t>(6000, 9)}, 1, 2);
    EXPECT_NE(bytes.find(".runCallback(1, JSON.parse('[9,9,"), std::string::npos);
}

} // namespace
} // namespace kelvary
