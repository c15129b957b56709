#pragma once

#include "description/AppDescription.h"

namespace kelvary {

// Names the program to the system before any toolkit or engine object exists.
// The program name keys the web engine's data folders, so everything that makes
// a web view must call this first to find the same stored site data.
void set_program_identity(AppDescription const&);

} // namespace kelvary
