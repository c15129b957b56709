#include "GtkWebViewPolicies.h"

#include <memory>
#include <optional>
#include <vector>

#include "CallbackGuard.h"
#include "GObjectPtr.h"
#include "MediaPermissionPrompt.h"
#include "bridge/AppScheme.h"
#include "shell/WebViewPolicy.h"

namespace kelvary {

namespace {

constexpr char const* downloads_watched_key = "kelvary-downloads-watched";

// Marks a web view whose downloads these policies decide, for as long as
// they live.
constexpr char const* policed_view_key = "kelvary-downloads-policed";

// The file chooser of one file input: the system's own, which runs through
// the desktop portal where there is one. It frees itself once answered.
class FileChooser {
public:
    // WebKitGTK's request tells whether the input takes several files but not
    // whether it asks for folders, so the page is asked first: the input the
    // user just clicked has the focus. An input that cannot be found that way
    // gets a chooser for files.
    static void run(WebKitWebView* view, WebKitFileChooserRequest* request)
    {
        static constexpr char const* asks_for_folders
            = "(() => { const input = document.activeElement;"
              " return !!(input && input.type === 'file' && input.webkitdirectory); })()";
        struct Pending {
            GObjectPtr<WebKitWebView> view;
            GObjectPtr<WebKitFileChooserRequest> request;
        };
        auto* pending = new Pending {
            GObjectPtr<WebKitWebView>::retain(view), GObjectPtr<WebKitFileChooserRequest>::retain(request)};
        webkit_web_view_evaluate_javascript(
            view, asks_for_folders, -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Pending> pending {static_cast<Pending*>(data)};
                auto value = GObjectPtr<JSCValue>::adopt(
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
                bool const folders = value && jsc_value_to_boolean(value.get());
                guard_callback(
                    [&] { new FileChooser(pending->view.get(), pending->request.get(), folders); });
            },
            pending);
    }

private:
    FileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, bool folders)
        : m_request(GObjectPtr<WebKitFileChooserRequest>::retain(request))
    {
        GtkWindow* parent = nullptr;
        if (auto* root = gtk_widget_get_root(GTK_WIDGET(view)); root && GTK_IS_WINDOW(root))
            parent = GTK_WINDOW(root);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        m_native = GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(nullptr, parent,
            folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
            nullptr));
        auto* chooser = GTK_FILE_CHOOSER(m_native.get());
        gtk_file_chooser_set_select_multiple(
            chooser, webkit_file_chooser_request_get_select_multiple(request));
        if (auto* filter = webkit_file_chooser_request_get_mime_types_filter(request); filter && !folders)
            gtk_file_chooser_add_filter(chooser, filter);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(m_native.get()), TRUE);
        g_signal_connect(m_native.get(), "response", G_CALLBACK(&FileChooser::responded), this);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(m_native.get()));
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    ~FileChooser() = default;

    static void responded(GtkNativeDialog* dialog, int response, gpointer self)
    {
        guard_callback([&] { static_cast<FileChooser*>(self)->answer(dialog, response); });
    }

    // Answers the request once and frees the chooser.
    void answer(GtkNativeDialog* dialog, int response)
    {
        std::vector<std::string> paths;
        if (response == GTK_RESPONSE_ACCEPT) {
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            auto files = GObjectPtr<GListModel>::adopt(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog)));
            G_GNUC_END_IGNORE_DEPRECATIONS
            auto const count = g_list_model_get_n_items(files.get());
            for (guint index = 0; index < count; ++index) {
                auto file = GObjectPtr<GFile>::adopt(G_FILE(g_list_model_get_item(files.get(), index)));
                if (char* path = g_file_get_path(file.get())) {
                    paths.emplace_back(path);
                    g_free(path);
                }
            }
        }
        if (paths.empty()) {
            // Cancelled, or only files without a local path: the input stays
            // as it was.
            webkit_file_chooser_request_cancel(m_request.get());
        } else {
            std::vector<char const*> list;
            for (auto const& path : paths)
                list.push_back(path.c_str());
            list.push_back(nullptr);
            webkit_file_chooser_request_select_files(m_request.get(), list.data());
        }
        g_signal_handlers_disconnect_by_data(dialog, this);
        // The chooser goes away now, not whenever its last reference does.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_native_dialog_destroy(dialog);
        G_GNUC_END_IGNORE_DEPRECATIONS
        delete this;
    }

    GObjectPtr<WebKitFileChooserRequest> m_request;
    GObjectPtr<GtkFileChooserNative> m_native;
};

} // namespace

GtkWebViewPolicies::GtkWebViewPolicies(
    WebKitWebView* view, WebViewAttributes const& attributes, PageEvaluator& evaluator)
    : m_view(view)
    , m_evaluator(evaluator)
    , m_service_origin(webview_origin_text(attributes.url))
{
    g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkWebViewPolicies::decide_policy), this);
    g_signal_connect(view, "script-dialog", G_CALLBACK(&GtkWebViewPolicies::script_dialog), this);
    g_signal_connect(view, "permission-request", G_CALLBACK(&GtkWebViewPolicies::permission_request), this);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(&GtkWebViewPolicies::run_file_chooser), this);
    // A script that opens a window gets none back: with no handler of "create"
    // the engine opens nothing. A web content process that ends leaves the
    // window as it is; nothing reloads the page.

    // Downloads start in the network session, which web views share.
    g_object_set_data(G_OBJECT(view), policed_view_key, this);
    if (auto* session = webkit_web_view_get_network_session(view);
        session && !g_object_get_data(G_OBJECT(session), downloads_watched_key)) {
        g_object_set_data(G_OBJECT(session), downloads_watched_key, GINT_TO_POINTER(1));
        g_signal_connect(
            session, "download-started", G_CALLBACK(&GtkWebViewPolicies::download_started), nullptr);
    }
}

GtkWebViewPolicies::~GtkWebViewPolicies()
{
    g_object_set_data(G_OBJECT(m_view), policed_view_key, nullptr);
    // The policies may go while their web view is being finalized, when its
    // handlers are already gone; otherwise they leave with the policies.
    g_signal_handlers_disconnect_matched(m_view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
}

std::string GtkWebViewPolicies::page_origin() const
{
    return webview_origin_text(m_evaluator.committed_url());
}

gboolean GtkWebViewPolicies::decide_policy(
    WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    guard_callback([&] {
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            auto* request = webkit_navigation_action_get_request(action);
            auto const* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
            // WebKitGTK does not mark an action that will become a download
            // (a link with the download attribute); such a download is
            // refused as it starts instead, so nothing is ever saved.
            NavigationQuestion question {false, uri ? uri : "", true};
            if (decide_navigation(question) == PolicyVerdict::Allow)
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            return;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            if (decide_new_window() == PolicyVerdict::Allow)
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            return;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // The engine's own default would download a type it cannot show,
            // and using it anyway would show its bytes as text; stopping the
            // load keeps the current page and saves nothing.
            if (decide_response(webkit_response_policy_decision_is_mime_type_supported(response))
                == PolicyVerdict::Allow)
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            return;
        }
        }
        webkit_policy_decision_use(decision);
    });
    return TRUE;
}

gboolean GtkWebViewPolicies::script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer)
{
    guard_callback([&] {
        std::optional<ScriptDialogKind> kind;
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            kind = ScriptDialogKind::Alert;
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            kind = ScriptDialogKind::Confirm;
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            kind = ScriptDialogKind::Prompt;
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            kind = ScriptDialogKind::BeforeUnloadConfirm;
            break;
        }
        if (!kind)
            return;
        if (auto confirmed = dismissed_dialog_confirmation(*kind))
            webkit_script_dialog_confirm_set_confirmed(dialog, *confirmed);
    });
    // Handled: the engine shows no dialog of its own.
    return TRUE;
}

gboolean GtkWebViewPolicies::permission_request(
    WebKitWebView* view, WebKitPermissionRequest* request, gpointer self)
{
    guard_callback([&] {
        auto& policies = *static_cast<GtkWebViewPolicies*>(self);
        // WebKitGTK does not say which frame asks, so the origin is the
        // top-level page's: a frame inside the service's page gets capture only
        // where that page delegated it to the frame.
        auto const origin = policies.page_origin();
        auto const verdict = decide_media_capture(origin, policies.m_service_origin);
        if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
            if (verdict == MediaCaptureVerdict::Grant)
                webkit_permission_request_allow(request);
            else
                MediaPermissionPrompt::ask(view, WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request), origin);
            return;
        }
        // Device names and identifiers come with capture: the service's pages get
        // them, and other pages once the user allowed capture.
        if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request) && verdict == MediaCaptureVerdict::Grant) {
            webkit_permission_request_allow(request);
            return;
        }
        webkit_permission_request_deny(request);
    });
    return TRUE;
}

gboolean GtkWebViewPolicies::run_file_chooser(
    WebKitWebView* view, WebKitFileChooserRequest* request, gpointer)
{
    guard_callback([&] { FileChooser::run(view, request); });
    return TRUE;
}

void GtkWebViewPolicies::download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer)
{
    guard_callback([&] {
        auto* view = webkit_download_get_web_view(download);
        if (view && g_object_get_data(G_OBJECT(view), policed_view_key)
            && decide_download() == PolicyVerdict::Cancel)
            webkit_download_cancel(download);
    });
}

} // namespace kelvary
