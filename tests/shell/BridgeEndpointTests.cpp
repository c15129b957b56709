// The bridge endpoint of one web view on scripted stand-ins for the platform:
// what is finished, read, dropped or posted to the main thread, without a
// toolkit.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bridge/SchemeTransport.h"
#include "description/AppDescription.h"
#include "description/AssetTable.h"
#include "description/ToolkitNames.h"
#include "shell/BridgeEndpoint.h"

#include "QueueLoop.h"

namespace kelvary {
namespace {

using kelvary::testing::QueueLoop;

struct Outcome {
    std::optional<SchemeResponse> response;
    std::optional<std::string> error;
    bool body_read {false};
};

class ScriptedRequest final : public PlatformSchemeRequest {
public:
    ScriptedRequest(Outcome& outcome, std::string method, HeaderList headers, std::string body)
        : m_outcome(outcome)
        , m_body(std::move(body))
    {
        m_request.url = std::string(names::bridge_scheme) + "://localhost/plugin%3Awebview%7Cprint";
        m_request.method = std::move(method);
        m_request.headers = std::move(headers);
    }

    // A body that claims this many bytes, without the test having to hold them.
    void claim_size(std::size_t size) { m_claimed_size = size; }

    ErrorOr<void> read_body(std::size_t limit) override
    {
        m_outcome.body_read = true;
        if (std::max(m_body.size(), m_claimed_size) > limit)
            return Error("the request body is larger than " + std::to_string(limit) + " bytes");
        m_request.body = to_bytes(m_body);
        return {};
    }
    void finish(SchemeResponse response) override { m_outcome.response = std::move(response); }
    void finish_with_error(std::string_view text) override { m_outcome.error = std::string(text); }

private:
    Outcome& m_outcome;
    std::string m_body;
    std::size_t m_claimed_size {0};
};

class BridgeEndpointTest : public ::testing::Test {
protected:
    BridgeEndpointTest()
        : m_description(build_app_description(embedded_asset_table()).release_value())
        , m_bridge(*m_description.authority)
    {
        WebViewAttributes attributes;
        attributes.label = "main";
        attributes.url = "https://chat.kelvary.com";
        m_endpoint.emplace(attributes, m_description, m_bridge, loop);
    }

    HeaderList call_headers(std::string const& key) const
    {
        return {
            {"Content-Type", "application/json"},
            {"Origin", "https://chat.kelvary.com"},
            {std::string(names::callback_header), "1"},
            {std::string(names::error_header), "2"},
            {std::string(names::invoke_key_header), key},
        };
    }

    std::unique_ptr<ScriptedRequest> call(Outcome& outcome, std::string const& key, std::string body = "{}")
    {
        return std::make_unique<ScriptedRequest>(outcome, "POST", call_headers(key), std::move(body));
    }

    // A script message calling the same command, with the right key.
    std::string call_message(std::string const& payload) const
    {
        return R"({"cmd":"plugin:webview|print","callback":1,"error":2,"payload":)" + payload + R"(,")"
            + std::string(names::invoke_key_member) + R"(":")" + key() + R"("})";
    }

    [[nodiscard]] std::string key() const { return m_bridge.invoke_key().text(); }
    BridgeEndpoint& endpoint() { return *m_endpoint; }
    Bridge& bridge() { return m_bridge; }
    void drop_endpoint() { m_endpoint.reset(); }

    QueueLoop loop;

private:
    AppDescription m_description;
    Bridge m_bridge;
    std::optional<BridgeEndpoint> m_endpoint;
};

std::string body_text(SchemeResponse const& response)
{
    return {response.body.begin(), response.body.end()};
}

// A call of this size is read and decided away from the loop.
std::string large_call_body()
{
    return R"({"padding":")" + std::string(256 * 1024, 'x') + R"("})";
}

TEST_F(BridgeEndpointTest, ASmallCallIsAnsweredAtOnceAndALargeOneAwayFromTheLoop)
{
    Outcome small;
    endpoint().handle_bridge_scheme_request(call(small, key()));
    ASSERT_TRUE(small.response);
    EXPECT_EQ(small.response->status, 200);
    EXPECT_EQ(body_text(*small.response), "\"Command plugin:webview|print not allowed by ACL\"");

    // The large call is read and decided on the endpoint's own thread, which
    // hands the answer to the loop; only then is the request finished. A
    // small call behind it waits its turn, and one whose body is no call gets
    // the bridge's answer for it.
    Outcome large, behind, malformed;
    endpoint().handle_bridge_scheme_request(call(large, key(), large_call_body()));
    endpoint().handle_bridge_scheme_request(call(behind, key()));
    endpoint().handle_bridge_scheme_request(call(malformed, key(), "{not json"));
    EXPECT_TRUE(large.body_read);
    // Each call posts its answer, then the end of its turn on the worker.
    ASSERT_TRUE(loop.wait_for_posts(6));
    EXPECT_FALSE(large.response || behind.response || malformed.response);
    loop.run_posted();
    ASSERT_TRUE(large.response && behind.response && malformed.response);
    EXPECT_EQ(large.response->status, 200);
    EXPECT_EQ(behind.response->status, 200);
    EXPECT_EQ(malformed.response->status, 500);

    // With the worker idle again, a small call is answered at once.
    Outcome after;
    endpoint().handle_bridge_scheme_request(call(after, key()));
    EXPECT_TRUE(after.response);
}

TEST_F(BridgeEndpointTest, ACallStillBeingReadEndsWithItsWebViewWithoutAnAnswer)
{
    Outcome outcome;
    endpoint().handle_bridge_scheme_request(call(outcome, key(), large_call_body()));
    ASSERT_TRUE(loop.wait_for_posts(2));
    drop_endpoint();
    // The request was ended as a failed load when its web view went; the
    // answer that comes back afterwards finds nobody.
    EXPECT_FALSE(outcome.response);
    EXPECT_EQ(outcome.error, "");
    loop.run_posted();
    EXPECT_FALSE(outcome.response);
}

TEST_F(BridgeEndpointTest, AWrongKeyIsFinishedAtOnceUnreadWithAnErrorThatCarriesNothing)
{
    struct Case {
        char const* name;
        std::size_t claimed_size;
    };
    Case const cases[] = {
        {"small body", 0},
        {"body over the cap", largest_call_body + 1},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        Outcome outcome;
        auto request = call(outcome, "not-the-key", "{not json");
        request->claim_size(test.claimed_size);
        endpoint().handle_bridge_scheme_request(std::move(request));
        EXPECT_FALSE(outcome.body_read);
        EXPECT_FALSE(outcome.response);
        EXPECT_EQ(outcome.error, "");
    }
    // Nothing waits on the loop for a refused request either.
    EXPECT_EQ(loop.wake_count(), 0);
}

TEST_F(BridgeEndpointTest, TheBodyIsReadOnlyForACallWithTheKeyAndOnlyUpToTheCap)
{
    Outcome options;
    endpoint().handle_bridge_scheme_request(
        std::make_unique<ScriptedRequest>(options, "OPTIONS", HeaderList {}, "ignored"));
    ASSERT_TRUE(options.response);
    EXPECT_EQ(options.response->status, 200);
    EXPECT_FALSE(options.body_read);

    // A head the bridge refuses is answered without reading the body.
    Outcome keyless;
    auto headers = call_headers(key());
    std::erase_if(headers, [](auto const& header) { return header.first == names::invoke_key_header; });
    endpoint().handle_bridge_scheme_request(
        std::make_unique<ScriptedRequest>(keyless, "POST", std::move(headers), "{not json"));
    ASSERT_TRUE(keyless.response);
    EXPECT_EQ(keyless.response->status, 500);
    EXPECT_FALSE(keyless.body_read);

    Outcome huge;
    auto request = call(huge, key());
    request->claim_size(largest_call_body + 1);
    endpoint().handle_bridge_scheme_request(std::move(request));
    EXPECT_TRUE(huge.body_read);
    ASSERT_TRUE(huge.response);
    EXPECT_EQ(huge.response->status, 500);
    EXPECT_EQ(body_text(*huge.response), body_too_large_text());
}

TEST_F(BridgeEndpointTest, ARequestFromNoWebViewGetsTheBridgesAnswer)
{
    Outcome outcome;
    BridgeEndpoint::handle_request_without_web_view(bridge(), call(outcome, key()));
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->status, 500);
    EXPECT_EQ(body_text(*outcome.response), "failed to acquire webview reference");
}

TEST_F(BridgeEndpointTest, OnlyTheTopLevelDocumentIsAnsweredAndOnlyThroughItsOwnMessage)
{
    auto const message = call_message("{}");
    struct Case {
        ScriptMessageSender sender;
        bool answered;
    };
    Case const cases[] = {
        {{"https://chat.kelvary.com/", true}, true},
        // A frame inside the page never has the bridge.
        {{"https://chat.kelvary.com/", false}, false},
        // A document without an address has no bridge scripts running.
        {{"", true}, false},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.sender.frame_url + (test.sender.is_main_frame ? " main" : " sub"));
        std::vector<std::string> scripts;
        endpoint().handle_script_message(
            message, test.sender, [&](std::string script) { scripts.push_back(std::move(script)); });
        ASSERT_EQ(scripts.size(), test.answered ? 1U : 0U);
        if (test.answered) {
            EXPECT_NE(scripts.front().find(".runCallback(2, "), std::string::npos);
        }
    }
}

TEST_F(BridgeEndpointTest, TheAnswerToALargeMessageIsDroppedOnceTheWebViewIsGone)
{
    auto const message = call_message(large_call_body());
    std::vector<std::string> scripts;
    endpoint().handle_script_message(message, {"https://chat.kelvary.com/", true},
        [&](std::string script) { scripts.push_back(std::move(script)); });
    ASSERT_TRUE(loop.wait_for_posts(2));
    drop_endpoint();
    loop.run_posted();
    EXPECT_TRUE(scripts.empty());
}

} // namespace
} // namespace kelvary
