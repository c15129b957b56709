/*
 * Builds the default menu and renders each entry the way the Linux helpers present it: the item
 * text, its GTK-style accelerator or "-" when it has none, the app. action name, and a page-first
 * marker. Separators and items that is_shown_on_linux rejects are skipped, and a rejected submenu
 * is recorded as left out, so the expected list fixes both which entries survive and their order.
 * Services and Hide Others are absent from the expectation, and the whole Help submenu is left
 * out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/MenuModel.h"
#include "shell/gtk/LinuxMenuConventions.h"

using namespace kelvary;

TEST(LinuxMenu, UsesLinuxShortcutsAndLeavesOutWhatDoesNothingThere)
{
    ProductInfo product {"Kelvary", SemanticVersion {0, 1, 1, "", ""}, "", "", "kelvary"};
    auto built = build_default_menu(product, AppConfig {}, "Kelvary");
    ASSERT_FALSE(built.is_error());
    auto const& menu = built.value();
    std::vector<std::string> shown;
    for (auto const& submenu : menu.submenus) {
        if (!is_shown_on_linux(submenu)) {
            shown.push_back("(" + submenu.text + " left out)");
            continue;
        }
        for (auto const& item : submenu.items) {
            if (item.kind == MenuItemKind::Separator || !is_shown_on_linux(item))
                continue;
            // Only the edit commands from Undo to Select All carry the page-first marker in the
            // expectation below.
            shown.push_back(item.text + " " + linux_accelerator(item).value_or("-") + " app."
                + std::string(linux_action_name(item)) + (is_page_first_shortcut(item) ? " page-first" : ""));
        }
    }
    std::vector<std::string> const expected = {
        "About Kelvary - app.about",
        "Hide Kelvary - app.hide",
        "Quit Kelvary <Control>q app.quit",
        "Close Window <Control>w app.close-window",
        "Undo <Control>z app.undo page-first",
        "Redo <Control><Shift>z app.redo page-first",
        "Cut <Control>x app.cut page-first",
        "Copy <Control>c app.copy page-first",
        "Paste <Control>v app.paste page-first",
        "Select All <Control>a app.select-all page-first",
        "Toggle Full Screen F11 app.toggle-fullscreen",
        "Minimize <Control>m app.minimize",
        "Zoom - app.zoom",
        "Close Window <Control>w app.close-window",
        "(Help left out)",
    };
    EXPECT_EQ(shown, expected);
}
