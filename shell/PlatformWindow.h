#pragma once

#include <cstdint>
#include <functional>

namespace kelvary {

// The system's identity of a native window, unique for the life of the process.
using WindowId = std::uint64_t;

// A native window. Its hooks are called on the main thread.
class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    [[nodiscard]] virtual WindowId id() const = 0;
    [[nodiscard]] virtual bool is_visible() const = 0;

    // Shows the window, brings it to the front and gives it the keyboard focus.
    virtual void present() = 0;

    // The user or a menu item asked the window to close. Nothing may hold the
    // close back: the window closes right after the hook returns.
    std::function<void()> on_close_request;
    // The system destroyed the window. The hook may drop this object.
    std::function<void()> on_destroyed;
};

} // namespace kelvary
