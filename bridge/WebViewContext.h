#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kelvary {

// The window that holds a web view, as the platform layer shares it with the
// bridge. A window's label may change while it lives, so the bridge reads it
// only while holding the window's own lock.
class WindowHandle {
public:
    virtual ~WindowHandle() = default;

    [[nodiscard]] virtual std::unique_lock<std::mutex> lock() const = 0;
    // Only to be read while the guard from lock() is held.
    [[nodiscard]] virtual std::string_view label() const = 0;
};

// A window handle that is just a label behind a lock, for platforms that keep
// no other window state the bridge needs.
class LabelledWindow final : public WindowHandle {
public:
    explicit LabelledWindow(std::string label)
        : m_label(std::move(label))
    { }

    [[nodiscard]] std::unique_lock<std::mutex> lock() const override { return std::unique_lock {m_mutex}; }
    [[nodiscard]] std::string_view label() const override { return m_label; }

    void rename(std::string label)
    {
        std::lock_guard guard {m_mutex};
        m_label = std::move(label);
    }

private:
    mutable std::mutex m_mutex;
    std::string m_label;
};

// Which web view a request or message came from. The platform builds one per
// delivery; a web view that has gone (or was never found) has no window.
struct WebViewContext {
    std::string webview_label;
    std::shared_ptr<WindowHandle const> window;

    [[nodiscard]] bool webview_exists() const { return window != nullptr; }
};

} // namespace kelvary
