/*
 * Tests the bridge's access decisions. The cases check how a calling page's URL is classified as
 * local or remote, how a command string splits into family and name, which grants a permission
 * table yields for a command, window label, web view label and origin, and how decide_access
 * combines these. A sample table with local grants, remote grants, one denied entry and wildcard
 * patterns drives the grant lookup. Each case gives the expected number of grants, and zero means
 * no grant list at all.
 */
#include "bridge/AccessDecision.h"

#include <gtest/gtest.h>

#include "description/ToolkitNames.h"

namespace kelvary {
namespace {

struct OriginCase {
    std::string url;
    bool local;
};

class CallOriginOf : public testing::TestWithParam<OriginCase> { };

// A local origin keeps an empty url and a remote one keeps the url as given.
TEST_P(CallOriginOf, IsLocalOnlyForTheAppSchemeOnLocalhost)
{
    auto origin = classify_call_origin(GetParam().url);
    EXPECT_EQ(origin.local, GetParam().local);
    EXPECT_EQ(origin.url, GetParam().local ? "" : GetParam().url);
}

// Only the app scheme (in any case) with host localhost and any port counts as local. Another
// host, a numeric loopback address, another scheme, or the form without slashes is remote.
INSTANTIATE_TEST_SUITE_P(Urls, CallOriginOf,
    testing::Values(OriginCase {"casement://localhost", true},
        OriginCase {"casement://localhost/index.html", true},
        OriginCase {"casement://localhost:8080/x", true}, OriginCase {"CASEMENT://localhost/", true},
        OriginCase {"casement://other/index.html", false}, OriginCase {"casement://127.0.0.1/", false},
        OriginCase {"http://localhost/", false}, OriginCase {"https://chat.kelvary.com", false},
        OriginCase {"null", false}, OriginCase {"", false}, OriginCase {"casement:localhost", false}));

struct CommandCase {
    std::string text;
    bool is_family;
    std::string family;
    std::string name;
};

TEST(ClassifyCommand, SplitsFamilyCommandsAtBars)
{
    // Only the exact lowercase plugin: prefix makes a family command. The family ends at the first
    // bar and the name at the next one, so extra parts are dropped and missing parts stay empty.
    for (auto const& [text, is_family, family, name] : std::vector<CommandCase> {
             {"plugin:window|show", true, "window", "show"},
             {"plugin:window|show|extra", true, "window", "show"},
             {"plugin:window", true, "window", ""},
             {"plugin:", true, "", ""},
             {"plugin:|", true, "", ""},
             {"Plugin:window|show", false, "", ""},
             {"plugin", false, "", ""},
             {"", false, "", ""},
         }) {
        auto classified = classify_command(text);
        EXPECT_EQ(classified.is_family, is_family) << text;
        EXPECT_EQ(classified.family, family) << text;
        EXPECT_EQ(classified.name, name) << text;
    }
}

CommandGrant grant(GrantOrigin origin, std::vector<std::string> windows, std::vector<std::string> webviews)
{
    // The trailing member of the grant is left unset.
    return {std::move(origin), std::move(windows), std::move(webviews), std::nullopt};
}

PermissionTable sample_table()
{
    // Patterns match case-sensitively and as a whole: ma* admits main but not Main, and win[0-9]
    // admits win5 but not win55. The denied entry for hide overrides the broad allowed one for
    // bad.example.com.
    PermissionTable table;
    table.allowed["plugin:window|show"] = {
        grant(LocalOrigin {}, {"ma*"}, {}),
        grant(RemoteOrigin {"https://*.example.com/*"}, {}, {"main"}),
    };
    table.allowed["plugin:window|hide"] = {grant(RemoteOrigin {"https://*.example.com/*"}, {}, {"*"})};
    table.denied["plugin:window|hide"] = {grant(RemoteOrigin {"https://bad.example.com/*"}, {}, {})};
    table.allowed["plugin:window|close"] = {
        grant(RemoteOrigin {"https://(a|b).example.com/*"}, {"*"}, {"*"}),
        grant(LocalOrigin {}, {"win[0-9]"}, {}),
    };
    return table;
}

struct GrantCase {
    std::string command;
    std::string window;
    std::string webview;
    CallOrigin origin;
    std::size_t grants;
};

class FindGrants : public testing::TestWithParam<GrantCase> { };

TEST_P(FindGrants, RetainsTheGrantsForTheCaller)
{
    AccessAuthority authority {sample_table()};
    auto const& [command, window, webview, origin, count] = GetParam();
    // The lookup runs under the authority's lock, which the test takes itself and holds for the
    // call.
    auto guard = authority.lock();
    auto grants = find_grants(authority, command, window, webview, origin);
    // A count of zero expects no list at all, not an empty list.
    if (count == 0) {
        EXPECT_FALSE(grants.has_value());
    } else {
        ASSERT_TRUE(grants.has_value());
        EXPECT_EQ(grants->size(), count);
    }
}

CallOrigin const local = CallOrigin::local_origin();
CallOrigin remote(std::string url)
{
    return CallOrigin::remote_origin(std::move(url));
}

// A grant applies when the window matches one of its window patterns or the web view matches one
// of its web view patterns. For example, the remote show case matches only through web view main.
// The close grant's (a|b) admits nothing for a.example.com. A trailing space or an empty command
// matches no table key.
INSTANTIATE_TEST_SUITE_P(Table, FindGrants,
    testing::Values(GrantCase {"plugin:window|show", "main", "x", local, 1},
        GrantCase {"plugin:window|show", "other", "x", local, 0},
        GrantCase {"plugin:window|show", "Main", "x", local, 0},
        GrantCase {"plugin:window|show", "other", "main", remote("https://a.example.com/p"), 1},
        GrantCase {"plugin:window|show", "main", "main", remote("https://example.org/"), 0},
        GrantCase {"plugin:window|hide", "w", "v", remote("https://good.example.com/x"), 1},
        GrantCase {"plugin:window|hide", "w", "v", remote("https://bad.example.com/x"), 0},
        GrantCase {"plugin:window|close", "w", "v", remote("https://a.example.com/x"), 0},
        GrantCase {"plugin:window|close", "win5", "v", local, 1},
        GrantCase {"plugin:window|close", "win55", "v", local, 0},
        GrantCase {"plugin:window|show ", "main", "x", local, 0}, GrantCase {"", "main", "main", local, 0}));

// Without an app manifest, a plain non-family command passes with no grant lookup. With a
// manifest, the same command is refused with the ACL message.
TEST(DecideAccess, RefusesApplicationCommandsOnlyUnderAnAppManifest)
{
    LabelledWindow window {"main"};
    for (bool manifest : {false, true}) {
        PermissionTable table;
        table.has_app_manifest = manifest;
        AccessAuthority authority {std::move(table)};
        auto outcome = decide_access(authority, window, "main", "inner_size", local);
        if (manifest) {
            ASSERT_TRUE(std::holds_alternative<AccessRefused>(outcome));
            EXPECT_EQ(std::get<AccessRefused>(outcome).message, "Command inner_size not allowed by ACL");
        } else {
            ASSERT_TRUE(std::holds_alternative<AccessGranted>(outcome));
            EXPECT_FALSE(std::get<AccessGranted>(outcome).command.is_family);
        }
    }
}

TEST(DecideAccess, PassesTheGrantsFoundWithTheCall)
{
    LabelledWindow window {"main"};
    AccessAuthority authority {sample_table()};
    // Window main matches ma*, so the local grant is found and handed over with the parsed family
    // and name.
    auto outcome = decide_access(authority, window, "main", "plugin:window|show", local);
    ASSERT_TRUE(std::holds_alternative<AccessGranted>(outcome));
    auto const& granted = std::get<AccessGranted>(outcome);
    EXPECT_EQ(granted.command.family, "window");
    EXPECT_EQ(granted.command.name, "show");
    ASSERT_TRUE(granted.grants.has_value());
    EXPECT_EQ(granted.grants->front(), sample_table().allowed["plugin:window|show"].front());

    // After the rename, window other no longer matches ma*, and web view x matches no pattern, so
    // the same call is refused. The decision reads the window's current label.
    window.rename("other");
    EXPECT_TRUE(std::holds_alternative<AccessRefused>(
        decide_access(authority, window, "x", "plugin:window|show", local)));
}

} // namespace
} // namespace kelvary
