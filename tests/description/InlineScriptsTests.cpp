/*
 * Feeds HTML snippets to find_inline_scripts and expects exactly the bodies of script elements
 * without a src attribute, in document order. The cases separate real script tags from lookalikes.
 * Tag names are case-insensitive, and attribute values may contain 'src' or '>'. Markup inside a
 * comment or title is not a tag, and a '<b>' in script text does not end it. An unclosed script
 * runs to the end of the input, while a tag cut off inside its attributes yields nothing.
 */
#include "description/compiler/InlineScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvary {
namespace {

struct ScanCase {
    std::string name;
    std::string html;
    std::vector<std::string_view> scripts;
};

class FindInlineScripts : public testing::TestWithParam<ScanCase> { };

TEST_P(FindInlineScripts, FindsExactlyTheInlineScripts)
{
    EXPECT_EQ(find_inline_scripts(GetParam().html), GetParam().scripts);
}

INSTANTIATE_TEST_SUITE_P(Documents, FindInlineScripts,
    testing::Values(ScanCase {"Plain", "<p><script>a()</script></p>", {"a()"}},
        // The text is taken exactly: no trimming, line ends kept.
        ScanCase {"Untrimmed", "<script>\r\n a() \n</script>", {"\r\n a() \n"}},
        ScanCase {"Empty", "<script></script>", {""}},
        ScanCase {"UpperCase", "<SCRIPT type=module>b</SCRIPT >", {"b"}},
        ScanCase {"External", "<script src=x.js></script><script Src='y'>z</script>", {}},
        ScanCase {"SrcOnlyInsideAValue", "<script data-x=\"src\" title='a > b'>c</script>", {"c"}},
        ScanCase {"Two", "<script>1</script>x<script async>2</script>", {"1", "2"}},
        ScanCase {"EndTagInsideString", "<script>s = '<b>';</script>", {"s = '<b>';"}},
        ScanCase {"InComment", "<!-- <script>no</script> --><script>yes</script>", {"yes"}},
        ScanCase {"InTitle", "<title><script>no</script></title><script>yes</script>", {"yes"}},
        ScanCase {"NotAScriptTag", "<scripts>no</scripts><scriptx>no</scriptx>", {}},
        ScanCase {"Unclosed", "<script>tail", {"tail"}}, ScanCase {"CutInsideTag", "<script src", {}}),
    [](auto const& info) { return info.param.name; });

} // namespace
} // namespace kelvary
