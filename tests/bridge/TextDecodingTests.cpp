/*
 * Checks percent_decode followed by to_valid_utf8 on one table of inputs. Escapes decode in either
 * letter case, incomplete or non-hex escapes stay as written, and decoded bytes that are not valid
 * UTF-8 become replacement characters.
 */
#include "bridge/TextDecoding.h"
#include "description/Utf8.h"

#include <gtest/gtest.h>

namespace kelvary {
namespace {

struct DecodeCase {
    std::string input;
    std::string decoded;
};

class PercentThenUtf8 : public testing::TestWithParam<DecodeCase> { };

TEST_P(PercentThenUtf8, DecodesEveryText)
{
    EXPECT_EQ(to_valid_utf8(percent_decode(GetParam().input)), GetParam().decoded);
}

// The %zz%41 row shows that a bad escape is copied as is and scanning resumes right after it, so
// the next valid escape still decodes.
INSTANTIATE_TEST_SUITE_P(Texts, PercentThenUtf8,
    testing::Values(DecodeCase {"%69ndex", "index"}, DecodeCase {"a%2fb%2F", "a/b/"}, DecodeCase {"%", "%"},
        DecodeCase {"%4", "%4"}, DecodeCase {"%zz%41", "%zzA"}, DecodeCase {"%E2%82%AC", "\xE2\x82\xAC"},
        DecodeCase {"%FF", "\xEF\xBF\xBD"}, DecodeCase {"%E2%82", "\xEF\xBF\xBD"},
        DecodeCase {"%E2%82x", "\xEF\xBF\xBDx"}, DecodeCase {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        DecodeCase {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        DecodeCase {"%F0%9F%98%80", "\xF0\x9F\x98\x80"}, DecodeCase {"%00", std::string(1, '\0')}));

} // namespace
} // namespace kelvary
