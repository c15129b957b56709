#include "description/AppDescription.h"
#include "description/AssetTable.h"
#include "shell/Shell.h"
#include "src/Entry.h"

// The application reads no arguments and no environment: everything it is comes
// from the compiled-in description.
int main()
{
    kelvary::run_entry(
        kelvary::EntryParts {
            kelvary::build_app_description,
            kelvary::run_shell,
            nullptr,
        },
        kelvary::embedded_asset_table());
}
