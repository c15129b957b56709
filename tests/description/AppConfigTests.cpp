/*
 * Pins the values make_app_config returns and the AppDescription that build_app_description
 * assembles from the embedded asset table. Each test builds a fresh config and compares fields one
 * by one, so a change to a window size, the policy text, identity or bundle settings shows up as a
 * named failing expectation.
 */
#include "description/AppConfig.h"
#include "description/AppDescription.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kelvary {
namespace {

TEST(AppConfig, HoldsExactlyTheMainWindowTitledWithTheProductName)
{
    auto config = make_app_config();
    // ASSERT before front(), so an empty window list stops the test before any element is read.
    ASSERT_EQ(config.app.windows.size(), 1u);
    auto const& window = config.app.windows.front();
    EXPECT_EQ(window.label, "main");
    ASSERT_TRUE(config.identity.productName.has_value());
    // The title is tied both to productName and to a literal, so neither can change alone without
    // a failure.
    EXPECT_EQ(window.title, *config.identity.productName);
    EXPECT_EQ(window.title, "Kelvary");
}

TEST(AppConfig, MainWindowLoadsTheServiceAtItsSize)
{
    auto config = make_app_config();
    auto const& window = config.app.windows.front();
    // The window URL is a variant. get_if yields null unless it holds an ExternalUrl, and the
    // ASSERT stops the test before that pointer is dereferenced.
    auto const* url = std::get_if<ExternalUrl>(&window.url);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->url, "https://chat.kelvary.com");
    EXPECT_EQ(window.width, 1200.0);
    EXPECT_EQ(window.height, 800.0);
    EXPECT_EQ(window.minWidth, 900.0);
    EXPECT_EQ(window.minHeight, 600.0);
    // Maximum size and position are checked as absent, not as zero.
    EXPECT_FALSE(window.maxWidth.has_value());
    EXPECT_FALSE(window.maxHeight.has_value());
    EXPECT_FALSE(window.x.has_value());
    EXPECT_FALSE(window.y.has_value());
    EXPECT_TRUE(window.create);
    EXPECT_TRUE(window.resizable);
    EXPECT_TRUE(window.decorations);
    EXPECT_TRUE(window.dragDropEnabled);
    EXPECT_FALSE(window.transparent);
    EXPECT_FALSE(window.incognito);
    EXPECT_FALSE(window.userAgent.has_value());
    EXPECT_FALSE(window.devtools.has_value());
    EXPECT_FALSE(window.zoomHotkeysEnabled);
}

TEST(AppConfig, CarriesThePolicyTextUnchanged)
{
    auto config = make_app_config();
    ASSERT_TRUE(config.app.security.csp.has_value());
    // csp is an optional variant, so it is dereferenced only after has_value and read as text only
    // if it holds a std::string.
    auto const* policy = std::get_if<std::string>(&*config.app.security.csp);
    ASSERT_NE(policy, nullptr);
    // Length, full equality with content_security_policy, and the start and end are all checked,
    // so a failing run shows where the text changed as well as that it changed.
    EXPECT_EQ(policy->size(), 302u);
    EXPECT_EQ(*policy, content_security_policy);
    EXPECT_TRUE(policy->starts_with("default-src 'self' https: wss: data: blob:; script-src"));
    EXPECT_TRUE(policy->ends_with("frame-src 'self' https:"));
    EXPECT_FALSE(config.app.security.devCsp.has_value());
    EXPECT_EQ(config.app.security.dangerousDisableAssetCspModification, DisabledCspModification {false});
    EXPECT_FALSE(config.app.security.freezePrototype);
    EXPECT_TRUE(std::holds_alternative<PlainPattern>(config.app.security.pattern));
    EXPECT_FALSE(config.app.security.headers.has_value());
}

TEST(AppConfig, BuildAndPackagingSections)
{
    auto config = make_app_config();
    EXPECT_EQ(config.identity.identifier, "com.kelvary.chat");
    EXPECT_EQ(config.identity.version, "0.1.1");
    ASSERT_TRUE(config.build.frontendDist.has_value());
    EXPECT_TRUE(std::holds_alternative<FrontendDirectory>(*config.build.frontendDist));
    EXPECT_EQ(config.build.devUrl, "https://chat.kelvary.com");
    // The icon list is compared in order, so reordering the entries also fails.
    EXPECT_EQ(config.bundle.icon,
        (std::vector<std::string> {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
            "icons/icon.icns", "icons/icon.ico"}));
    // The About panel relies on both being absent.
    EXPECT_FALSE(config.bundle.copyright.has_value());
    EXPECT_FALSE(config.bundle.publisher.has_value());
    EXPECT_FALSE(config.app.withGlobalApi);
    EXPECT_FALSE(config.app.trayIcon.has_value());
    EXPECT_TRUE(config.plugins.empty());
}

TEST(AppDescription, IsAssembledFromTheCompiledInParts)
{
    // The description is built from the real embedded table, and the builder's message is printed
    // if building fails.
    auto built = build_app_description(embedded_asset_table());
    ASSERT_FALSE(built.is_error()) << built.error().message();
    auto const& description = built.value();
    EXPECT_EQ(description.product.name, "Kelvary");
    ASSERT_TRUE(description.default_window_icon.has_value());
    EXPECT_EQ(description.default_window_icon->pixels.data(), default_window_icon().pixels.data())
        << "the icon must point at the compiled-in pixels, not a copy";
    EXPECT_FALSE(description.app_icon.has_value());
    EXPECT_FALSE(description.global_page_scripts.has_value());
    EXPECT_TRUE(std::holds_alternative<PlainPattern>(description.pattern));
    ASSERT_NE(description.authority, nullptr);
    EXPECT_FALSE(description.authority->has_app_manifest());
    // The start page must be reachable through the description's assets, showing the table passed
    // to the builder was carried into it.
    EXPECT_TRUE(description.assets.lookup("/index.html").has_value());
}

} // namespace
} // namespace kelvary
