#pragma once

#import <AppKit/AppKit.h>

#include <memory>

#include "CFRunLoopMainLoop.h"
#include "MacShellMenuBar.h"
#include "shell/PlatformApplication.h"

@class KelvaryApplicationDelegate;

namespace kelvary {

class Bridge;

// The application on macOS: the shared NSApplication with the shell as its
// delegate. The delegate only translates AppKit's notifications into the
// platform hooks; every rule about what they lead to is the portable shell's.
class MacShellApplication final : public PlatformApplication {
public:
    explicit MacShellApplication(CFRunLoopMainLoop&);
    ~MacShellApplication() override;

    [[nodiscard]] ErrorOr<void> set_up() override;
    [[nodiscard]] std::string running_name() const override;
    PlatformMenuBar& menu_bar() override { return *m_menu_bar; }

    [[nodiscard]] ErrorOr<std::unique_ptr<PlatformWindow>> create_window(WindowAttributes const&) override;
    [[nodiscard]] ErrorOr<std::unique_ptr<PlatformWebView>> create_web_view(
        PlatformWindow&, WebViewAttributes const&, WebViewServices const&) override;

    void run() override;
    void stop() override;

    // AppKit's notifications, as the delegate passes them on.
    void finished_launching();
    void will_terminate();

private:
    CFRunLoopMainLoop& m_loop;
    std::unique_ptr<MacShellMenuBar> m_menu_bar;
    // NSApplication keeps its delegate weakly.
    KelvaryApplicationDelegate* m_delegate;
    bool m_launched {false};
};

} // namespace kelvary
