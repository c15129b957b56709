#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "description/Error.h"

namespace kelvary {

// Where a failure caught at an AppKit or WebKit callback goes: the
// application makes it fatal, stopping the loop so the run operation can
// report it.
void set_callback_failure_handler(std::function<void(Error const&)>);
void report_callback_failure(Error const&);

// Runs the shell's side of an AppKit or WebKit callback. A C++ exception must
// not unwind through Objective-C frames, so any failure stops here.
template <typename Callable> void guard_callback(Callable&& callable) noexcept
{
    std::optional<Error> failure;
    try {
        std::forward<Callable>(callable)();
    } catch (std::exception const& exception) {
        failure.emplace(exception.what());
    } catch (...) {
        failure.emplace("an AppKit or WebKit callback failed");
    }
    if (failure)
        report_callback_failure(*failure);
}

} // namespace kelvary
