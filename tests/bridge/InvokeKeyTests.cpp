/*
 * Checks z85_encode and InvokeKey. Encoding works on whole four-byte groups: empty input gives an
 * empty string, and any other length that is not a multiple of four gives nullopt. Generated keys
 * are twenty characters drawn from the 85-character alphabet and differ between generations.
 * process_invoke_key hands back the same object on every call, and matches accepts only an
 * identical byte sequence.
 */
#include "bridge/InvokeKey.h"
#include "bridge/Z85.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace kelvary {
namespace {

TEST(Z85, EncodesTheReferenceVector)
{
    std::array<std::uint8_t, 8> bytes {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(bytes), "HelloWorld");
    // All-ones input exercises the largest possible four-byte group.
    std::array<std::uint8_t, 4> extremes {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(z85_encode(extremes), "%nSc0");
    EXPECT_EQ(z85_encode(std::span<std::uint8_t const> {}), "");
    // Three bytes do not make a whole group, so encoding is refused rather than padded.
    std::array<std::uint8_t, 3> uneven {};
    EXPECT_EQ(z85_encode(uneven), std::nullopt);
}

TEST(InvokeKey, IsTwentyZ85CharactersAndFreshPerGeneration)
{
    std::string const alphabet
        = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        auto key = InvokeKey::generate();
        ASSERT_EQ(key.text().size(), 20u);
        EXPECT_EQ(key.text().find_first_not_of(alphabet), std::string::npos) << key.text();
        seen.insert(key.text());
    }
    // A repeated key would shrink the set below eight.
    EXPECT_EQ(seen.size(), 8u);
    // Equal addresses show that one shared key serves the process instead of a new one per call.
    EXPECT_EQ(&process_invoke_key(), &process_invoke_key());
}

TEST(InvokeKey, MatchesOnlyTheSameBytes)
{
    auto key = InvokeKey::from_text("abcdefghij0123456789");
    EXPECT_TRUE(key.matches("abcdefghij0123456789"));
    // The rejected texts are empty, one character short, one character long, differ in case,
    // differ in the last character, or hold an embedded NUL. The NUL case is built with an
    // explicit length so it is not cut short.
    for (std::string const& other : std::vector<std::string> {"", "abcdefghij012345678",
             "abcdefghij01234567890", "Abcdefghij0123456789", "abcdefghij012345678X",
             std::string("abcdefghij\0"
                         "123456789",
                 20)})
        EXPECT_FALSE(key.matches(other)) << other;
}

} // namespace
} // namespace kelvary
