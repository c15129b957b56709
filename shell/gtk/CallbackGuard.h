#pragma once

#include <exception>
#include <functional>
#include <utility>

#include <gio/gio.h>

#include "description/Error.h"

namespace kelvary {

// Where a failure caught at a toolkit callback goes: the application makes it
// fatal, stopping the loop so the run operation can report it. The handler is
// kept on the application object, which GLib makes the process's default.
void set_callback_failure_handler(GApplication*, std::function<void(Error const&)>);
void report_callback_failure(Error const&);

// Runs the shell's side of a GLib or GTK callback. No C++ exception may unwind
// through the toolkit's C frames, so any failure is caught here and reported.
template <typename Callable> void guard_callback(Callable&& callable) noexcept
{
    try {
        std::forward<Callable>(callable)();
    } catch (std::exception const& exception) {
        report_callback_failure(Error(exception.what()));
    } catch (...) {
        report_callback_failure(Error("a toolkit callback failed"));
    }
}

} // namespace kelvary
