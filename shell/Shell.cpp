#include "Shell.h"

#include "ShellRuntime.h"
#include "description/Try.h"

namespace kelvary {

Error run_shell(ShellBuilder, AppDescription description)
{
    // Never destroyed: the process exits from inside the runtime, and tearing
    // down toolkit objects on the way out would only risk work after the exit
    // was decided. The static keeps it reachable until the process ends.
    static ShellRuntime* runtime = nullptr;
    runtime = new ShellRuntime(std::move(description));
    TRY(runtime->set_up());
    return runtime->run();
}

} // namespace kelvary
