#include "WebViewSetup.h"

#include <map>

#include "GLibMainLoop.h"
#include "WebViewAttachment.h"

namespace kelvary {

namespace {

// The process has one page bridge, made with the first web view from the
// description the shell owns until the process ends, and one loop through
// which answers from other threads reach the main thread. Neither is ever
// destroyed: web views may still deliver work while the process ends. (A
// program that makes web views from several descriptions, as tests do, gets
// a bridge for each one's authority; all share the process's invoke key.)
// The table is never destroyed either, so the bridges stay reachable to the
// end and are not reported as leaks.
Bridge& process_bridge(AppDescription const& description)
{
    static auto* const bridges = new std::map<AccessAuthority const*, Bridge*>;
    auto& bridge = (*bridges)[description.authority.get()];
    if (!bridge)
        bridge = new Bridge(*description.authority);
    return *bridge;
}

MainLoop& web_view_loop()
{
    static auto* const loop = new GLibMainLoop(g_main_context_default());
    return *loop;
}

} // namespace

ErrorOr<void> prepare_web_view_before_first_load(
    WebKitWebView* view, WebViewAttributes const& attributes, AppDescription const& description)
{
    if (!description.authority)
        return Error("the application description has no access authority");
    auto attached = WebViewAttachment::attach(
        view, attributes, description, process_bridge(description), web_view_loop());
    if (attached.is_error())
        return attached.error();
    return {};
}

} // namespace kelvary
