#include "shell/Shell.h"

// Stands in for the shell while its library is not part of the build, so the
// program still links and reports plainly that it cannot show a window.
namespace kelvary {

Error run_shell(ShellBuilder, AppDescription)
{
    return Error {"shell not built yet"};
}

} // namespace kelvary
