// The GTK backend on a real display: the menu bar's actions on a real window
// and web view, and the web view as the application makes it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "WebViewFixture.h"
#include "description/AppDescription.h"
#include "description/AssetTable.h"
#include "shell/MenuModel.h"
#include "shell/gtk/GLibMainLoop.h"
#include "shell/gtk/GtkShellMenuBar.h"
#include "shell/gtk/GtkShellWebView.h"
#include "shell/gtk/GtkShellWindow.h"
#include "shell/gtk/ProductMark.h"

using namespace kelvary;
using kelvary::testing::evaluate_in;
using kelvary::testing::load_html_into;
using kelvary::testing::run_main_loop_for;
using kelvary::testing::run_main_loop_until;
using namespace std::chrono_literals;

namespace {

// The main window and its web view made by the backend, in an application of
// the test's own that never meets a running Kelvary on the session bus.
class GtkBackend : public ::testing::Test {
protected:
    // Runs once for the suite. The temporary data and cache folders are set before the engine can
    // read them, and if gtk_init_check finds no display the function returns with s_menu_bar still
    // null, which makes SetUp skip every test.
    static void SetUpTestSuite()
    {
        // The engine keeps site data under these folders; the test's own stay
        // apart from a user's and go away with the temporary folder.
        if (auto* folder = g_dir_make_tmp("kelvary-backend-XXXXXX", nullptr)) {
            auto data = std::string(folder) + "/data";
            auto cache = std::string(folder) + "/cache";
            g_setenv("XDG_DATA_HOME", data.c_str(), TRUE);
            g_setenv("XDG_CACHE_HOME", cache.c_str(), TRUE);
            g_mkdir_with_parents(cache.c_str(), 0700);
            // Set only when the temporary folder was made, so TearDownTestSuite removes nothing
            // otherwise.
            s_folder = folder;
            g_free(folder);
        }
        if (!gtk_init_check())
            return;
        auto built = build_app_description(embedded_asset_table());
        ASSERT_FALSE(built.is_error());
        s_description = new AppDescription(built.release_value());
        s_bridge = new Bridge(*s_description->authority);
        // The description, bridge and loop are shared by every test and handed to each new web
        // view through WebViewServices in SetUp.
        s_loop = new GLibMainLoop(g_main_context_default());
        install_product_mark(gdk_display_get_default());

        // One application for the whole suite: an application object stays on
        // the session bus a while after it is released.
        s_application = gtk_application_new("com.kelvary.chat.BackendTests", G_APPLICATION_NON_UNIQUE);
        // G_APPLICATION_NON_UNIQUE lets registration succeed without claiming or meeting another
        // instance with the same id on the session bus.
        ASSERT_TRUE(g_application_register(G_APPLICATION(s_application), nullptr, nullptr));
        s_menu_bar = new GtkShellMenuBar(s_application, s_description->default_window_icon);
        auto menu = build_default_menu(s_description->product, s_description->config, "Kelvary");
        ASSERT_FALSE(menu.is_error());
        // The default menu is built from the product, the config and a display name, and installed
        // once for the suite.
        ASSERT_FALSE(s_menu_bar->install(menu.value()).is_error());
    }

    // Each test gets a fresh window and web view made from the first configured window's settings,
    // which must therefore exist; the web view is placed in the window and given focus, which the
    // settings test checks.
    void SetUp() override
    {
        if (!s_menu_bar)
            GTEST_SKIP() << "no display";
        m_application = s_application;
        m_menu_bar = s_menu_bar;

        auto const& settings = s_description->config.app.windows.front();
        auto window_attributes = make_window_attributes(settings);
        auto web_view_attributes = make_web_view_attributes(settings);
        ASSERT_FALSE(window_attributes.is_error() || web_view_attributes.is_error());
        auto window
            = GtkShellWindow::create(m_application, m_menu_bar->model(), window_attributes.value(), 1);
        ASSERT_FALSE(window.is_error());
        m_window = window.release_value();
        auto web_view = GtkShellWebView::create(
            web_view_attributes.value(), WebViewServices {*s_description, *s_bridge, *s_loop});
        ASSERT_FALSE(web_view.is_error());
        m_web_view = web_view.release_value();
        m_window->set_web_view(*m_web_view);
        m_web_view->take_focus();
    }

    // The GTK window is destroyed before either wrapper is released, and the web view wrapper is
    // released before the window's.
    void TearDown() override
    {
        if (m_window)
            gtk_window_destroy(m_window->gtk_window());
        m_web_view.reset();
        m_window.reset();
    }

    WebKitWebView* view() const { return m_web_view->web_kit_view(); }

    void load_page(char const* html)
    {
        // The page is loaded under the application's https origin as its base address, so scripts
        // run as if served from there.
        auto loaded = load_html_into(view(), html, "https://chat.kelvary.com/");
        ASSERT_FALSE(loaded.is_error()) << loaded.error().message();
    }

    // The script's value as text: a string as itself, anything else as JSON.
    std::string evaluate(char const* script)
    {
        auto json = evaluate_in(view(), script);
        EXPECT_FALSE(json.is_error()) << script;
        if (json.is_error())
            return "<error>";
        // Parsing with exceptions off turns bad JSON into a discarded value instead of throwing;
        // such a value is not a string, so the raw JSON text is returned. The script 'ok' comes
        // back as "ok", a number 3 as "3".
        auto value = nlohmann::json::parse(json.value(), nullptr, false);
        return value.is_string() ? value.get<std::string>() : json.value();
    }

    void activate(char const* action)
    {
        // Actions are fired by name on the application with no parameter, as a menu item would.
        g_action_group_activate_action(G_ACTION_GROUP(m_application), action, nullptr);
    }

    // Reads the display clipboard asynchronously, spinning the main loop until the callback marks
    // the read done; gives nullopt when the clipboard holds no text.
    std::optional<std::string> clipboard_text()
    {
        struct Read {
            bool done {false};
            std::optional<std::string> text;
        } read;
        gdk_clipboard_read_text_async(
            gdk_display_get_clipboard(gdk_display_get_default()), nullptr,
            [](GObject* clipboard, GAsyncResult* async, gpointer data) {
                auto& read = *static_cast<Read*>(data);
                if (auto* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(clipboard), async, nullptr)) {
                    read.text = text;
                    g_free(text);
                }
                read.done = true;
            },
            &read);
        EXPECT_TRUE(run_main_loop_until([&] { return read.done; }));
        return read.text;
    }

    // Removes the whole temporary folder tree made in SetUpTestSuite.
    static void TearDownTestSuite()
    {
        if (!s_folder.empty()) {
            auto* folder = g_file_new_for_path(s_folder.c_str());
            remove_tree(folder);
            g_object_unref(folder);
        }
    }

    // Depth first: children go before their folder. For a plain file enumeration yields nothing,
    // so only the final delete acts.
    static void remove_tree(GFile* file)
    {
        if (auto* children = g_file_enumerate_children(file, G_FILE_ATTRIBUTE_STANDARD_NAME,
                G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr)) {
            while (auto* info = g_file_enumerator_next_file(children, nullptr, nullptr)) {
                auto* child = g_file_get_child(file, g_file_info_get_name(info));
                remove_tree(child);
                g_object_unref(child);
                g_object_unref(info);
            }
            g_object_unref(children);
        }
        g_file_delete(file, nullptr, nullptr);
    }

    // Created once in SetUpTestSuite and shared by every test in the suite.
    static inline std::string s_folder;
    static inline GtkApplication* s_application = nullptr;
    static inline GtkShellMenuBar* s_menu_bar = nullptr;
    static inline AppDescription* s_description = nullptr;
    static inline Bridge* s_bridge = nullptr;
    static inline GLibMainLoop* s_loop = nullptr;
    // Per-test copies of the shared application and menu bar, set in SetUp.
    GtkApplication* m_application {nullptr};
    GtkShellMenuBar* m_menu_bar {nullptr};
    std::unique_ptr<GtkShellWindow> m_window;
    std::unique_ptr<GtkShellWebView> m_web_view;
};

} // namespace

TEST_F(GtkBackend, CopyTakesThePageSelectionAndPasteFillsTheFocusedField)
{
    load_page("<p id=words>Selected page words</p><input id=field>");
    ASSERT_EQ(evaluate("getSelection().selectAllChildren(document.getElementById('words')); 'ok'"), "ok");
    activate("copy");
    std::optional<std::string> copied;
    // The clipboard takes its new contents asynchronously, so the copied text is read again on
    // each round until it matches or the wait ends.
    EXPECT_TRUE(run_main_loop_until([&] {
        copied = clipboard_text();
        return copied == "Selected page words";
    })) << "clipboard holds \""
        << copied.value_or("nothing") << "\"";

    // The clipboard is filled directly, so the paste action is tested apart from copy.
    gdk_clipboard_set_text(gdk_display_get_clipboard(gdk_display_get_default()), "pasted text");
    ASSERT_EQ(evaluate("document.getElementById('field').focus(); 'ok'"), "ok");
    activate("paste");
    std::string value;
    EXPECT_TRUE(run_main_loop_until([&] {
        value = evaluate("document.getElementById('field').value");
        return value == "pasted text";
    })) << "the field holds \""
        << value << "\"";

    // Selecting all and cutting empties the field, which shows cut removes the text and does not
    // only copy it.
    activate("select-all");
    activate("cut");
    EXPECT_TRUE(
        run_main_loop_until([&] { return evaluate("document.getElementById('field').value").empty(); }));
}

TEST_F(GtkBackend, AboutShowsTheNameVersionAndMarkAndNothingElse)
{
    activate("about");
    GtkAboutDialog* dialog = nullptr;
    ASSERT_TRUE(run_main_loop_until([&] {
        auto* toplevels = gtk_window_get_toplevels();
        // g_list_model_get_item returns a new reference, so each window is unreferenced after it
        // is checked.
        for (guint i = 0; i < g_list_model_get_n_items(toplevels) && !dialog; ++i) {
            auto* window = g_list_model_get_item(toplevels, i);
            if (GTK_IS_ABOUT_DIALOG(window))
                dialog = GTK_ABOUT_DIALOG(window);
            g_object_unref(window);
        }
        return dialog != nullptr;
    }));
    EXPECT_STREQ(gtk_about_dialog_get_program_name(dialog), "Kelvary");
    EXPECT_STREQ(gtk_about_dialog_get_version(dialog), "0.1.1");
    EXPECT_STREQ(gtk_about_dialog_get_logo_icon_name(dialog), product_mark_icon_name);
    EXPECT_TRUE(gtk_icon_theme_has_icon(
        gtk_icon_theme_get_for_display(gdk_display_get_default()), product_mark_icon_name))
        << "the product mark is not compiled in";
    // Each null result shows the dialog left that field unset.
    EXPECT_EQ(gtk_about_dialog_get_copyright(dialog), nullptr);
    EXPECT_EQ(gtk_about_dialog_get_comments(dialog), nullptr);
    EXPECT_EQ(gtk_about_dialog_get_website(dialog), nullptr);
    EXPECT_EQ(gtk_about_dialog_get_authors(dialog), nullptr);
    EXPECT_EQ(gtk_about_dialog_get_license(dialog), nullptr);

    // Asking again brings the same dialog forward instead of a second one.
    activate("about");
    // Gives a second dialog, if one were made, 200 ms to appear before counting the toplevels.
    run_main_loop_for(200ms);
    int dialogs = 0;
    auto* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = g_list_model_get_item(toplevels, i);
        dialogs += GTK_IS_ABOUT_DIALOG(window) ? 1 : 0;
        g_object_unref(window);
    }
    EXPECT_EQ(dialogs, 1);
    // The toplevel list belongs to the whole process, so the dialog is destroyed here and does not
    // carry into the next test.
    gtk_window_destroy(GTK_WINDOW(dialog));
}

TEST_F(GtkBackend, TheWebViewHasNoInspectorAutoplaysAndKeepsTheEnginesUserAgent)
{
    auto* settings = webkit_web_view_get_settings(view());
    EXPECT_FALSE(webkit_settings_get_enable_developer_extras(settings));
    EXPECT_TRUE(webkit_settings_get_enable_javascript(settings));
    EXPECT_FALSE(webkit_settings_get_media_playback_requires_user_gesture(settings));
    EXPECT_TRUE(webkit_settings_get_enable_tabs_to_links(settings));
    EXPECT_FALSE(webkit_settings_get_enable_back_forward_navigation_gestures(settings));
    EXPECT_EQ(webkit_website_policies_get_autoplay_policy(webkit_web_view_get_website_policies(view())),
        WEBKIT_AUTOPLAY_ALLOW);

    // A fresh settings object carries the engine's defaults, so an equal user agent shows the web
    // view never overrode it.
    auto* engine_defaults = webkit_settings_new();
    EXPECT_STREQ(webkit_settings_get_user_agent(settings), webkit_settings_get_user_agent(engine_defaults));
    g_object_unref(engine_defaults);

    // The default, persistent network session keeps site data on disk, which here lands in the
    // temporary folders set up for the suite.
    EXPECT_EQ(webkit_web_view_get_network_session(view()), webkit_network_session_get_default());
    EXPECT_FALSE(webkit_network_session_is_ephemeral(webkit_web_view_get_network_session(view())));
    // Either check passes: is_focus holds when the view is the focus within its window even while
    // the window itself lacks input focus.
    EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(view())) || gtk_widget_is_focus(GTK_WIDGET(view())));
}
