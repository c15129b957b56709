#pragma once

#include <string>

#include <webkit/webkit.h>

#include "PageEvaluator.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

// The shell's answers to the questions a WebKitGTK web view asks its host:
// navigations and responses, new windows, downloads, script dialogs, camera
// and microphone requests and file inputs. The decisions themselves are the
// portable ones of shell/WebViewPolicy.h; this class only asks and answers in
// WebKitGTK's terms. Main thread only, like every signal it handles.
class GtkWebViewPolicies {
public:
    GtkWebViewPolicies(WebKitWebView*, WebViewAttributes const&, PageEvaluator&);
    ~GtkWebViewPolicies();
    GtkWebViewPolicies(GtkWebViewPolicies const&) = delete;
    GtkWebViewPolicies& operator=(GtkWebViewPolicies const&) = delete;

private:
    static gboolean decide_policy(
        WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static gboolean script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer self);
    static gboolean permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
    static gboolean run_file_chooser(WebKitWebView*, WebKitFileChooserRequest*, gpointer self);
    static void download_started(WebKitNetworkSession*, WebKitDownload*, gpointer);

    [[nodiscard]] std::string page_origin() const;

    WebKitWebView* m_view;
    PageEvaluator& m_evaluator;
    std::string m_service_origin;
};

} // namespace kelvary
