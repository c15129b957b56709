#include "description/PermissionTable.h"

namespace kelvary {

PermissionTable make_permission_table()
{
    // The application defines no commands of its own and grants pages no family
    // command, so every map stays empty and there is no app manifest.
    return PermissionTable {};
}

} // namespace kelvary
