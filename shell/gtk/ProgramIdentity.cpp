#include "ProgramIdentity.h"

#include <glib.h>

namespace kelvary {

void set_program_identity(AppDescription const& description)
{
    // The bundle identifier, not the executable's file name: the stored site
    // data is found again after the program is moved or renamed, and the window
    // class matches the launcher entry.
    g_set_prgname(description.config.identity.identifier.c_str());
    g_set_application_name(description.product.name.c_str());
}

} // namespace kelvary
