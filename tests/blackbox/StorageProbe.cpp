// Makes the application's web view the way the application does, shows a page
// of the service's origin in it and either stores a cookie and a site-storage
// entry there ("write") or prints what it finds ("read"). It then ends the way
// the application does, at once, without closing anything first. Two runs with
// the same data folders show whether stored site data survives a restart.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "description/AppDescription.h"
#include "description/AssetTable.h"
#include "shell/WindowAttributes.h"
#include "shell/gtk/GLibMainLoop.h"
#include "shell/gtk/GtkShellWebView.h"
#include "shell/gtk/ProgramIdentity.h"

namespace {

constexpr char const* write_script = R"(
    document.cookie = 'kelvary_probe=cookie-value; max-age=86400; path=/; secure';
    localStorage.setItem('kelvary_probe', 'storage-value');
    'written ' + document.cookie;
)";
constexpr char const* read_script = R"(
    JSON.stringify({ cookie: document.cookie, storage: localStorage.getItem('kelvary_probe') });
)";

[[noreturn]] void fail(char const* what)
{
    std::fprintf(stderr, "storage probe: %s\n", what);
    std::exit(2);
}

void script_finished(GObject* view, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value)
        fail(error ? error->message : "the script failed");
    auto* text = jsc_value_to_string(value);
    std::printf("%s\n", text);
    std::fflush(stdout);
    // The application ends from inside its loop with the web view still alive.
    std::exit(0);
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer script)
{
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    webkit_web_view_evaluate_javascript(
        view, static_cast<char const*>(script), -1, nullptr, nullptr, nullptr, script_finished, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || (std::string(argv[1]) != "write" && std::string(argv[1]) != "read"))
        fail("usage: kelvary-storage-probe write|read");
    auto const* script = std::string(argv[1]) == "write" ? write_script : read_script;

    auto description = kelvary::build_app_description(kelvary::embedded_asset_table());
    if (description.is_error())
        fail("no application description");
    kelvary::set_program_identity(description.value());
    if (!gtk_init_check())
        fail("no display");

    auto const& settings = description.value().config.app.windows.front();
    auto attributes = kelvary::make_web_view_attributes(settings);
    if (attributes.is_error())
        fail("bad window settings");
    // The probe makes its web view as the shell does, with a bridge and a loop
    // of its own.
    kelvary::GLibMainLoop loop(g_main_context_default());
    kelvary::Bridge bridge(*description.value().authority);
    auto web_view = kelvary::GtkShellWebView::create(
        attributes.value(), kelvary::WebViewServices {description.value(), bridge, loop});
    if (web_view.is_error())
        fail("no web view");

    auto* window = gtk_window_new();
    gtk_window_set_child(GTK_WINDOW(window), web_view.value()->widget());
    gtk_window_present(GTK_WINDOW(window));
    g_signal_connect(web_view.value()->web_kit_view(), "load-changed", G_CALLBACK(load_changed),
        const_cast<char*>(script));
    // The page's origin is the service's own, without any network.
    webkit_web_view_load_html(web_view.value()->web_kit_view(), "<html><body>probe</body></html>",
        (std::string(settings.url.index() == 0 ? std::get<kelvary::ExternalUrl>(settings.url).url : "") + "/")
            .c_str());

    g_timeout_add_seconds(
        20, [](gpointer) -> gboolean { fail("timed out"); }, nullptr);
    while (true)
        g_main_context_iteration(nullptr, TRUE);
}
