#pragma once

#include "description/AppDescription.h"
#include "description/Error.h"

namespace kelvary {

// The shell's settings before it runs. The application adds nothing to the
// defaults: no commands, no set-up hook, no menu, no run-loop handler.
struct ShellBuilder { };

// Runs the application: creates the native application, registers the command
// families, installs the default menu and enters the event loop. Every normal
// way out ends the process from inside: the last window closed or a quit ends it
// with status 0, a failure to create the windows at launch with a failure
// status. It returns only with an error: one that happened before the loop
// started, or a fatal failure caught while the loop ran.
[[nodiscard]] Error run_shell(ShellBuilder builder, AppDescription description);

} // namespace kelvary
