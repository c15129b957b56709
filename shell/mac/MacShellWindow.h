#pragma once

#import <AppKit/AppKit.h>

#include <memory>

#include "description/Error.h"
#include "shell/PlatformWindow.h"
#include "shell/WindowAttributes.h"

@class KelvaryWindowDelegate;

namespace kelvary {

// A native window made from the portable window attributes. Its delegate turns
// AppKit's should-close into a close request that always closes, and
// will-close into the destroyed report.
class MacShellWindow final : public PlatformWindow {
public:
    [[nodiscard]] static ErrorOr<std::unique_ptr<MacShellWindow>> create(WindowAttributes const&);
    ~MacShellWindow() override;

    MacShellWindow(MacShellWindow const&) = delete;
    MacShellWindow& operator=(MacShellWindow const&) = delete;

    [[nodiscard]] WindowId id() const override { return m_id; }
    [[nodiscard]] bool is_visible() const override;
    void present() override;

    [[nodiscard]] NSWindow* native_window() const { return m_window; }

    // AppKit's window callbacks, as the delegate passes them on.
    void should_close();
    void will_close();

private:
    MacShellWindow(NSWindow*, WindowId);

    NSWindow* m_window;
    KelvaryWindowDelegate* m_delegate;
    WindowId m_id;
    bool m_closed {false};
};

} // namespace kelvary
