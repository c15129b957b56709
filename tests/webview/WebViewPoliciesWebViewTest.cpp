// The shell's answers to a real WebKitGTK web view's questions: navigations,
// new windows, downloads, script dialogs, camera requests, file inputs, the
// mouse's back and forward buttons, evaluations before the first page and a
// content process that ends.

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include <gdk/x11/gdkx.h>
#include <glib/gstdio.h>

#include "ShellWebViewFixture.h"
#include "shell/DragEvent.h"
#include "shell/gtk/MediaPermissionPrompt.h"

namespace kelvary::testing {
namespace {

std::vector<GtkWindow*> toplevels()
{
    std::vector<GtkWindow*> windows;
    auto* list = gtk_window_get_toplevels();
    for (guint index = 0; index < g_list_model_get_n_items(list); ++index) {
        auto* window = GTK_WINDOW(g_list_model_get_item(list, index));
        if (gtk_widget_get_visible(GTK_WIDGET(window)))
            windows.push_back(window);
        g_object_unref(window);
    }
    return windows;
}

GtkWidget* find_named(GtkWidget* root, char const* name)
{
    if (g_strcmp0(gtk_widget_get_name(root), name) == 0)
        return root;
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (auto* found = find_named(child, name))
            return found;
    }
    return nullptr;
}

GtkWindow* wait_for_window(std::function<bool(GtkWindow*)> const& matches)
{
    GtkWindow* found = nullptr;
    (void)run_main_loop_until([&] {
        for (auto* window : toplevels()) {
            if (matches(window))
                found = window;
        }
        return found != nullptr;
    });
    return found;
}

class PoliciesTest : public ShellWebViewTest {
protected:
    // Pages may ask for the camera, and get the engine's stand-in devices.
    void use_mock_camera()
    {
        auto* settings = webkit_web_view_get_settings(web_view());
        webkit_settings_set_enable_media_stream(settings, TRUE);
        webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    }

    // A page whose body is one block filling the view, around `body`.
    std::string marked_page(std::string const& body = "")
    {
        return "<!doctype html><html><body style='margin:0'><div style='width:100vw;height:100vh'>" + body
            + "</div></body></html>";
    }
};

TEST_F(PoliciesTest, LinksNavigateInPlaceAndNewWindowsOpenNothing)
{
    server().add_page("/other.html", "text/html", marked_page("other site"));
    load_page(marked_page("<a id='plain' href='" + server().http_url("/other.html")
        + "'>other</a><a id='blank' target='_blank' href='/other.html'>new</a>"));
    auto const windows = toplevels().size();
    auto const page = std::string(webkit_web_view_get_uri(web_view()));

    // A script opening a window gets none, and a link to a new window does
    // nothing at all.
    EXPECT_EQ(js("window.open('/other.html') === null"), "true");
    js("document.getElementById('blank').click(); true");
    run_main_loop_for(700ms);
    EXPECT_EQ(webkit_web_view_get_uri(web_view()), page);
    EXPECT_EQ(toplevels().size(), windows);

    // A link to another site navigates the web view itself.
    js("document.getElementById('plain').click(); true");
    EXPECT_TRUE(run_main_loop_until([&] {
        return std::string(webkit_web_view_get_uri(web_view())) == server().http_url("/other.html");
    }));
    EXPECT_EQ(toplevels().size(), windows);
}

TEST_F(PoliciesTest, NoFrameEverShowsADocumentOfTheBridgeScheme)
{
    load_page(marked_page());
    auto const page = std::string(webkit_web_view_get_uri(web_view()));
    auto const bridge_url = std::string(names::bridge_scheme) + "://localhost/";
    // The top frame by script and by link, and a frame inside the page.
    js("location.href = " + js_string(bridge_url) + "; true");
    run_main_loop_for(700ms);
    EXPECT_EQ(webkit_web_view_get_uri(web_view()), page);
    js("const a = document.createElement('a'); a.href = " + js_string(bridge_url + "x")
        + "; document.body.append(a); a.click(); true");
    run_main_loop_for(700ms);
    EXPECT_EQ(webkit_web_view_get_uri(web_view()), page);
    js("const f = document.createElement('iframe'); f.src = " + js_string(bridge_url + "frame")
        + "; document.body.append(f); true");
    run_main_loop_for(700ms);
    // A frame whose navigation was refused stays on its first, same-origin
    // blank document; one on the bridge scheme would be out of reach.
    EXPECT_EQ(js("(() => { try { return frames[0].location.href; } catch (e) { return 'elsewhere'; } })()"),
        "\"about:blank\"");
    EXPECT_EQ(js("typeof " + internals + ".invoke"), "\"function\"");
}

TEST_F(PoliciesTest, NothingIsEverDownloaded)
{
    struct Seen {
        int started {0};
        int failed {0};
        int finished_with_file {0};
    } seen;
    auto* session = webkit_web_view_get_network_session(web_view());
    auto const started = g_signal_connect(session, "download-started",
        G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
            auto* seen = static_cast<Seen*>(data);
            ++seen->started;
            g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError*, gpointer data) {
                ++static_cast<Seen*>(data)->failed;
            }),
                seen);
            g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* download, gpointer data) {
                if (webkit_download_get_destination(download))
                    ++static_cast<Seen*>(data)->finished_with_file;
            }),
                seen);
        }),
        &seen);

    server().add_page("/file.bin", "application/octet-stream", std::string("\x7f\0\x01\x02binary", 10));
    load_page(marked_page("<a id='download' download='saved.bin' href='/file.bin'>download</a>"));
    js("window.stays = true; document.getElementById('download').click(); true");
    run_main_loop_for(1s);
    // A response the engine cannot show fails to load; the page stays.
    webkit_web_view_load_uri(web_view(), server().https_url("/file.bin").c_str());
    run_main_loop_for(1s);
    EXPECT_EQ(js("window.stays === true"), "true");
    // The link's download started and was cancelled before it had a file.
    EXPECT_GE(seen.started, 1);
    EXPECT_EQ(seen.failed, seen.started);
    EXPECT_EQ(seen.finished_with_file, 0);
    g_signal_handler_disconnect(session, started);
}

TEST_F(PoliciesTest, ScriptDialogsShowNothingAndAnswerAsDismissed)
{
    load_page(marked_page());
    auto const windows = toplevels().size();
    EXPECT_EQ(json::parse(js("[alert('a'), confirm('b'), prompt('c', 'default')]")),
        json::parse("[null, false, null]"));
    EXPECT_EQ(toplevels().size(), windows);
}

TEST_F(PoliciesTest, EvaluationsAskedBeforeTheFirstPageRunWhenItCommitsInOrder)
{
    attachment().evaluator().evaluate("window.early = (window.early || []).concat('first')");
    attachment().evaluator().evaluate("window.early = (window.early || []).concat('second')");
    load_page(marked_page());
    EXPECT_EQ(js("window.early"), R"(["first","second"])");
    attachment().evaluator().evaluate("window.late = true");
    EXPECT_TRUE(run_main_loop_until([&] { return js("window.late === true") == "true"; }));
}

TEST_F(PoliciesTest, AnEndedContentProcessLeavesTheWindowAsItIs)
{
    load_page(marked_page());
    bool terminated = false;
    bool reloaded = false;
    g_signal_connect(web_view(), "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer flag) {
            *static_cast<bool*>(flag) = true;
        }),
        &terminated);
    g_signal_connect(web_view(), "load-changed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gpointer flag) { *static_cast<bool*>(flag) = true; }),
        &reloaded);
    auto const windows = toplevels().size();
    webkit_web_view_terminate_web_process(web_view());
    EXPECT_TRUE(run_main_loop_until([&] { return terminated; }));
    run_main_loop_for(1s);
    // The page is not reloaded and the window stays open, empty.
    EXPECT_FALSE(reloaded);
    EXPECT_FALSE(webkit_web_view_is_loading(web_view()));
    EXPECT_EQ(toplevels().size(), windows);
}

TEST_F(PoliciesTest, FileInputsOpenTheSystemChooser)
{
    char* folder_name = g_dir_make_tmp("kelvary-chosen-XXXXXX", nullptr);
    ASSERT_NE(folder_name, nullptr);
    std::string const folder_path = folder_name;
    g_free(folder_name);
    std::string const chosen = folder_path + "/chosen.txt";
    ASSERT_TRUE(g_file_set_contents(chosen.c_str(), "chosen", -1, nullptr));

    load_page(marked_page("<input id='single' type='file'><input id='several' type='file' multiple>"
                          "<input id='folder' type='file' webkitdirectory>"));
    struct Case {
        char const* input;
        bool accept;
        bool multiple;
        GtkFileChooserAction action;
        char const* files;
    };
    auto constexpr open = GTK_FILE_CHOOSER_ACTION_OPEN;
    Case const cases[] = {
        {"single", false, false, open, "0"},
        {"single", true, false, open, "1"},
        {"several", true, true, open, "1"},
        // Cancelling leaves the input as it was: still one file.
        {"single", false, false, open, "1"},
        // A folder input gets a folder chooser, and the chosen folder goes to
        // the page.
        {"folder", true, true, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "1"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(std::string(test.input) + (test.accept ? " accepted" : " cancelled"));
        js("document.getElementById('" + std::string(test.input) + "').focus(); document.getElementById('"
            + std::string(test.input) + "').click(); true");
        auto* dialog = wait_for_window([](GtkWindow* window) { return GTK_IS_FILE_CHOOSER(window); });
        ASSERT_NE(dialog, nullptr);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), test.action);
        bool const folder = test.action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        if (!folder) {
            EXPECT_EQ(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog)), test.multiple);
        }
        if (test.accept) {
            auto* selected = g_file_new_for_path(folder ? folder_path.c_str() : chosen.c_str());
            EXPECT_TRUE(gtk_file_chooser_set_file(GTK_FILE_CHOOSER(dialog), selected, nullptr));
            g_object_unref(selected);
            // The chooser selects the file once it has read its folder.
            auto const wanted = folder ? folder_path : chosen;
            EXPECT_TRUE(run_main_loop_until([&] {
                auto* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
                char* path = file ? g_file_get_path(file) : nullptr;
                bool const ready = path && wanted == path;
                g_free(path);
                g_clear_object(&file);
                return ready;
            }));
        }
        gtk_dialog_response(GTK_DIALOG(dialog), test.accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
        G_GNUC_END_IGNORE_DEPRECATIONS
        EXPECT_TRUE(run_main_loop_until([] {
            auto const windows = toplevels();
            return std::none_of(
                windows.begin(), windows.end(), [](auto* window) { return GTK_IS_FILE_CHOOSER(window); });
        }));
        auto const input = "document.getElementById('" + std::string(test.input) + "')";
        // The page learns of the choice a moment later.
        EXPECT_TRUE(run_main_loop_until([&] { return js(input + ".files.length") == test.files; }, 3s));
        if (test.accept) {
            auto const handed = test.action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? folder_path : chosen;
            EXPECT_EQ(js(input + ".files[0].name"), js_string(handed.substr(handed.rfind('/') + 1)));
        }
    }
    g_remove(chosen.c_str());
    g_rmdir(folder_path.c_str());
}

// Camera requests from the service's pages are granted; from any other
// origin the user decides in the shell's prompt.
struct CameraCase {
    char const* name;
    bool service_page;
    // For other origins: whether the user allows.
    bool user_allows;
    char const* outcome;
};

class CameraTest : public PoliciesTest, public ::testing::WithParamInterface<CameraCase> {
protected:
    std::string service_url() override
    {
        return GetParam().service_page ? PoliciesTest::service_url() : "https://chat.kelvary.com/";
    }
};

TEST_P(CameraTest, TheDecisionDependsOnTheOrigin)
{
    use_mock_camera();
    load_page(marked_page());

    js("window.outcome = 'pending'; navigator.mediaDevices.getUserMedia({ video: true }).then("
       "(stream) => { window.outcome = 'granted'; stream.getTracks().forEach((track) => track.stop()); },"
       " (error) => { window.outcome = error.name; }); true");
    if (!GetParam().service_page) {
        auto* prompt = wait_for_window([](GtkWindow* window) {
            return g_strcmp0(gtk_widget_get_name(GTK_WIDGET(window)), MediaPermissionPrompt::window_name)
                == 0;
        });
        ASSERT_NE(prompt, nullptr) << "no prompt asked the user";
        auto* button = find_named(GTK_WIDGET(prompt),
            GetParam().user_allows ? MediaPermissionPrompt::allow_button_name
                                   : MediaPermissionPrompt::deny_button_name);
        ASSERT_NE(button, nullptr);
        g_signal_emit_by_name(button, "clicked");
    }
    EXPECT_TRUE(run_main_loop_until([&] { return js("window.outcome") != "\"pending\""; }));
    EXPECT_EQ(js("window.outcome"), js_string(GetParam().outcome));
}

INSTANTIATE_TEST_SUITE_P(Origins, CameraTest,
    ::testing::Values(CameraCase {"ServiceGranted", true, false, "granted"},
        CameraCase {"OtherOriginAllowedByTheUser", false, true, "granted"},
        CameraCase {"OtherOriginDeniedByTheUser", false, false, "NotAllowedError"}),
    [](auto const& info) { return std::string(info.param.name); });

// WebKitGTK does not say which document asks for the camera, so the answer
// goes by the top-level document committed when the question arrives. That is
// the asking document's as long as no question from a document on its way out
// arrives after the next one committed: a page that asks as it leaves for the
// service's page must not be granted capture as the service.
TEST_F(PoliciesTest, APageAskingAsItLeavesIsNeverAnsweredAsTheNextPage)
{
    use_mock_camera();
    // Every question the web view asks, with the page committed at that moment.
    static std::vector<std::string> asked_while_at;
    auto const signal = g_signal_lookup("permission-request", WEBKIT_TYPE_WEB_VIEW);
    auto const hook = g_signal_add_emission_hook(
        signal, 0,
        [](GSignalInvocationHint*, guint, GValue const* values, gpointer) -> gboolean {
            asked_while_at.emplace_back(
                webkit_web_view_get_uri(WEBKIT_WEB_VIEW(g_value_get_object(&values[0]))));
            return TRUE;
        },
        nullptr, nullptr);
    server().add_page("/service.html", "text/html", marked_page("service"));
    auto const service_page = server().https_url("/service.html");

    for (auto const* event : {"pagehide", "unload"}) {
        // The leaving page also holds up its last moments, so that the next
        // page has long committed when it asks.
        server().add_page("/leaving.html", "text/html",
            marked_page("<script>addEventListener('" + std::string(event)
                + "', () => { const until = Date.now() + 300; while (Date.now() < until) {} "
                  "navigator.mediaDevices.getUserMedia({ video: true }); });</script>"));
        // The same site, where the engine keeps one content process, and
        // another site, where it takes a new one.
        for (bool const other_site : {false, true}) {
            SCOPED_TRACE(std::string(event) + (other_site ? " from another site" : " from the same site"));
            asked_while_at.clear();
            auto leaving_page = server().http_url("/leaving.html");
            if (other_site)
                leaving_page.replace(
                    leaving_page.find(TestServer::host()), TestServer::host().size(), "localhost");
            auto const loaded = load_uri_and_wait(leaving_page);
            ASSERT_FALSE(loaded.is_error()) << loaded.error().message();
            // Asked while it shows, the question is the leaving page's.
            js("navigator.mediaDevices.getUserMedia({ video: true }); true");
            EXPECT_TRUE(run_main_loop_until([&] { return !asked_while_at.empty(); }));
            EXPECT_EQ(asked_while_at, std::vector {leaving_page});

            js("location.href = " + js_string(service_page) + "; true");
            EXPECT_TRUE(
                run_main_loop_until([&] { return webkit_web_view_get_uri(web_view()) == service_page; }));
            run_main_loop_for(1500ms);
            for (auto const& page : asked_while_at)
                EXPECT_NE(page, service_page) << "a question of the leaving page was taken as the service's";
        }
    }
    g_signal_remove_emission_hook(signal, hook);
}

// The mouse's back and forward buttons, pressed for real through the X
// server.
class MouseButtonTest : public PoliciesTest {
protected:
    // Runs xdotool while the main loop goes on, so that windows of this
    // process can answer what it does (both ends of a drag live here). Its
    // wait status goes to `status` when one is asked for.
    void xdotool(std::vector<std::string> arguments, int* status = nullptr)
    {
#ifdef XDOTOOL
        std::vector<char*> argv {const_cast<char*>(XDOTOOL)};
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        GPid pid = 0;
        ASSERT_TRUE(g_spawn_async(
            nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr));
        std::optional<gint> ended;
        g_child_watch_add(
            pid,
            [](GPid, gint wait_status, gpointer data) {
                *static_cast<std::optional<gint>*>(data) = wait_status;
            },
            &ended);
        ASSERT_TRUE(run_main_loop_until([&] { return ended.has_value(); }, 20s));
        if (status)
            *status = *ended;
#else
        (void)arguments;
        (void)status;
        GTEST_SKIP() << "xdotool was not found when the tests were built";
#endif
    }

    void click(int button)
    {
#ifdef XDOTOOL
        auto* surface = gtk_native_get_surface(GTK_NATIVE(window()));
        ASSERT_TRUE(GDK_IS_X11_SURFACE(surface));
        int status = 0;
        xdotool({"mousemove", "--window", std::to_string(gdk_x11_surface_get_xid(surface)), "120", "90",
                    "click", std::to_string(button)},
            &status);
        // A run that could not start or end was reported above; the status
        // stays at success then.
        ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr));
#else
        (void)button;
        GTEST_SKIP() << "xdotool was not found when the tests were built";
#endif
    }

    std::string recording_page(bool cancel_release)
    {
        return marked_page() + "<script>window.seen = []; for (const type of ['mousedown', 'mouseup']) {"
            + " document.addEventListener(type, (event) => { window.seen.push({ type: event.type, button: "
              "event.button, buttons: event.buttons, x: event.x, clientX: event.clientX, pageX: event.pageX,"
              " layerX: event.layerX, y: event.y, clientY: event.clientY, pageY: event.pageY, layerY: "
              "event.layerY, screenX: event.screenX, bubbles: event.bubbles, cancelable: event.cancelable,"
              " composed: event.composed, detail: event.detail, target: event.target.tagName, trusted: "
              "event.isTrusted });"
            + (cancel_release ? " if (type === 'mouseup') event.preventDefault();" : "") + " }); }</script>";
    }

    std::string uri() const
    {
        return webkit_web_view_get_uri(web_view());
    }
};

TEST_F(MouseButtonTest, BackAndForwardGoThroughTheHistoryUnlessThePageCancels)
{
    load_page(recording_page(false), "/first.html");
    load_page(recording_page(false), "/second.html");
    auto const first = server().https_url("/first.html");
    auto const second = server().https_url("/second.html");

    click(8);
    if (IsSkipped())
        return;
    ASSERT_TRUE(run_main_loop_until([&] { return uri() == first; }));
    ASSERT_TRUE(run_main_loop_until([&] { return !webkit_web_view_is_loading(web_view()); }));
    click(9);
    EXPECT_TRUE(run_main_loop_until([&] { return uri() == second; }));
}

TEST_F(MouseButtonTest, APageSeesTheSyntheticEventsAndMayCancelTheRelease)
{
    load_page(recording_page(true), "/first.html");
    load_page(recording_page(true), "/second.html");
    click(8);
    if (IsSkipped())
        return;
    ASSERT_TRUE(run_main_loop_until([&] { return js("window.seen.length") == "2"; }));
    run_main_loop_for(500ms);
    EXPECT_EQ(uri(), server().https_url("/second.html"));

    // Only the shell's synthetic events: the engine never saw the button.
    auto const seen = json::parse(js("window.seen"));
    ASSERT_EQ(seen.size(), 2U);
    auto const& press = seen[0];
    auto const& release = seen[1];
    EXPECT_EQ(press["type"], "mousedown");
    EXPECT_EQ(release["type"], "mouseup");
    for (auto const& event : seen) {
        EXPECT_EQ(event["button"], 3);
        EXPECT_EQ(event["target"], "DIV");
        EXPECT_EQ(event["trusted"], false);
        for (auto const* name : {"x", "pageX", "layerX"})
            EXPECT_EQ(event[name], event["clientX"]) << name;
        for (auto const* name : {"y", "pageY", "layerY"})
            EXPECT_EQ(event[name], event["clientY"]) << name;
        EXPECT_GE(event["screenX"].get<int>(), event["clientX"].get<int>());
        EXPECT_EQ(event["bubbles"], true);
        EXPECT_EQ(event["cancelable"], true);
        EXPECT_EQ(event["composed"], true);
        EXPECT_EQ(event["detail"], 1);
    }
    // The back button is held during the press and no longer at the release.
    EXPECT_EQ(press["buttons"], 8);
    EXPECT_EQ(release["buttons"], 0);
}

// Files dragged from another window of this process onto the web view,
// through the X server's drag-and-drop protocol, with the pointer moved for
// real.
class DropTest : public MouseButtonTest {
protected:
    void SetUp() override
    {
        MouseButtonTest::SetUp();
        if (HasFatalFailure())
            return;
        attachment().on_drag_event = [this](DragEvent const& event) { m_events.push_back(event); };
    }

    // A small window on top of the web view's top left corner that offers
    // `path` as a dragged file.
    GtkWindow* make_source(std::string const& path)
    {
        auto* source_window = GTK_WINDOW(gtk_window_new());
        gtk_window_set_decorated(source_window, FALSE);
        gtk_window_set_default_size(source_window, 100, 100);
        auto* area = gtk_label_new("drag me");
        gtk_widget_set_size_request(area, 100, 100);
        auto* drag = gtk_drag_source_new();
        auto* file = g_file_new_for_path(path.c_str());
        GSList* files = g_slist_append(nullptr, file);
        auto* list = gdk_file_list_new_from_list(files);
        auto* provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
        gtk_drag_source_set_content(drag, provider);
        gtk_drag_source_set_actions(drag, GDK_ACTION_COPY);
        g_object_unref(provider);
        g_boxed_free(GDK_TYPE_FILE_LIST, list);
        g_slist_free(files);
        g_object_unref(file);
        gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(drag));
        gtk_window_set_child(source_window, area);
        gtk_window_present(source_window);
        run_main_loop_for(500ms);
        return source_window;
    }

    std::vector<DragEvent> m_events;
};

TEST_F(DropTest, DroppedFilesGoToTheShellAndNeverToThePage)
{
    load_page(marked_page()
        + "<script>window.pageSaw = []; for (const type of ['dragover', 'drop'])"
          " document.addEventListener(type, (event) => { window.pageSaw.push(type);"
          " event.preventDefault(); });</script>");
    std::string const path = "/tmp/kelvary-dropped.txt";
    auto* source = make_source(path);
    auto* surface = gtk_native_get_surface(GTK_NATIVE(source));
    ASSERT_TRUE(GDK_IS_X11_SURFACE(surface));
    auto const source_id = std::to_string(gdk_x11_surface_get_xid(surface));
    auto* view_surface = gtk_native_get_surface(GTK_NATIVE(window()));
    auto const view_id = std::to_string(gdk_x11_surface_get_xid(view_surface));

    xdotool({"mousemove", "--window", source_id, "50", "50", "mousedown", "1", "sleep", "0.2", "mousemove",
        "--window", source_id, "70", "70", "sleep", "0.2", "mousemove", "--window", view_id, "300", "250",
        "sleep", "0.3", "mousemove", "--window", view_id, "320", "260", "sleep", "0.3", "mouseup", "1",
        "sleep", "0.3"});
    if (IsSkipped())
        return;
    ASSERT_TRUE(run_main_loop_until(
        [&] { return !m_events.empty() && m_events.back().kind == DragEventKind::Drop; }, 5s))
        << m_events.size() << " drag events";
    run_main_loop_for(300ms);
    gtk_window_destroy(source);

    EXPECT_EQ(m_events.front().kind, DragEventKind::Enter);
    EXPECT_EQ(m_events.front().paths, std::vector<std::string> {path});
    auto const& drop = m_events.back();
    EXPECT_EQ(drop.paths, std::vector<std::string> {path});
    ASSERT_TRUE(drop.position.has_value());
    EXPECT_EQ(drop.position->x, 320);
    EXPECT_EQ(drop.position->y, 260);
    for (std::size_t index = 1; index + 1 < m_events.size(); ++index) {
        EXPECT_EQ(m_events[index].kind, DragEventKind::Over);
        EXPECT_TRUE(m_events[index].paths.empty());
    }
    // The page's own dragover and drop listeners never fired.
    EXPECT_EQ(js("window.pageSaw.length"), "0") << js("window.pageSaw");
}

} // namespace
} // namespace kelvary::testing
