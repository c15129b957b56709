/*
 * Exercises UrlPattern and PatternComponent with pattern and URL pairs. Each parameterized row
 * parses a pattern, which must succeed, then checks test() against one URL. The other tests cover
 * patterns that parse must refuse, an Init that sets only a pathname, and a pathname component
 * compiled on its own with the pathname options.
 */
#include "bridge/UrlPattern.h"

#include <gtest/gtest.h>

namespace kelvary {
namespace {

struct PatternCase {
    std::string pattern;
    std::string url;
    bool matches;
};

class UrlPatternTest : public testing::TestWithParam<PatternCase> { };

TEST_P(UrlPatternTest, MatchesAsTheStandardDoes)
{
    auto const& [text, url, matches] = GetParam();
    auto pattern = UrlPattern::parse(text);
    // Parsing must succeed for every row. The error text is printed so a bad pattern shows why,
    // and ASSERT stops the test before value() is read from an error.
    ASSERT_FALSE(pattern.is_error()) << text << ": " << pattern.error().message();
    EXPECT_EQ(pattern.value().test(url), matches) << text << " vs " << url;
}

// Some rows rest on URL rules rather than on the pattern text. The default port 443 matches a
// pattern with no port while 8443 does not. A query and fragment pass when the pattern gives
// neither. A text that is not a URL matches nothing. A pattern that gives a fragment but no query
// refuses a URL that has a query.
INSTANTIATE_TEST_SUITE_P(Examples, UrlPatternTest,
    testing::Values(PatternCase {"https://example.com/books/:id", "https://example.com/books/123", true},
        PatternCase {"https://example.com/books/:id", "https://example.com/books/123?x=1#top", true},
        PatternCase {"https://example.com/books/:id", "https://example.com/books", false},
        PatternCase {"https://example.com/books/:id", "https://example.com/books/", false},
        PatternCase {"https://example.com/books/:id", "https://example.com/books/1/2", false},
        PatternCase {"https://example.com/books/:id", "http://example.com/books/1", false},
        PatternCase {"https://example.com/books/:id", "https://example.com:8443/books/1", false},
        PatternCase {"https://example.com/books/:id", "https://example.com:443/books/1", true},
        PatternCase {"*://*.example.com/*", "https://api.example.com/v1", true},
        PatternCase {"*://*.example.com/*", "http://a.b.example.com/", true},
        PatternCase {"*://*.example.com/*", "https://example.com/", false},
        PatternCase {"*://*.example.com/*", "https://example.org/", false},
        PatternCase {"*://*.example.com/*", "https://evil.com/.example.com/", false},
        PatternCase {"https://example.com:*/*", "https://example.com:8080/a", true},
        PatternCase {"https://example.com/foo{/bar}?", "https://example.com/foo", true},
        PatternCase {"https://example.com/foo{/bar}?", "https://example.com/foo/bar", true},
        PatternCase {"https://example.com/foo{/bar}?", "https://example.com/foo/baz", false},
        PatternCase {"https://example.com/:name?", "https://example.com/", false},
        PatternCase {"https://example.com/:name?", "https://example.com/x", true},
        PatternCase {"https://example.com/:path+", "https://example.com/a/b/c", true},
        PatternCase {"https://example.com/:path+", "https://example.com/", false},
        PatternCase {"https://example.com/:path*", "https://example.com", false},
        PatternCase {"https://example.com/*", "https://example.com", true},
        PatternCase {"https://example.com/*.png", "https://example.com/a/b.png", true},
        PatternCase {"https://example.com/*.png", "https://example.com/a.jpg", false},
        PatternCase {"https://example.com/\\*", "https://example.com/*", true},
        PatternCase {"https://example.com/\\*", "https://example.com/x", false},
        PatternCase {"https://:sub.example.com/", "https://www.example.com/", true},
        PatternCase {"https://:sub.example.com/", "https://a.b.example.com/", false},
        PatternCase {"https://example.com/a?q=1", "https://example.com/a?q=1", true},
        PatternCase {"https://example.com/a?q=1", "https://example.com/a?q=2", false},
        PatternCase {"https://example.com/a#frag", "https://example.com/a#frag", true},
        PatternCase {"https://example.com/a#frag", "https://example.com/a?x#frag", false},
        PatternCase {"https://user@example.com/", "https://user@example.com/", true},
        PatternCase {"https://user@example.com/", "https://example.com/", false},
        PatternCase {"casement://localhost/*", "casement://localhost/index.html", true},
        PatternCase {"https://example.com/*", "not a url", false},
        // The wildcard chain cannot make the matcher backtrack.
        PatternCase {"https://x.com/*a*a*a*a*a*a*a*a*b", "https://x.com/" + std::string(5000, 'a'), false}));

// Each text is outside what parse accepts: a regular-expression group, a custom regex after a
// name, a relative pattern, a repeated name, an unclosed brace and a trailing escape.
TEST(UrlPattern, RefusesPatternsItCannotEvaluate)
{
    for (std::string text : {"https://example.com/(a|b)", "https://example.com/:id(\\d+)", "/books/:id",
             "https://example.com/:id:id", "https://example.com/{a", "https://example.com/a\\"})
        EXPECT_TRUE(UrlPattern::parse(text).is_error()) << text;
}

TEST(UrlPattern, LeavesPartsNotGivenAsWildcards)
{
    // Only the pathname is set. Scheme, host, port and query from any URL pass, as the second URL
    // with http, another host, port 81 and a query shows.
    UrlPattern::Init init;
    init.pathname = "/books/:id";
    auto pattern = UrlPattern::from_init(init);
    ASSERT_FALSE(pattern.is_error());
    EXPECT_TRUE(pattern.value().test("https://example.com/books/123"));
    EXPECT_TRUE(pattern.value().test("http://other.org:81/books/x?y"));
    EXPECT_FALSE(pattern.value().test("https://example.com/books/123/x"));
}

TEST(PatternComponent, MatchesPathSegmentsWithTheirPrefix)
{
    // With the pathname options the prefix slash belongs to each optional or repeated part.
    // '{/bar}?' adds '/bar' or nothing, and '/:id*' adds zero or more '/segment' pieces. That is
    // why '/foo/' and '/foobar' fail, and the empty string fails for lack of '/foo'.
    auto component = PatternComponent::compile("/foo{/bar}?/:id*", PatternComponent::pathname_options());
    ASSERT_FALSE(component.is_error());
    for (auto [value, matches] :
        std::vector<std::pair<std::string, bool>> {{"/foo", true}, {"/foo/bar", true}, {"/foo/bar/1/2", true},
            {"/foo/1", true}, {"/foo/", false}, {"/foobar", false}, {"", false}})
        EXPECT_EQ(component.value().matches(value), matches) << value;
}

} // namespace
} // namespace kelvary
