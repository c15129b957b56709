#pragma once

#include "bridge/Bridge.h"
#include "description/AppDescription.h"
#include "shell/MainLoop.h"

namespace kelvary {

// What the running shell hands a backend when it makes a web view: the
// description it owns, the process's one bridge and the one loop through
// which other threads reach the main thread. The backend keeps references
// only; the shell owns all three until the process ends.
struct WebViewServices {
    AppDescription const& description;
    Bridge& bridge;
    MainLoop& loop;
};

} // namespace kelvary
