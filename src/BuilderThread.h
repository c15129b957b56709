#pragma once

#include <cstddef>
#include <functional>

#include "description/Error.h"

namespace kelvary {

// Building the description recurses through large records; it gets a generous
// stack of its own rather than whatever the main thread happens to have.
inline constexpr std::size_t builder_thread_stack_size = 8 * 1024 * 1024;

// Runs `work` on a new thread named `names::builder_thread_name` with a stack of
// `builder_thread_stack_size` bytes and waits for it to end. Fails only when the
// thread cannot be created; the error carries the system's reason. `work` must
// not throw: an exception escaping it is a fatal error of the builder thread.
[[nodiscard]] ErrorOr<void> run_on_builder_thread(std::function<void()> const& work);

} // namespace kelvary
