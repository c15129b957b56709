#pragma once

#include <functional>

#include "description/AppDescription.h"
#include "description/AssetTable.h"
#include "description/Error.h"
#include "shell/Shell.h"

namespace kelvary {

// The pieces the process entry wires together. The program passes the real
// description builder and shell; tests pass ones that fail on purpose.
struct EntryParts {
    std::function<ErrorOr<AppDescription>(AssetTable)> build_description;
    std::function<Error(ShellBuilder, AppDescription)> run;
    // Starts the builder thread and waits for it; replaceable so the failure to
    // create that thread can be exercised.
    std::function<ErrorOr<void>(std::function<void()> const&)> run_builder_thread;
};

// The whole start-up sequence: builds the description on its own thread, then
// hands it to the shell. Never returns: the shell ends the process from inside
// its event loop, and every failure before that ends it with status 101.
[[noreturn]] void run_entry(EntryParts parts, AssetTable assets);

} // namespace kelvary
