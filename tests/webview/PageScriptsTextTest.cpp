// The texts of the page scripts, checked without a web view: how values are
// written in, and what the list holds.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bridge/scripts/PageScriptSources.h"
#include "bridge/scripts/PageScripts.h"
#include "bridge/scripts/ScriptTemplate.h"

namespace kelvary {
namespace {

// Each case traces a value into a single-quoted JSON.parse literal in two escapes. The value is
// first written as a JSON string, then every backslash and single quote in that is escaped again
// for the outer quotes. For example, a\b becomes "a\\b" as JSON, then "a\\\\b" inside the quotes;
// it's becomes "it's", then "it\'s".
TEST(ScriptTemplate, JsonParseExpressionEscapesBackslashesAndSingleQuotes)
{
    struct Case {
        std::string value;
        std::string expected;
    };
    Case const cases[] = {
        {"main", R"(JSON.parse('"main"'))"},
        {"it's", R"(JSON.parse('"it\'s"'))"},
        {R"(a\b)", R"(JSON.parse('"a\\\\b"'))"},
        {R"(say "hi")", R"(JSON.parse('"say \\"hi\\""'))"},
        {"line\nbreak", R"(JSON.parse('"line\\nbreak"'))"},
        {R"(\')", R"(JSON.parse('"\\\\\'"'))"},
        {"", R"(JSON.parse('""'))"},
        // Text that is not UTF-8 becomes the replacement character instead of
        // making the list impossible to build.
        {"bad\xff", "JSON.parse('\"bad\xef\xbf\xbd\"')"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.value);
        EXPECT_EQ(json_parse_expression(test.value), test.expected);
    }
}

// Placeholders are filled in a single scan, so text a value brings in is never scanned again,
// which is why b's value comes out as a literal placeholder. An unknown name and an unclosed
// prefix are copied as they are. In the last non-empty case the first prefix is copied and the
// scan still fills the placeholder after it, giving __TEMPLATE_1.
TEST(ScriptTemplate, RendersEveryKnownPlaceholderInOnePass)
{
    std::map<std::string, std::string, std::less<>> const values {
        {"a", "1"},
        {"b", "__TEMPLATE_a__"},
        {"long_name", "x"},
    };
    struct Case {
        std::string text;
        std::string expected;
    };
    Case const cases[] = {
        {"f(__TEMPLATE_a__, __TEMPLATE_long_name__)", "f(1, x)"},
        {"__TEMPLATE_a____TEMPLATE_a__", "11"},
        // A value that looks like a placeholder is not expanded again.
        {"__TEMPLATE_b__", "__TEMPLATE_a__"},
        {"__TEMPLATE_unknown__ __TEMPLATE_a__", "__TEMPLATE_unknown__ 1"},
        {"tail __TEMPLATE_a", "tail __TEMPLATE_a"},
        {"__TEMPLATE___TEMPLATE_a__", "__TEMPLATE_1"},
        {"", ""},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(render_template(test.text, values), test.expected);
    }
}

// Only the key varies between the page-script tests; the OS name and both labels are fixed, with
// both labels being main.
PageScriptValues values_with_key(std::string key)
{
    PageScriptValues values;
    values.invoke_key = std::move(key);
    values.os_name = "linux";
    values.window_label = "main";
    values.webview_label = "main";
    return values;
}

// All nine scripts are for the top-level document only, and none keeps a placeholder. The first
// script posts through the WebKit handler named ipc. Because no channel token is set in these
// values, it writes an empty token literal.
TEST(PageScripts, ListHasNineTopLevelScriptsWithEveryPlaceholderFilled)
{
    auto const scripts = make_page_scripts(values_with_key("key"));
    ASSERT_EQ(scripts.size(), 9u);
    for (auto const& script : scripts) {
        EXPECT_TRUE(script.top_level_only);
        EXPECT_EQ(script.source.find("__TEMPLATE_"), std::string::npos) << script.source;
    }
    EXPECT_NE(scripts[0].source.find(R"(window.webkit.messageHandlers)"), std::string::npos);
    EXPECT_NE(scripts[0].source.find(R"(["ipc"])"), std::string::npos);
    EXPECT_NE(scripts[0].source.find(R"(const channelToken = JSON.parse('""'))"), std::string::npos);
}

// Only the script at index 2 may hold the key, written whole as its escaped literal. No other
// script may hold even the key's first characters. The placeholder look-alike at the end of the
// key also shows that a filled-in value is not rendered a second time.
TEST(PageScripts, InvokeKeyIsWrittenOnlyIntoTheSendFunction)
{
    // A key made of Z85 characters plus a quote and a backslash, which must be
    // escaped, and a placeholder look-alike, which must stay as it is.
    std::string const key = "Z8$@#'\\k__TEMPLATE_os_name__";
    auto const scripts = make_page_scripts(values_with_key(key));
    auto const expression = json_parse_expression(key);
    for (std::size_t index = 0; index < scripts.size(); ++index) {
        auto const& source = scripts[index].source;
        bool const holds_key = source.find(expression) != std::string::npos;
        bool const holds_part_of_key = source.find("Z8$@#") != std::string::npos;
        EXPECT_EQ(holds_key, index == 2) << "script " << index;
        EXPECT_EQ(holds_part_of_key, index == 2) << "script " << index;
    }
}

// With freeze_prototype off, no script freezes Object.prototype; with it on, exactly one script
// does.
TEST(PageScripts, PrototypeFreezeOnlyWhenConfigured)
{
    for (bool const freeze : {false, true}) {
        auto values = values_with_key("key");
        values.freeze_prototype = freeze;
        auto const scripts = make_page_scripts(values);
        std::size_t count = 0;
        for (auto const& script : scripts)
            count += script.source.find("Object.freeze(Object.prototype)") != std::string::npos;
        EXPECT_EQ(count, freeze ? 1u : 0u);
    }
}

// Index 3 is the metadata script. Labels are written there as JSON string literals, so the quote
// appears as \" and the backslash as \\.
TEST(PageScripts, LabelsAreWrittenAsPlainJsonStrings)
{
    auto values = values_with_key("key");
    values.window_label = "win\"dow";
    values.webview_label = "view\\1";
    auto const metadata = make_page_scripts(values)[3].source;
    EXPECT_NE(metadata.find(R"(label: "win\"dow")"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find(R"(label: "view\\1")"), std::string::npos) << metadata;
}

TEST(PageScripts, ScriptFilesNeverSpellAToolkitName)
{
    // Names that carry the toolkit's name come only from ToolkitNames.h.
    for (auto const source : {page_script_sources::channel_object, page_script_sources::internals,
             page_script_sources::send_function, page_script_sources::metadata,
             page_script_sources::core_bundle, page_script_sources::path_family,
             page_script_sources::event_family, page_script_sources::drag_region,
             page_script_sources::print}) {
        // Lowering the whole source lets a toolkit name in any casing count as a hit against
        // names::toolkit.
        std::string lowered(source);
        for (auto& c : lowered)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(lowered.find(std::string(names::toolkit)), std::string::npos) << source;
    }
}

} // namespace
} // namespace kelvary
