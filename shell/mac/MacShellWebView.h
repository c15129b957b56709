#pragma once

#import <WebKit/WebKit.h>

#include <functional>
#include <memory>

#include "MacPageBridge.h"
#include "MacShellWindow.h"
#include "shell/DragEvent.h"
#include "shell/DragSequence.h"
#include "shell/PlatformWebView.h"
#include "shell/WebViewServices.h"

@class KelvaryWebView;
@class KelvaryWebViewDelegate;

namespace kelvary {

// The WKWebView that fills a window, with everything the shell attaches before
// its first load: the page bridge, the navigation and UI policies, the drop
// handler and the back and forward buttons.
class MacShellWebView final : public PlatformWebView {
public:
    [[nodiscard]] static ErrorOr<std::unique_ptr<MacShellWebView>> create(
        MacShellWindow&, WebViewAttributes const&, WebViewServices const&);
    ~MacShellWebView() override;

    MacShellWebView(MacShellWebView const&) = delete;
    MacShellWebView& operator=(MacShellWebView const&) = delete;

    void load_url(std::string const& url) override;
    void take_focus() override;

    // Drag events, raised on a later iteration of the loop as window events of
    // the web view's window. Nothing in this system listens: pages could only
    // hear of them through the event family, whose commands are refused.
    std::function<void(DragEvent const&)> on_drag_event;

    // The drag over the web view, as its drag-destination methods report it.
    // Every drag is taken: the page's own drag-and-drop handling sees none.
    void drag_entered(double x, double y, std::vector<std::string> paths);
    void drag_updated(double x, double y);
    void drag_performed(double x, double y, std::vector<std::string> paths);
    void drag_exited();
    [[nodiscard]] MacPageBridge& page_bridge() { return *m_page_bridge; }
    [[nodiscard]] std::string const& service_origin() const { return m_service_origin; }

private:
    MacShellWebView(MacShellWindow&, MainLoop&, std::unique_ptr<MacPageBridge>, std::string service_origin);
    void raise_drag_event(DragEvent);
    // Mouse buttons 3 and 4 never reach the web view: they become synthetic
    // page events and, unless the page cancels, history steps.
    void install_extra_button_monitor();
    [[nodiscard]] bool handle_extra_button(NSEvent*);

    MacShellWindow& m_window;
    MainLoop& m_loop;
    std::unique_ptr<MacPageBridge> m_page_bridge;
    std::string m_service_origin;
    // The drag under way, from its enter to its drop or leave.
    std::optional<DragSequence> m_drag;
    KelvaryWebView* m_view;
    KelvaryWebViewDelegate* m_delegate;
    id m_button_monitor;
    std::shared_ptr<MacShellWebView*> m_self;
};

} // namespace kelvary
