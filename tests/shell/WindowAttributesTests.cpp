/*
 * Checks how make_window_attributes and make_web_view_attributes turn one WindowSettings record
 * into window and web view attributes. main_window builds the baseline record, and each test
 * varies one part: the coordinates, the label, the web view switches or the kind of URL. Both
 * builders reject a label that fails is_valid_label, and the window builder's error mentions
 * "alphanumeric". The expected defaults fix what the builders set when the record says nothing,
 * such as no maximum size, no position, persistent data and no developer tools.
 */
#include <gtest/gtest.h>

#include "shell/WindowAttributes.h"

using namespace kelvary;

namespace {

// The main window as the configuration record describes it.
WindowSettings main_window()
{
    WindowSettings settings;
    settings.label = "main";
    settings.url = ExternalUrl {"https://chat.kelvary.com"};
    settings.title = "Kelvary";
    settings.width = 1200.0;
    settings.height = 800.0;
    settings.minWidth = 900.0;
    settings.minHeight = 600.0;
    return settings;
}

} // namespace

TEST(WindowAttributes, TheMainWindowIsTitledSizedAndBoundedBelowOnly)
{
    // Only the minimum sizes come from the settings; maximums and position stay unset, and the
    // window is resizable, visible, focused and decorated.
    auto attributes = make_window_attributes(main_window());
    ASSERT_FALSE(attributes.is_error()) << attributes.error().message();
    auto const& window = attributes.value();
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "Kelvary");
    EXPECT_EQ(window.content_size, (LogicalSize {1200.0, 800.0}));
    EXPECT_EQ(window.min_width, 900.0);
    EXPECT_EQ(window.min_height, 600.0);
    EXPECT_FALSE(window.max_width || window.max_height);
    EXPECT_FALSE(window.position);
    EXPECT_FALSE(window.center_on_work_area);
    EXPECT_TRUE(window.resizable && window.closable && window.minimizable && window.maximizable);
    EXPECT_TRUE(window.visible && window.focus && window.decorations);
    EXPECT_FALSE(window.maximized || window.fullscreen || window.always_on_top);
}

TEST(WindowAttributes, APositionNeedsBothCoordinates)
{
    struct Case {
        std::optional<double> x;
        std::optional<double> y;
        std::optional<LogicalPosition> expected;
    };
    Case const cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {10.0, std::nullopt, std::nullopt},
        {std::nullopt, 20.0, std::nullopt},
        {10.0, 20.0, LogicalPosition {10.0, 20.0}},
    };
    // A position is set only when both x and y are given; one coordinate alone is dropped without
    // an error.
    for (auto const& [x, y, expected] : cases) {
        auto settings = main_window();
        settings.x = x;
        settings.y = y;
        auto attributes = make_window_attributes(settings);
        ASSERT_FALSE(attributes.is_error());
        EXPECT_EQ(attributes.value().position, expected);
    }
}

TEST(WindowAttributes, LabelsFollowTheCharacterRule)
{
    struct Case {
        std::string label;
        bool valid;
    };
    // Letters and digits of any script pass, along with -, /, : and _; spaces, other punctuation,
    // symbols and byte sequences that are not well-formed UTF-8 fail.
    Case const cases[] = {
        {"main", true}, {"a-b/c:d_e9", true}, {"caf\xC3\xA9", true}, // é, a letter
        {"\xE6\xBC\xA2\xE5\xAD\x97", true}, // two CJK ideographs
        {"\xD9\xA3", true}, // an Arabic-Indic digit
        {"", false}, {"two words", false}, {"main!", false}, {"a.b", false},
        {"\xC2\xA0", false}, // no-break space
        {"main\xE2\x82\xAC", false}, // "main€": a symbol, though every byte is at or above 0x80
        {"\xFF", false}, // not UTF-8
        {"\xC3", false}, // cut short
        {"\xC0\xAF", false}, // overlong "/"
        {"\xED\xA0\x80", false}, // a surrogate
    };
    for (auto const& [label, valid] : cases) {
        EXPECT_EQ(is_valid_label(label), valid) << "label \"" << label << "\"";
        auto settings = main_window();
        settings.label = label;
        auto attributes = make_window_attributes(settings);
        EXPECT_EQ(attributes.is_error(), !valid);
        if (!valid) {
            EXPECT_NE(attributes.error().message().find("alphanumeric"), std::string::npos);
        }
        // The web view builder applies the same label check, so an invalid label fails both
        // builders.
        EXPECT_EQ(make_web_view_attributes(settings).is_error(), !valid);
    }
}

TEST(WebViewAttributes, TheMainWebViewPersistsDataAndHasNoInspector)
{
    auto attributes = make_web_view_attributes(main_window());
    ASSERT_FALSE(attributes.is_error());
    auto const& web_view = attributes.value();
    EXPECT_EQ(web_view.url, "https://chat.kelvary.com");
    // No user agent is set unless given, and data persists unless incognito is set.
    EXPECT_FALSE(web_view.user_agent);
    EXPECT_TRUE(web_view.persistent_data_store);
    EXPECT_TRUE(web_view.javascript_enabled);
    EXPECT_FALSE(web_view.developer_tools);
    EXPECT_TRUE(web_view.media_autoplay);
    EXPECT_TRUE(web_view.tab_moves_between_links);
    EXPECT_FALSE(web_view.swipe_navigation);
    EXPECT_TRUE(web_view.take_focus);
    EXPECT_TRUE(web_view.drop_handler);
}

TEST(WebViewAttributes, SettingsThatChangeTheWebView)
{
    auto settings = main_window();
    settings.devtools = true;
    settings.incognito = true;
    settings.javascriptDisabled = true;
    settings.userAgent = "Probe/1.0";
    auto attributes = make_web_view_attributes(settings);
    ASSERT_FALSE(attributes.is_error());
    // devtools is ignored, while incognito turns off the persistent store, javascriptDisabled
    // turns off JavaScript and userAgent is passed through.
    EXPECT_FALSE(attributes.value().developer_tools) << "this build has no developer tools";
    EXPECT_FALSE(attributes.value().persistent_data_store);
    EXPECT_FALSE(attributes.value().javascript_enabled);
    EXPECT_EQ(attributes.value().user_agent, "Probe/1.0");
}

TEST(WebViewAttributes, PathsInsideTheApplicationBecomeAppSchemeAddresses)
{
    struct Case {
        WebViewUrl url;
        std::string expected;
    };
    // An AppPath is placed after the app scheme and host, and a leading slash does not double, so
    // "index.html" and "/index.html" give the same address and "" gives the root; an ExternalUrl
    // passes through unchanged.
    Case const cases[] = {
        {AppPath {"index.html"}, "casement://localhost/index.html"},
        {AppPath {"/index.html"}, "casement://localhost/index.html"},
        {AppPath {""}, "casement://localhost/"},
        {ExternalUrl {"https://chat.kelvary.com/room?id=1"}, "https://chat.kelvary.com/room?id=1"},
        {ExternalUrl {"about:blank"}, "about:blank"},
    };
    for (auto const& [url, expected] : cases) {
        auto settings = main_window();
        settings.url = url;
        auto attributes = make_web_view_attributes(settings);
        ASSERT_FALSE(attributes.is_error());
        EXPECT_EQ(attributes.value().url, expected);
    }
}
