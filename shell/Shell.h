#pragma once

#include "description/AppDescription.h"
#include "description/Error.h"

namespace kelvary {

// The shell's settings before it runs. The application adds nothing to the
// defaults: no commands, no set-up hook, no menu, no run-loop handler.
struct ShellBuilder {
};

// Runs the application: creates the native application, registers the command
// families, installs the default menu and enters the event loop. Once the loop
// has started it never returns (every way out ends the process); it returns only
// with an error that happened before the loop started.
[[nodiscard]] Error run_shell(ShellBuilder builder, AppDescription description);

} // namespace kelvary
