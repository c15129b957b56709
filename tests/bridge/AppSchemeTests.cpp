/*
 * Tests the handler for the app scheme. For every path tried against the real description, it
 * serves the start page, with the service's origin as the allowed origin and a content-security
 * policy built from the configured one plus the page's hashes and fresh nonces. Helpers parse a
 * policy header into directives and recover the numbers written in place of nonce placeholders, so
 * the checks don't rely on the code under test. Other cases cover turning policy editing off, a
 * start page that can't be decoded, and configured headers together with the request hook.
 */
#include "bridge/AppScheme.h"

#include <gtest/gtest.h>

#include <map>

#include "TestSupport.h"
#include "description/ToolkitNames.h"

namespace kelvary {
namespace {

using namespace testing_support;

std::string app_url(std::string_view path)
{
    return std::string {names::app_base_url} + std::string {path};
}

// Reads a policy header back into directive name -> sources, independently
// of the code that wrote it.
std::map<std::string, std::vector<std::string>> directives_of(std::string const& header)
{
    std::map<std::string, std::vector<std::string>> directives;
    std::size_t start = 0;
    // Splits at "; " into directives and at single spaces into tokens, with the first token as the
    // name. For example, "default-src 'self'; img-src *" gives default-src -> ['self'] and img-src
    // -> [*]. A directive that appears twice fails the test.
    while (start <= header.size()) {
        auto end = header.find("; ", start);
        auto piece = header.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::vector<std::string> tokens;
        std::size_t token_start = 0;
        while (true) {
            auto space = piece.find(' ', token_start);
            // When no space is left, space is npos and substr clamps the length, so the last token
            // runs to the end of the piece.
            tokens.push_back(piece.substr(token_start, space - token_start));
            if (space == std::string::npos)
                break;
            token_start = space + 1;
        }
        EXPECT_FALSE(directives.contains(tokens.front())) << "directive twice: " << tokens.front();
        directives[tokens.front()] = {tokens.begin() + 1, tokens.end()};
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return directives;
}

class StartPageScheme : public testing::Test {
protected:
    // Members are initialised in declaration order, so scheme and start_page see the filled
    // description.
    AppDescription description {real_description()};
    AppScheme scheme {description, service_url};
    std::string start_page {text_of(*description.assets.lookup("/index.html"))};

    SchemeResponse get(std::string const& url) const { return scheme.handle({url, "GET", {}, {}}); }
};

class StartPagePaths : public StartPageScheme, public testing::WithParamInterface<std::string> { };

// Every URL in the list expects the start page as text/html with the service origin allowed. The
// list includes percent escapes, a broken escape, raw non-UTF-8 bytes, another host, another
// scheme, an empty string and text that is not a URL.
TEST_P(StartPagePaths, ServeTheStartPageAsHtml)
{
    auto response = get(GetParam());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(header_of(response, "Content-Type"), "text/html");
    EXPECT_EQ(text_of(response.body), start_page);
    EXPECT_EQ(header_of(response, "Access-Control-Allow-Origin"), "https://chat.kelvary.com");
}

INSTANTIATE_TEST_SUITE_P(Paths, StartPagePaths,
    testing::Values(app_url(""), app_url("/"), app_url("/index.html"), app_url("/index"),
        app_url("/some/deep/path?x=1#y"), app_url("/%69ndex.html"), app_url("/%ZZ%"), app_url("/\xFF\xFE"),
        std::string {names::app_scheme} + "://example.org/index.html", "https://chat.kelvary.com/x", "",
        "not a url at all"));

struct TypeCase {
    std::string path;
    std::string type;
};

class StartPageTypes : public StartPageScheme, public testing::WithParamInterface<TypeCase> { };

// The content type follows the path only for a lowercase .svg ending. Other endings, and .SVG,
// keep text/html, though the body is always the start page.
TEST_P(StartPageTypes, FollowTheBodyExceptForSvg)
{
    auto response = get(app_url(GetParam().path));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(text_of(response.body), start_page);
    EXPECT_EQ(header_of(response, "Content-Type"), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Extensions, StartPageTypes,
    testing::Values(TypeCase {"/logo.svg", "image/svg+xml"}, TypeCase {"/style.css", "text/html"},
        TypeCase {"/data.json", "text/html"}, TypeCase {"/a.SVG", "text/html"}));

TEST_F(StartPageScheme, SendsTheConfiguredPolicyWithThePageHashInScriptSrc)
{
    // The expected policy is the configured one with index.html's single hash appended last to
    // script-src. Exactly three headers are sent, in this order.
    auto response = get(app_url("/"));
    auto expected = directives_of(content_security_policy);
    auto hashes = description.assets.page_hashes("/index.html");
    ASSERT_EQ(hashes.size(), 1u);
    expected["script-src"].push_back(hashes[0].source);
    EXPECT_EQ(directives_of(header_of(response, "Content-Security-Policy")), expected);

    std::vector<std::string> names;
    for (auto const& [name, value] : response.headers)
        names.push_back(name);
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "Access-Control-Allow-Origin", "Content-Type", "Content-Security-Policy"}));
}

TEST_F(StartPageScheme, AnswersEveryMethodAlike)
{
    // A POST with extra headers and a body gets the same status, body and policy as a GET.
    auto posted = scheme.handle({app_url("/"), "POST", {{"X", "y"}}, to_bytes("body")});
    auto fetched = get(app_url("/"));
    EXPECT_EQ(posted.status, fetched.status);
    EXPECT_EQ(posted.body, fetched.body);
    EXPECT_EQ(header_of(posted, "Content-Security-Policy"), header_of(fetched, "Content-Security-Policy"));
}

TEST(AppSchemeOrigin, IsTheOriginOfTheInitialUrl)
{
    auto description = real_description();
    struct Case {
        std::string url;
        std::string origin;
    };
    // The allowed origin is the service URL's scheme, lowercased host and any non-default port.
    // Path, query, fragment and port 443 on https are dropped. URLs without a host, such as data:,
    // about:, file: and unparsable text, give null.
    for (auto const& [url, origin] : std::vector<Case> {
             {"https://chat.kelvary.com", "https://chat.kelvary.com"},
             {"https://Chat.Kelvary.com:443/a/b?c#d", "https://chat.kelvary.com"},
             {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
             {app_url("/index.html"), "casement://localhost"},
             {"data:text/html,<p>hi</p>", "null"},
             {"about:blank", "null"},
             {"file:///tmp/x.html", "null"},
             {"::", "null"},
         }) {
        AppScheme scheme {description, url};
        auto response = scheme.handle({app_url("/"), "GET", {}, {}});
        EXPECT_EQ(header_of(response, "Access-Control-Allow-Origin"), origin) << url;
    }
}

// The decimal numbers that took the placeholders' places, in order; empty when
// any other byte of the page changed.
std::vector<std::string> numbers_for_placeholders(std::string const& page, std::string const& body)
{
    std::vector<std::string> numbers;
    std::size_t in_page = 0;
    std::size_t in_body = 0;
    // Walks page and body together. Each literal stretch of the page up to the nearer placeholder
    // must appear verbatim in the body, and then a run of digits in the body stands for that
    // placeholder. For example, page a{S}b with body a42b gives [42], while body a42c, or a body
    // with no digits at the placeholder, gives an empty list.
    while (true) {
        auto script = page.find(names::script_nonce_placeholder, in_page);
        auto style = page.find(names::style_nonce_placeholder, in_page);
        // Takes whichever placeholder comes first; the result is npos when neither is left.
        auto next = std::min(script, style);
        auto literal = page.substr(in_page, next == std::string::npos ? std::string::npos : next - in_page);
        if (body.compare(in_body, literal.size(), literal) != 0)
            return {};
        in_body += literal.size();
        // With no placeholder left, the body must end exactly where the page's last literal ends.
        if (next == std::string::npos)
            return in_body == body.size() ? numbers : std::vector<std::string> {};
        // find_first_not_of gives npos when the digits run to the end, and min clamps that to the
        // body size.
        auto digits_end = std::min(body.find_first_not_of("0123456789", in_body), body.size());
        numbers.push_back(body.substr(in_body, digits_end - in_body));
        if (numbers.back().empty())
            return {};
        in_body = digits_end;
        // Skips past the placeholder just matched; its length depends on its kind.
        in_page = next
            + (next == script ? names::script_nonce_placeholder : names::style_nonce_placeholder).size();
    }
}

// A page with nonce placeholders and hashes of both kinds.
class NoncePage : public testing::Test {
protected:
    NoncePage()
    {
        std::string script {names::script_nonce_placeholder};
        std::string style {names::style_nonce_placeholder};
        // There are two script placeholders and one style placeholder, plus one hash of each kind,
        // so nonces and hashes can be checked per directive.
        page = "<html><script nonce=\"" + script + "\">a()</script><script nonce=\"" + script
            + "\">b()</script><style nonce=\"" + style + "\"></style></html>";
        assets.add_page("/twice.html", page);
        assets.add_hash("/twice.html", CspHashKind::Script, "'sha256-script'");
        assets.add_hash("/twice.html", CspHashKind::Style, "'sha256-style'");
    }

    std::string page;
    TestAssets assets;
};

TEST_F(NoncePage, GetsAFreshNoncePerPlaceholder)
{
    auto description = description_with(assets.table());
    AppScheme scheme {description, service_url};
    auto response = scheme.handle({app_url("/twice"), "GET", {}, {}});
    ASSERT_EQ(response.status, 200);

    // Expects three numbers in page order: the two script nonces, then the style nonce.
    auto numbers = numbers_for_placeholders(page, text_of(response.body));
    ASSERT_EQ(numbers.size(), 3u) << text_of(response.body);
    auto const& first = numbers[0];
    auto const& second = numbers[1];
    auto const& style = numbers[2];
    // The two script tags must get different nonces, and no nonce may have a leading zero.
    EXPECT_NE(first, second);
    for (auto const& nonce : {first, second, style})
        EXPECT_TRUE(nonce == "0" || nonce[0] != '0') << nonce;

    auto directives = directives_of(header_of(response, "Content-Security-Policy"));
    auto configured = directives_of(content_security_policy);
    // script-src must be the configured sources, then the nonces in page order, then the hash;
    // style-src follows the same pattern.
    auto expected_scripts = configured["script-src"];
    for (auto const& source :
        {"'nonce-" + first + "'", "'nonce-" + second + "'", std::string {"'sha256-script'"}})
        expected_scripts.push_back(source);
    EXPECT_EQ(directives["script-src"], expected_scripts);
    auto expected_styles = configured["style-src"];
    expected_styles.push_back("'nonce-" + style + "'");
    expected_styles.push_back("'sha256-style'");
    EXPECT_EQ(directives["style-src"], expected_styles);
}

TEST_F(NoncePage, AddsSelfWhenTheDirectiveLacksIt)
{
    auto description = description_with(assets.table());
    // With only default-src 'none' configured, script-src and style-src are created with 'self'
    // first. script-src then holds 'self', two nonces and the hash, which is four sources, and
    // default-src stays as configured.
    description.config.app.security.csp = CspPolicy {std::string {"default-src 'none'"}};
    AppScheme scheme {description, service_url};
    auto response = scheme.handle({app_url("/twice.html"), "GET", {}, {}});
    auto directives = directives_of(header_of(response, "Content-Security-Policy"));
    ASSERT_EQ(directives["script-src"].size(), 4u);
    EXPECT_EQ(directives["script-src"][0], "'self'");
    EXPECT_EQ(directives["style-src"][0], "'self'");
    EXPECT_EQ(directives["default-src"], std::vector<std::string> {"'none'"});
}

TEST_F(NoncePage, KeepsPlaceholdersWithoutAConfiguredPolicy)
{
    auto description = description_with(assets.table());
    description.config.app.security.csp.reset();
    AppScheme scheme {description, service_url};
    auto response = scheme.handle({app_url("/twice.html"), "GET", {}, {}});
    // Without a policy, the page is sent byte for byte with its placeholders, and no policy header
    // is sent; the test expects header_of to report that as <absent>.
    EXPECT_EQ(text_of(response.body), page);
    EXPECT_EQ(header_of(response, "Content-Security-Policy"), "<absent>");
}

TEST(AppSchemePolicy, IsLeftAsConfiguredWhenModificationIsOff)
{
    // Switching modification off entirely, or by naming script-src and style-src, leaves the
    // header equal to the configured policy, with no hash or nonce added.
    for (auto const& disabled : {DisabledCspModification {true},
             DisabledCspModification {std::vector<std::string> {"script-src", "style-src"}}}) {
        auto description = real_description();
        description.config.app.security.dangerousDisableAssetCspModification = disabled;
        AppScheme scheme {description, service_url};
        auto response = scheme.handle({app_url("/"), "GET", {}, {}});
        EXPECT_EQ(directives_of(header_of(response, "Content-Security-Policy")),
            directives_of(content_security_policy));
    }
}

TEST(AppSchemeFailure, AnswersFiveHundredWhenTheStartPageCannotBeRead)
{
    TestAssets assets;
    auto broken = brotli("<html></html>");
    // Half of a brotli stream can't be decoded, so reading the start page fails.
    broken.resize(broken.size() / 2);
    assets.add("/index.html", broken);
    auto description = description_with(assets.table());
    description.config.app.security.headers = {{{"X-Extra", "1"}}};
    AppScheme scheme {description, service_url};
    // The message gives the path percent-decoded and without its slashes, so /a%20b/ becomes "a
    // b". The configured X-Extra header is not sent with this error; only the type and the allowed
    // origin are.
    auto response = scheme.handle({app_url("/a%20b/"), "GET", {}, {}});
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(text_of(response.body), "asset not found: a b");
    EXPECT_EQ(response.headers,
        (HeaderList {
            {"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "https://chat.kelvary.com"}}));
}

TEST(AppSchemeHeaders, PutConfiguredHeadersFirstAndLetTheHookEdit)
{
    auto description = real_description();
    description.config.app.security.headers = {{{"X-One", "1"}, {"X-Two", "2"}}};
    AppScheme scheme {description, service_url};
    scheme.set_request_hook([](SchemeRequest const& request, SchemeResponse& response) {
        response.headers.emplace_back("X-Seen", request.url);
    });
    // Configured headers come first, then the three standard ones, then whatever the hook appends,
    // which makes six headers with the hook's last. The hook sees the request's URL.
    auto response = scheme.handle({app_url("/"), "GET", {}, {}});
    ASSERT_EQ(response.headers.size(), 6u);
    EXPECT_EQ(response.headers[0].first, "X-One");
    EXPECT_EQ(response.headers[1].first, "X-Two");
    EXPECT_EQ(response.headers[2].first, "Access-Control-Allow-Origin");
    EXPECT_EQ(response.headers[5], (std::pair<std::string, std::string> {"X-Seen", app_url("/")}));
}

} // namespace
} // namespace kelvary
