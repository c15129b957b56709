// Kelvary as shipped, except that its main window shows the page named on the
// command line instead of the service, so that start-up, memory and the bridge
// can be measured against a page on this machine. The product itself reads no
// arguments; only this measuring build does, and only this one value.

#include <cstdio>
#include <string>

#include "description/AppDescription.h"
#include "description/AssetTable.h"
#include "shell/Shell.h"
#include "src/Entry.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvary-bench URL\n");
        return 2;
    }
    static std::string const page = argv[1];
    kelvary::run_entry(
        kelvary::EntryParts {
            [](kelvary::AssetTable assets) -> kelvary::ErrorOr<kelvary::AppDescription> {
                auto description = kelvary::build_app_description(std::move(assets));
                if (description.is_error())
                    return description;
                description.value().config.app.windows.front().url = kelvary::ExternalUrl {page};
                return description;
            },
            kelvary::run_shell,
            nullptr,
        },
        kelvary::embedded_asset_table());
}
