/*
 * Checks make_product_info against the default configuration and its failure on a version that is
 * not full semantic-version text or is missing. Also checks the layout of default_window_icon's 32
 * by 32 pixels.
 */
#include "description/ProductInfo.h"

#include <gtest/gtest.h>

namespace kelvary {
namespace {

TEST(ProductInfo, ComesFromTheConfigurationAndConstants)
{
    auto product = make_product_info(make_app_config());
    ASSERT_FALSE(product.is_error()) << product.error().message();
    EXPECT_EQ(product.value().name, "Kelvary");
    EXPECT_EQ(product.value().version, (SemanticVersion {0, 1, 1, "", ""}));
    EXPECT_EQ(product.value().version.to_string(), "0.1.1");
    EXPECT_EQ(product.value().authors, "Kelvary Team");
    EXPECT_EQ(product.value().description, "A native desktop app for Kelvary");
    EXPECT_EQ(product.value().package_name, "kelvary");
}

TEST(ProductInfo, FailsOnAVersionThatDoesNotParse)
{
    auto config = make_app_config();
    // '0.1' lacks the patch number, and the error must quote the text. An absent version fails as
    // well.
    config.identity.version = "0.1";
    auto product = make_product_info(config);
    ASSERT_TRUE(product.is_error());
    EXPECT_NE(product.error().message().find("0.1"), std::string::npos);

    config.identity.version.reset();
    EXPECT_TRUE(make_product_info(config).is_error());
}

TEST(DefaultWindowIcon, IsA32By32MarkWithATransparentMargin)
{
    auto icon = default_window_icon();
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    ASSERT_EQ(icon.pixels.size(), 4096u);

    // Pixels are four bytes each, row by row, so (x, y) starts at (y*32 + x)*4 and byte +3 is
    // alpha; 32*32*4 gives the 4096 bytes asserted above. For example, the alpha of (16, 16) is
    // byte (16*32 + 16)*4 + 3 = 2115.
    auto alpha = [&](std::uint32_t x, std::uint32_t y) { return icon.pixels[(y * 32 + x) * 4 + 3]; };
    for (auto [x, y] : {std::pair {0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}})
        EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(3, 16), 255) << "the blue square reaches close to the edge";

    // The square itself is blue; the emblem on it is white.
    auto const* edge = &icon.pixels[(16 * 32 + 3) * 4];
    // Byte 2 must exceed byte 0 at the edge, while the emblem pixel is above 240 in all three
    // colour bytes.
    EXPECT_GT(edge[2], edge[0]);
    auto const* emblem = &icon.pixels[(16 * 32 + 8) * 4];
    EXPECT_GT(emblem[0], 240);
    EXPECT_GT(emblem[1], 240);
    EXPECT_GT(emblem[2], 240);
}

} // namespace
} // namespace kelvary
