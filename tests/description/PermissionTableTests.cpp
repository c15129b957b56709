/*
 * Checks that make_permission_table yields an authority that allows and denies nothing. Also
 * checks that AccessAuthority takes a hand-built table over as given: its allow lists, scopes and
 * manifest flag, plus one cache per command scope id. Both tests hold the guard from lock() while
 * reading allowed, denied and scopes.
 */
#include "description/AccessAuthority.h"
#include "description/PermissionTable.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kelvary {
namespace {

using namespace std::string_view_literals;

TEST(PermissionTable, GrantsAndDeniesNothing)
{
    AccessAuthority authority {make_permission_table()};
    auto guard = authority.lock();
    for (auto key : {"plugin:webview|print"sv, "plugin:__CASEMENT_CHAN__|fetch"sv, "greet"sv, ""sv}) {
        EXPECT_EQ(authority.allowed().find(key), authority.allowed().end()) << key;
        EXPECT_EQ(authority.denied().find(key), authority.denied().end()) << key;
    }
    EXPECT_TRUE(authority.scopes().command_scopes.empty());
    EXPECT_TRUE(authority.scopes().global_scopes.empty());
    EXPECT_FALSE(authority.has_app_manifest());
}

TEST(AccessAuthority, TakesOverTheTableAndCreatesOneCachePerCommandScope)
{
    PermissionTable table;
    // The grant names scope id 7, while ids 7 and 9 both get scopes. Id 9 has no grant yet still
    // gets a cache, so caches follow the scope table rather than the grants.
    table.allowed["plugin:a|b"].push_back(CommandGrant {LocalOrigin {}, {"main"}, {"*"}, 7});
    table.command_scopes[7] = Scope {{nlohmann::json {{"path", "x"}}}, {}};
    table.command_scopes[9] = Scope {};
    table.global_scopes["a"] = Scope {};
    table.has_app_manifest = true;

    AccessAuthority authority {table};
    auto guard = authority.lock();
    EXPECT_EQ(authority.allowed(), table.allowed);
    EXPECT_TRUE(authority.denied().empty());
    EXPECT_TRUE(authority.has_app_manifest());
    EXPECT_EQ(authority.scopes().command_scopes.size(), 2u);
    EXPECT_EQ(authority.scopes().global_scopes.count("a"), 1u);
    ASSERT_EQ(authority.scopes().command_caches.size(), 2u);
    EXPECT_TRUE(authority.scopes().command_caches.at(7).allow.empty());
    EXPECT_TRUE(authority.scopes().command_caches.contains(9));
}

} // namespace
} // namespace kelvary
