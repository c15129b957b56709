#pragma once

#include <functional>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "shell/PendingEvaluations.h"

namespace kelvary {

// Runs scripts in one web view's top-level document and follows its
// committed page. Until the first navigation commits there is no page to run
// anything in, so scripts asked for before then wait in the pending list and
// run, in order, at that commit. Main thread only.
class PageEvaluator {
public:
    explicit PageEvaluator(WebKitWebView*);
    ~PageEvaluator();
    PageEvaluator(PageEvaluator const&) = delete;
    PageEvaluator& operator=(PageEvaluator const&) = delete;

    // Evaluates the script now, or keeps it until the first commit. A failure
    // to evaluate is ignored: the page may have gone in the meantime.
    void evaluate(std::string script);

    // Evaluates the script now and hands its result to `done`, or nothing when
    // the evaluation failed. Before the first commit the script waits in the
    // pending list and `done` is never called.
    void evaluate_with_result(std::string script, std::function<void(JSCValue*)> done);

    // The address of the document that committed last; empty before the
    // first commit. Unlike the web view's current address it does not move to
    // a load that has only started, so it names the page whose scripts are
    // running.
    [[nodiscard]] std::string const& committed_url() const { return m_committed_url; }

    // Called after each commit, once the pending scripts have run.
    std::vector<std::function<void()>> on_commit;

private:
    static void load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    void run_now(std::string const& script, std::function<void(JSCValue*)> done);

    WebKitWebView* m_view;
    gulong m_load_handler {0};
    PendingEvaluations m_pending;
    std::string m_committed_url;
};

} // namespace kelvary
