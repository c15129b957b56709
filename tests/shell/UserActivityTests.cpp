/*
 * Checks handed_over_address: only a web-browsing activity whose address parses yields the
 * address, returned unchanged. A non-browsing activity, an empty address or an unparseable one
 * yields nothing.
 */
#include <gtest/gtest.h>

#include "shell/UserActivity.h"

using namespace kelvary;

TEST(UserActivity, OnlyAWebBrowsingActivityWithAnAddressThatParsesOpensIt)
{
    struct Case {
        bool web_browsing;
        char const* address;
        bool opens;
    };
    for (auto const& [web_browsing, address, opens] : {
             Case {true, "https://chat.kelvary.com/room/1", true},
             Case {false, "https://chat.kelvary.com/room/1", false},
             Case {true, "", false},
             Case {true, "not a url", false},
         }) {
        auto opened = handed_over_address(web_browsing, address);
        EXPECT_EQ(opened.has_value(), opens) << address;
        if (opened) {
            EXPECT_EQ(*opened, address);
        }
    }
}
