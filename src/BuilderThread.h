#pragma once

#include <cstddef>
#include <functional>

#include "description/Error.h"

namespace kelvary {

// The builder's stack has a fixed size rather than the system's default for new
// threads, which differs between platforms (512 KiB on macOS, usually 8 MiB on
// Linux): the description is then built with the same room everywhere, and a
// change that needs more shows up on every platform alike.
inline constexpr std::size_t builder_thread_stack_size = 8 * 1024 * 1024;

// Runs `work` on a new thread named `names::builder_thread_name` with a stack of
// `builder_thread_stack_size` bytes and waits for it to end. Fails only when the
// thread cannot be created; the error carries the system's reason. `work` must
// not throw: an exception escaping it is a fatal error of the builder thread.
[[nodiscard]] ErrorOr<void> run_on_builder_thread(std::function<void()> const& work);

} // namespace kelvary
