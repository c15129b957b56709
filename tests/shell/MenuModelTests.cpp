/*
 * Checks build_default_menu: the submenu tree with each item's shortcut and action message, the
 * identifiers, how the running name is trimmed and its ampersands handled, and the About metadata.
 * strip_mnemonics and generate_menu_id are also tested on their own. default_menu builds from one
 * fixed product record and records a failure if building fails. describe renders items in a Mac
 * notation with modifiers always in the order Ctrl, Opt, Shift, Cmd, so the expected strings do
 * not depend on how a modifier set is stored.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "description/ToolkitNames.h"
#include "shell/MenuIds.h"
#include "shell/MenuModel.h"
#include "shell/MnemonicText.h"

using namespace kelvary;

namespace {

ProductInfo kelvary_product()
{
    return {"Kelvary", SemanticVersion {0, 1, 1, "", ""}, "Kelvary Team", "A native desktop app for Kelvary",
        "kelvary"};
}

// running_name is passed straight through, so tests can vary the shown application name while the
// product record stays fixed.
MenuModel default_menu(std::string_view running_name = "Kelvary", AppConfig const& config = {})
{
    auto menu = build_default_menu(kelvary_product(), config, running_name);
    EXPECT_FALSE(menu.is_error());
    return menu.release_value();
}

// One line per item in the Mac notation: text, shortcut and action message.
std::string describe(MenuItem const& item)
{
    // Separator, Services and About items render as fixed markers and never reach the shortcut
    // code; only Predefined items fall through.
    switch (item.kind) {
    case MenuItemKind::Separator:
        return "---";
    case MenuItemKind::Services:
        return item.text + " [services]";
    case MenuItemKind::About:
        return item.text + " [about]";
    case MenuItemKind::Predefined:
        break;
    }
    // The modifier order is fixed by the checks below, so Shift plus Command with key z gives
    // "Shift+Cmd+z".
    std::string shortcut;
    if (item.shortcut) {
        if (item.shortcut->has(Modifier::Control))
            shortcut += "Ctrl+";
        if (item.shortcut->has(Modifier::Option))
            shortcut += "Opt+";
        if (item.shortcut->has(Modifier::Shift))
            shortcut += "Shift+";
        if (item.shortcut->has(Modifier::Command))
            shortcut += "Cmd+";
        shortcut += item.shortcut->key;
    }
    // "-" stands for no shortcut, as in "Zoom - performZoom:".
    return item.text + " " + (shortcut.empty() ? "-" : shortcut) + " "
        + std::string(action_message(item.action));
}

std::vector<std::string> describe(Submenu const& submenu)
{
    std::vector<std::string> lines;
    for (auto const& item : submenu.items)
        lines.push_back(describe(item));
    return lines;
}

} // namespace

TEST(DefaultMenu, HasTheMacMenuTreeWithItsShortcutsAndActions)
{
    auto menu = default_menu();
    using Lines = std::vector<std::string>;
    std::vector<std::pair<std::string, Lines>> const expected = {
        {"Kelvary",
            {"About Kelvary [about]", "---", "Services [services]", "---", "Hide Kelvary Cmd+h hide:",
                "Hide Others Opt+Cmd+h hideOtherApplications:", "---", "Quit Kelvary Cmd+q terminate:"}},
        {"File", {"Close Window Cmd+w performClose:"}},
        {"Edit",
            {"Undo Cmd+z undo:", "Redo Shift+Cmd+z redo:", "---",
                "Cut Cmd+x cut:", "Copy Cmd+c copy:", "Paste Cmd+v paste:", "Select All Cmd+a selectAll:"}},
        {"View", {"Toggle Full Screen Ctrl+Cmd+f toggleFullScreen:"}},
        {"Window",
            {"Minimize Cmd+m performMiniaturize:", "Zoom - performZoom:", "---",
                "Close Window Cmd+w performClose:"}},
        {"Help", {}},
    };
    // ASSERT stops the test before indexing if the submenu count differs; every submenu and item
    // must also be enabled.
    ASSERT_EQ(menu.submenus.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(menu.submenus[i].text, expected[i].first);
        EXPECT_EQ(describe(menu.submenus[i]), expected[i].second) << "in " << expected[i].first;
        EXPECT_TRUE(menu.submenus[i].enabled);
        for (auto const& item : menu.submenus[i].items)
            EXPECT_TRUE(item.enabled) << item.text;
    }
}

TEST(DefaultMenu, WindowAndHelpHaveTheirFixedIdentifiersAndEverythingElseAUniqueOne)
{
    auto menu = default_menu();
    // The Window and Help submenus carry the fixed identifiers from ToolkitNames, and looking up
    // an unknown id gives nullptr.
    ASSERT_NE(menu.find_submenu(names::windows_menu_id), nullptr);
    EXPECT_EQ(menu.find_submenu(names::windows_menu_id)->text, "Window");
    ASSERT_NE(menu.find_submenu(names::help_menu_id), nullptr);
    EXPECT_EQ(menu.find_submenu(names::help_menu_id)->text, "Help");
    EXPECT_EQ(menu.find_submenu("no such menu"), nullptr);

    std::set<std::string> seen;
    // A generated id must be a non-empty string of digits only, and the set is shared across two
    // separately built menus, so a repeat within or between builds fails.
    auto expect_generated = [&](std::string const& id) {
        EXPECT_FALSE(id.empty());
        EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
        EXPECT_TRUE(seen.insert(id).second) << "duplicate identifier " << id;
    };
    auto second_menu = default_menu();
    for (auto const* model : {&menu, &second_menu}) {
        for (auto const& submenu : model->submenus) {
            if (submenu.id != names::windows_menu_id && submenu.id != names::help_menu_id)
                expect_generated(submenu.id);
            for (auto const& item : submenu.items)
                expect_generated(item.id);
        }
    }
}

TEST(DefaultMenu, TheApplicationNameIsTrimmedAndMayBeMissing)
{
    struct Case {
        std::string running_name;
        std::string about;
        std::string hide;
        std::string quit;
    };
    // An empty or whitespace-only name leaves the bare verbs, surrounding whitespace is trimmed,
    // and a doubled ampersand shows as one, so "Fish && Chips" gives "About Fish & Chips".
    Case const cases[] = {
        {"", "About", "Hide", "Quit"},
        {" \t", "About", "Hide", "Quit"},
        {"Kelvary \n", "About Kelvary", "Hide Kelvary", "Quit Kelvary"},
        {"Fish && Chips", "About Fish & Chips", "Hide Fish & Chips", "Quit Fish & Chips"},
    };
    for (auto const& [running_name, about, hide, quit] : cases) {
        auto menu = default_menu(running_name);
        auto const& items = menu.submenus.front().items;
        // items[4] is Hide, after About, a separator, Services and a separator in the tree checked
        // above.
        EXPECT_EQ(menu.submenus.front().text, "Kelvary") << "named after the product, not the process";
        EXPECT_EQ(items.front().text, about);
        EXPECT_EQ(items[4].text, hide);
        EXPECT_EQ(items.back().text, quit);
    }
}

TEST(DefaultMenu, AboutCarriesOnlyNameAndVersionUnlessThePackagingSectionSetsMore)
{
    // With the default config only the name and the version, "0.1.1" from SemanticVersion {0, 1,
    // 1}, are set.
    auto plain = default_menu().submenus.front().items.front().about;
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "Kelvary");
    EXPECT_EQ(plain->version, "0.1.1");
    EXPECT_FALSE(plain->copyright || plain->authors || plain->comments || plain->credits || plain->icon);
    EXPECT_FALSE(plain->short_version || plain->license || plain->website || plain->website_label);
    EXPECT_FALSE(plain->is_empty());
    EXPECT_TRUE(AboutMetadata {}.is_empty());

    AppConfig config;
    config.bundle.copyright = "(c) Kelvary";
    config.bundle.publisher = "Kelvary Ltd";
    auto full = default_menu("Kelvary", config).submenus.front().items.front().about;
    ASSERT_TRUE(full);
    EXPECT_EQ(full->copyright, "(c) Kelvary");
    EXPECT_EQ(full->authors, (std::vector<std::string> {"Kelvary Ltd"}));
}

TEST(MnemonicText, MarkersAreRemovedAndDoubledOnesKept)
{
    // A lone & is removed and && yields one &, so "&&&" is a kept pair plus a removed marker
    // giving "&", and a trailing & is dropped.
    std::pair<std::string, std::string> const cases[] = {
        {"&Copy", "Copy"},
        {"C&lose Window", "Close Window"},
        {"Select &All", "Select All"},
        {"Fish && Chips", "Fish & Chips"},
        {"&&&", "&"},
        {"&&&&", "&&"},
        {"Trailing&", "Trailing"},
        {"", ""},
        {"No markers", "No markers"},
    };
    for (auto const& [stored, shown] : cases)
        EXPECT_EQ(strip_mnemonics(stored), shown) << stored;
}

TEST(MenuIds, AreDistinctAcrossThreads)
{
    // Each thread writes its own 1000-slot slice, so the vector needs no lock; the set keeps all
    // 4000 only if no id repeats.
    std::vector<std::string> ids(4000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < 1000; ++i)
                ids[t * 1000 + i] = generate_menu_id();
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}
