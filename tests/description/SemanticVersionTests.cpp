/*
 * Runs parse_semantic_version over texts that must round-trip unchanged through to_string, and
 * texts it must refuse with the input quoted in the error. The rules follow from the cases.
 * Numbers and numeric prerelease parts may have no leading zeros, identifiers may not be empty and
 * use only letters, digits and hyphens, and there is at most one '+' section. The major number
 * goes up to 18446744073709551615, the largest 64-bit unsigned value, and one more is refused.
 */
#include "description/SemanticVersion.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kelvary {
namespace {

class ValidVersion : public testing::TestWithParam<std::string_view> { };

TEST_P(ValidVersion, ParsesAndWritesBackUnchanged)
{
    auto version = parse_semantic_version(GetParam());
    ASSERT_FALSE(version.is_error()) << version.error().message();
    EXPECT_EQ(version.value().to_string(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, ValidVersion,
    testing::Values("0.0.0", "0.1.1", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7",
        "1.0.0-x.7.z.92", "1.0.0-alpha-a.b-c", "1.0.0+20130313144700", "1.0.0+0123",
        "1.0.0-beta+exp.sha.5114f85", "1.2.3----RC-SNAPSHOT.12.9.1--.12+788", "18446744073709551615.0.0"));

class InvalidVersion : public testing::TestWithParam<std::string_view> { };

TEST_P(InvalidVersion, IsRefusedWithItsText)
{
    auto version = parse_semantic_version(GetParam());
    ASSERT_TRUE(version.is_error());
    EXPECT_NE(version.error().message().find(GetParam()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Texts, InvalidVersion,
    testing::Values("", "1", "1.2", "1.2.3.4", "01.1.1", "1.01.1", "1.1.01", "v1.2.3", " 1.2.3", "1.2.3 ",
        "1.2.3-", "1.2.3+", "1.2.3-+b", "1.2.3-0123", "1.2.3-alpha..1", "1.2.3-alpha_beta", "1.2.3+meta+more",
        "-1.2.3", "1.2.-3", "1..3", "18446744073709551616.0.0"));

TEST(SemanticVersion, SplitsIntoItsParts)
{
    // value() is read without a check because the text is valid; the split drops the '-' and '+'
    // before the prerelease and build text.
    auto version = parse_semantic_version("1.22.333-rc.1+build.5").value();
    EXPECT_EQ(version, (SemanticVersion {1, 22, 333, "rc.1", "build.5"}));
}

} // namespace
} // namespace kelvary
