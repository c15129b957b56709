/*
 * Wraps WebKit's asynchronous script evaluation for one view. Scripts asked for before the first
 * commit are held by PendingEvaluations and run when load-changed reports a commit; a completion
 * travels on the heap through the async callback. Each commit also records the committed address
 * and then runs the on_commit hooks.
 */
#include "PageEvaluator.h"

#include "CallbackGuard.h"
#include "GObjectPtr.h"

#include <memory>

namespace kelvary {

namespace {

using Completion = std::function<void(JSCValue*)>;

void evaluation_finished(GObject* source, GAsyncResult* result, gpointer data)
{
    // The completion was allocated in run_now and arrives as user data; owning it first frees it
    // on every path, failure included.
    std::unique_ptr<Completion> done {static_cast<Completion*>(data)};
    GError* error = nullptr;
    auto value = GObjectPtr<JSCValue>::adopt(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
    // On failure the completion is dropped uncalled and the error is only freed.
    if (!value) {
        g_clear_error(&error);
        return;
    }
    guard_callback([&] { (*done)(value.get()); });
}

} // namespace

PageEvaluator::PageEvaluator(WebKitWebView* view)
    : m_view(view)
{
    m_load_handler = g_signal_connect(view, "load-changed", G_CALLBACK(&PageEvaluator::load_changed), this);
}

PageEvaluator::~PageEvaluator()
{
    // The evaluator may go while its web view is being finalized, when the
    // view's handlers are already gone.
    if (m_load_handler && g_signal_handler_is_connected(m_view, m_load_handler))
        g_signal_handler_disconnect(m_view, m_load_handler);
}

void PageEvaluator::evaluate(std::string script)
{
    // A null completion makes run_now evaluate without any callback.
    evaluate_with_result(std::move(script), nullptr);
}

void PageEvaluator::evaluate_with_result(std::string script, std::function<void(JSCValue*)> done)
{
    // The list takes the script only when it keeps it, so a script that runs
    // at once is not copied on its way.
    if (m_pending.defer(std::move(script)))
        return;
    run_now(script, std::move(done));
}

void PageEvaluator::run_now(std::string const& script, std::function<void(JSCValue*)> done)
{
    // Without a completion no callback or heap object is passed, and the result is discarded.
    if (!done) {
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()),
            nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // This heap copy of done is freed by evaluation_finished.
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
        nullptr, nullptr, &evaluation_finished, new Completion(std::move(done)));
}

void PageEvaluator::load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self)
{
    guard_callback([&] {
        if (event != WEBKIT_LOAD_COMMITTED)
            return;
        auto& evaluator = *static_cast<PageEvaluator*>(self);
        auto const* uri = webkit_web_view_get_uri(view);
        // A null address is stored as an empty string.
        evaluator.m_committed_url = uri ? uri : "";
        // Scripts taken at a commit run without completions and before the hooks, so each hook
        // runs after those scripts have been issued.
        for (auto const& script : evaluator.m_pending.take_at_commit())
            evaluator.run_now(script, nullptr);
        for (auto const& hook : evaluator.on_commit) {
            // Empty std::function entries are skipped rather than called.
            if (hook)
                hook();
        }
    });
}

} // namespace kelvary
