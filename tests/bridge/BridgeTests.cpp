/*
 * Tests the bridge between pages and native commands over both transports. One is requests on the
 * ipc scheme, with the call key and the callback and error ids in headers. The other is JSON
 * script messages, answered with a script that runs a callback. The fixture builds an authority
 * from a permission table, a bridge with a fixed 20-character key, and a main web view, and
 * collects every response or script the bridge emits. Cases cover refusals and unknown commands,
 * the one-shot channel data store, the header-only admission step, preflight and wrong methods,
 * malformed headers, a vanished web view, wrong keys, and a granted family command answered from
 * another thread.
 */
#include "bridge/Bridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"
#include "bridge/SchemeTransport.h"
#include "description/ToolkitNames.h"

namespace kelvary {
namespace {

using namespace testing_support;
using Json = nlohmann::json;

std::string const key_text = "abcdefghij0123456789";
std::string const fetch_command {names::channel_fetch_command};
std::string const status_header {names::response_status_header};

// Percent-encodes the way JavaScript's encodeURIComponent does: letters, digits and -_.!~*'() stay
// as they are, and every other byte becomes %XX in upper-case hex. For example, "a|b" becomes
// "a%7Cb".
std::string encode_component(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*'
            || c == '\'' || c == '(' || c == ')') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

SchemeRequest call_request(std::string_view command, std::string origin, std::string key = key_text)
{
    // The command goes in the path, and the key, origin and ids go in headers. Callback id 11 is
    // at index 3, which the malformed-request test overwrites.
    return {"ipc://localhost/" + encode_component(command), "POST",
        {{"Content-Type", "application/json"}, {std::string {names::invoke_key_header}, std::move(key)},
            {"Origin", std::move(origin)}, {std::string {names::callback_header}, "11"},
            {std::string {names::error_header}, "12"}},
        {}};
}

class BridgeFixture : public testing::Test {
protected:
    // Subclasses pass a table of their own; the default comes from make_permission_table.
    explicit BridgeFixture(PermissionTable table = make_permission_table())
        : authority(std::move(table))
    { }

    std::vector<SchemeResponse> send(SchemeRequest const& request, WebViewContext const& context)
    {
        // Collects what the bridge passes to the responder before returning; an empty list means
        // no response was sent.
        std::vector<SchemeResponse> responses;
        bridge.handle_scheme_request(
            request, context, [&](SchemeResponse response) { responses.push_back(std::move(response)); });
        return responses;
    }
    std::vector<SchemeResponse> send(SchemeRequest const& request) { return send(request, main_webview); }

    std::vector<std::string> post(std::string const& text, std::string const& frame_url)
    {
        // Collects the scripts the bridge asks to evaluate for a message from the given frame URL.
        std::vector<std::string> scripts;
        bridge.handle_script_message(
            text, frame_url, main_webview, [&](std::string script) { scripts.push_back(std::move(script)); });
        return scripts;
    }

    // Declared before bridge, which is built from it.
    AccessAuthority authority;
    Bridge bridge {authority, InvokeKey::from_text(key_text)};
    WebViewContext main_webview {"main", std::make_shared<LabelledWindow>("main")};
};

TEST_F(BridgeFixture, RegistersTheCoreFamiliesInOrder)
{
    // The channel family is registered last. The fetch command's length is pinned at 30 so that
    // the cases below can cut it to 29 and lengthen it to 31.
    EXPECT_EQ(bridge.registry().family_names(),
        (std::vector<std::string> {"path", "event", "window", "webview", "app", "resources", "image", "menu",
            std::string {names::channel_family}}));
    EXPECT_EQ(fetch_command.size(), 30u);
}

struct OutcomeCase {
    std::string command;
    std::string answer;
};

std::string refused(std::string const& command)
{
    return "Command " + command + " not allowed by ACL";
}
std::string unknown(std::string const& command)
{
    return "Command " + command + " not found";
}

class CommandOutcome : public BridgeFixture,
                       public testing::WithParamInterface<std::tuple<OutcomeCase, std::string>> { };

TEST_P(CommandOutcome, IsTheSameFromLocalAndRemotePages)
{
    // Each command is sent from the app origin and from the service origin. A refused call, an
    // unknown call or a fetch without a channel id still gets status 200, with error in the status
    // header and the message as a JSON string body. Any command with the exact plugin: prefix is
    // refused by the ACL, even with no such family; anything else, including Plugin:, is reported
    // not found.
    auto const& [outcome, origin] = GetParam();
    auto responses = send(call_request(outcome.command, origin));
    ASSERT_EQ(responses.size(), 1u);
    auto const& response = responses[0];
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(header_of(response, "Content-Type"), "application/json");
    EXPECT_EQ(header_of(response, status_header), "error");
    EXPECT_EQ(header_of(response, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header_of(response, "Access-Control-Expose-Headers"), status_header);
    EXPECT_EQ(text_of(response.body), Json(outcome.answer).dump());

    // The script-message transport gives the same answer to the error callback.
    Json message {{"cmd", outcome.command}, {"callback", 21}, {"error", 22}, {"payload", Json::object()},
        {std::string {names::invoke_key_member}, key_text}};
    // The frame URL is the origin plus a path, so both transports see the same origin, and error
    // id 22 from the message picks the callback.
    auto scripts = post(message.dump(), origin + "/page");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0],
        "window." + std::string {names::internals_object} + ".runCallback(22, " + Json(outcome.answer).dump()
            + ")");
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandOutcome,
    testing::Combine(
        testing::Values(OutcomeCase {"plugin:window|internal_toggle_maximize",
                            refused("plugin:window|internal_toggle_maximize")},
            OutcomeCase {"plugin:webview|print", refused("plugin:webview|print")},
            OutcomeCase {"plugin:event|listen", refused("plugin:event|listen")},
            OutcomeCase {"plugin:nosuch|x", refused("plugin:nosuch|x")},
            OutcomeCase {"plugin:", refused("plugin:")},
            OutcomeCase {"plugin:window", refused("plugin:window")},
            OutcomeCase {"Plugin:window|show", unknown("Plugin:window|show")},
            OutcomeCase {"inner_size", unknown("inner_size")}, OutcomeCase {"", "Command  not found"},
            OutcomeCase {fetch_command, "missing channel id header"},
            OutcomeCase {fetch_command + "x", refused(fetch_command + "x")},
            OutcomeCase {fetch_command.substr(0, 29), refused(fetch_command.substr(0, 29))},
            OutcomeCase {"plugin:__CASEMENT_CHAN__|fetcH", refused("plugin:__CASEMENT_CHAN__|fetcH")},
            OutcomeCase {"Plugin:__CASEMENT_CHAN__|fetch", unknown("Plugin:__CASEMENT_CHAN__|fetch")},
            OutcomeCase {fetch_command.substr(1), unknown(fetch_command.substr(1))}),
        testing::Values("casement://localhost", "https://chat.kelvary.com")));

TEST_F(BridgeFixture, FetchesEachChannelItemOnce)
{
    auto request = call_request(fetch_command, "https://chat.kelvary.com");
    // A leading plus is accepted and read as 5, so this first asks for item 5 before anything is
    // stored.
    request.headers.emplace_back(std::string {names::channel_id_header}, "+5");
    auto first = send(request);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(text_of(first[0].body), "\"data not found\"");

    // Items are keyed by web view label and the caller's origin. The page path is not part of the
    // key, so a request carrying only the origin finds them.
    auto const owner = channel_data_owner("main", "https://chat.kelvary.com/some/page");
    bridge.channel_data().put(owner, 5, JsonAnswer {"[1,2]"});
    bridge.channel_data().put(owner, 6, BytesAnswer {{9}});
    // Another web view, or another origin in the same one, finds nothing of
    // them and takes nothing away.
    auto other_site = call_request(fetch_command, "https://other.example");
    other_site.headers.emplace_back(std::string {names::channel_id_header}, "5");
    EXPECT_EQ(text_of(send(other_site)[0].body), "\"data not found\"");
    WebViewContext const other_view {"other", std::make_shared<LabelledWindow>("other")};
    EXPECT_EQ(text_of(send(request, other_view)[0].body), "\"data not found\"");
    // The right web view and origin get item 5 once; the next fetch finds it gone.
    auto found = send(request);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(header_of(found[0], status_header), "ok");
    EXPECT_EQ(text_of(found[0].body), "[1,2]");
    EXPECT_EQ(text_of(send(request)[0].body), "\"data not found\"");

    // The channel id header was appended last, so back() is that header.
    request.headers.back().second = "6";
    auto bytes = send(request);
    // A byte answer comes back as octet-stream with the raw bytes as its body.
    EXPECT_EQ(header_of(bytes[0], "Content-Type"), "application/octet-stream");
    EXPECT_EQ(bytes[0].body, std::vector<std::uint8_t> {9});

    // A leading space, trailing letters, an empty value, a minus sign, or 4294967296 (one past the
    // largest 32-bit unsigned value) all make the header count as missing.
    for (std::string bad : {" 6", "6a", "", "4294967296", "-6"}) {
        request.headers.back().second = bad;
        EXPECT_EQ(text_of(send(request)[0].body), "\"missing channel id header\"") << bad;
    }
}

TEST_F(BridgeFixture, DecidesFromTheHeadersAloneWhetherABodyIsRead)
{
    using Step = SchemeAdmission::Step;
    auto with_key = [](std::string key) {
        // The body is invalid JSON on purpose: admission looks only at headers, so a correct key
        // still gives ReadBody.
        auto request = call_request("plugin:webview|print", "https://chat.kelvary.com", std::move(key));
        // A body the admission must never look at.
        request.body = to_bytes("{not json");
        return request;
    };
    auto without_key = with_key("");
    std::erase_if(without_key.headers, [](auto const& header) {
        return equals_ignoring_ascii_case(header.first, names::invoke_key_header);
    });
    struct Case {
        char const* name;
        SchemeRequest request;
        Step step;
        int status;
    };
    // The key must match exactly, so a longer key with the right start is refused. A missing key
    // header is answered with 500, preflight with 200 and any other method with 405, none of them
    // after reading a body.
    Case const cases[] = {
        {"right key", with_key(key_text), Step::ReadBody, 0},
        {"wrong key", with_key("wrong"), Step::Refuse, 0},
        {"a longer key that starts with the right one", with_key(std::string(key_text) + "x"), Step::Refuse,
            0},
        {"no key", without_key, Step::Answer, 500},
        {"preflight", {"ipc://localhost/x", "OPTIONS", {}, {}}, Step::Answer, 200},
        {"other method", {"ipc://localhost/x", "GET", {}, {}}, Step::Answer, 405},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        auto admission = bridge.admit_scheme_request(test.request, main_webview);
        EXPECT_EQ(admission.step, test.step);
        if (test.step == Step::Answer) {
            EXPECT_EQ(admission.response.status, test.status);
        }
    }
    // A request without a web view is answered before its key is looked at.
    EXPECT_EQ(bridge.admit_scheme_request(with_key("wrong"), WebViewContext {}).step, Step::Answer);

    // A refused request gets nothing from the full handler either, and a body
    // larger than any call needs is refused unread.
    EXPECT_TRUE(send(with_key("wrong")).empty());
    auto large = with_key(key_text);
    // One byte over largest_call_body is answered with 500 and the size message, without the body
    // being read.
    large.body.assign(largest_call_body + 1, '[');
    auto refused = send(large);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].status, 500);
    EXPECT_EQ(text_of(refused[0].body), body_too_large_text());
}

TEST_F(BridgeFixture, DropsAScriptMessageLongerThanAnyCallNeeds)
{
    std::string text = R"({"cmd":"x","callback":1,"error":2,"payload":")";
    // The payload alone is largest_call_body long, so the whole message is longer than that, and
    // the bridge drops it without sending any script.
    text.append(largest_call_body, 'a');
    text += R"(","__key__":"k"})";
    EXPECT_TRUE(post(text, "https://chat.kelvary.com").empty());
    // A short message is read: a malformed one gets the reader's error.
    EXPECT_EQ(post("{", "https://chat.kelvary.com").size(), 1u);
}

TEST_F(BridgeFixture, AnswersPreflightAndOtherMethods)
{
    // Preflight gets an empty body and three CORS headers in this order.
    auto preflight = send({"ipc://localhost/x", "OPTIONS", {}, {}});
    ASSERT_EQ(preflight.size(), 1u);
    EXPECT_EQ(preflight[0].status, 200);
    EXPECT_TRUE(preflight[0].body.empty());
    EXPECT_EQ(preflight[0].headers,
        (HeaderList {{"Access-Control-Allow-Headers", "*"}, {"Access-Control-Allow-Origin", "*"},
            {"Access-Control-Expose-Headers", status_header}}));

    // Only upper-case POST is a call; lower-case post and an empty method also get 405.
    for (std::string method : {"GET", "PUT", "post", ""}) {
        auto response = send({"ipc://localhost/x", method, {}, {}});
        ASSERT_EQ(response.size(), 1u);
        EXPECT_EQ(response[0].status, 405) << method;
        EXPECT_EQ(text_of(response[0].body), "only POST and OPTIONS are allowed");
        EXPECT_EQ(response[0].headers,
            (HeaderList {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"},
                {"Access-Control-Expose-Headers", status_header}}));
    }
}

TEST_F(BridgeFixture, AnswersMalformedRequestsWithFiveHundred)
{
    auto request = call_request("inner_size", "https://chat.kelvary.com");
    // Index 3 is the callback header. A value with trailing letters is answered with 500 and a
    // message naming that header.
    request.headers[3].second = "12a";
    auto response = send(request);
    ASSERT_EQ(response.size(), 1u);
    EXPECT_EQ(response[0].status, 500);
    EXPECT_EQ(header_of(response[0], "Content-Type"), "text/plain");
    EXPECT_EQ(header_of(response[0], "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(text_of(response[0].body),
        std::string {names::callback_header} + " header value must be a numeric string");
}

TEST_F(BridgeFixture, TellsAPageWhoseWebViewIsGone)
{
    // A context with a null window pointer stands for a web view that is gone. The scheme
    // transport answers with 500, and the script transport evaluates nothing.
    WebViewContext gone {"main", nullptr};
    auto response = send(call_request("inner_size", "https://chat.kelvary.com"), gone);
    ASSERT_EQ(response.size(), 1u);
    EXPECT_EQ(response[0].status, 500);
    EXPECT_EQ(text_of(response[0].body), "failed to acquire webview reference");

    bool evaluated = false;
    bridge.handle_script_message(
        "{}", "https://chat.kelvary.com", gone, [&](std::string) { evaluated = true; });
    EXPECT_FALSE(evaluated);
}

TEST_F(BridgeFixture, DropsCallsWithAWrongKeyAndSaysSoOnce)
{
    // A key one character off, an empty key and a 1000-byte key are each dropped without any
    // answer on both transports. The log gets exactly one line per transport, which includes the
    // key's first 20 characters quoted as JSON, and stays under 400 bytes. The script-message key
    // ends in a newline, yet the log still has exactly two lines, so the key is written escaped.
    for (std::string key : {std::string {"abcdefghij012345678X"}, std::string {}, std::string(1000, 'k')}) {
        testing::internal::CaptureStderr();
        auto responses = send(call_request("plugin:webview|print", "https://chat.kelvary.com", key));
        Json message {{"cmd", "x"}, {"callback", 1}, {"error", 2}, {"payload", nullptr},
            {std::string {names::invoke_key_member}, key + "\n"}};
        auto scripts = post(message.dump(), "https://chat.kelvary.com");
        auto log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(responses.empty());
        EXPECT_TRUE(scripts.empty());
        ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
        EXPECT_NE(log.find(Json(key.substr(0, 20)).dump().substr(0, 21)), std::string::npos) << log;
        EXPECT_LT(log.size(), 400u);
    }
}

TEST_F(BridgeFixture, ReportsUnreadableMessagesOnTheConsoleOnly)
{
    // A parse error comes back as a console.error script carrying the JSON library's message, and
    // no callback is run.
    auto scripts = post("{\"cmd\":", "https://chat.kelvary.com");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(scripts[0].starts_with("console.error(\"[json.exception.parse_error.101]")) << scripts[0];
}

// A table that lets one family command through, to follow a call that is
// answered later from another thread.
PermissionTable table_granting_later()
{
    PermissionTable table;
    // Grants plugin:later|go to pages of the service's origin in web view main, with scope id 7.
    table.allowed["plugin:later|go"] = {{RemoteOrigin {"https://chat.kelvary.com/*"}, {}, {"main"}, 7}};
    return table;
}

class GrantedBridge : public BridgeFixture {
protected:
    GrantedBridge()
        : BridgeFixture(table_granting_later())
    { }
};

TEST_F(GrantedBridge, LetsAGrantedCallAnswerFromAnotherThread)
{
    std::thread worker;
    std::optional<std::uint64_t> scope;
    // The handler moves the responder out of the invocation and answers from a worker thread;
    // returning true reports that it took the call. Registering the same family name a second time
    // is an error.
    auto registered = bridge.registry().register_family(
        {"later", [&](Invocation& invocation) {
             scope = invocation.grants->front().scope_id;
             worker = std::thread {[responder = std::move(invocation.responder)]() mutable {
                 std::move(responder).succeed_json("\"done\"");
             }};
             return true;
         }});
    ASSERT_FALSE(registered.is_error());
    EXPECT_TRUE(bridge.registry().register_family({"later", nullptr}).is_error());

    auto responses = send(call_request("plugin:later|go", "https://chat.kelvary.com"));
    // The worker is joined before the responses are read, so the answer has been given by then.
    worker.join();
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(header_of(responses[0], status_header), "ok");
    EXPECT_EQ(text_of(responses[0].body), "\"done\"");
    // The handler saw the grant's scope id 7 through invocation.grants.
    EXPECT_EQ(scope, 7u);

    // The grant names the web view "main"; another web view is refused.
    WebViewContext other {"side", main_webview.window};
    // The window is the same but the web view label differs, and the grant names only main, so the
    // call is refused.
    auto refused_responses = send(call_request("plugin:later|go", "https://chat.kelvary.com"), other);
    EXPECT_EQ(text_of(refused_responses[0].body), Json(refused("plugin:later|go")).dump());
}

TEST_F(GrantedBridge, AnswersAGrantedCallNoHandlerTakesAsNotFound)
{
    // A granted command whose family has no registered handler is reported as not found rather
    // than refused.
    auto responses = send(call_request("plugin:later|go", "https://chat.kelvary.com"));
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(text_of(responses[0].body), Json(unknown("plugin:later|go")).dump());
}

} // namespace
} // namespace kelvary
