// Runs the process entry with parts chosen by the first argument, so tests can
// watch each way the entry ends from outside the process:
//
//   build-fails   the description builder returns an error
//   run-fails     the real description is built and the shell returns an error
//   spawn-fails   the builder thread cannot be created
//   runs          the real description is built; the shell reports the thread
//                 counts it saw and ends the process with status 0, as the
//                 event loop would

#include "description/AppDescription.h"
#include "src/Entry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

using namespace kelvary;

long thread_count()
{
    long count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    std::string_view mode = argc > 1 ? argv[1] : "";
    EntryParts parts {build_app_description, nullptr, nullptr};

    if (mode == "build-fails") {
        parts.build_description
            = [](AssetTable) -> ErrorOr<AppDescription> { return Error {"the version text does not parse"}; };
        parts.run = [](ShellBuilder, AppDescription) -> Error {
            std::puts("the shell must not start");
            std::exit(3);
        };
    } else if (mode == "run-fails") {
        parts.run = [](ShellBuilder, AppDescription) { return Error {"no display"}; };
    } else if (mode == "spawn-fails") {
        parts.run_builder_thread = [](std::function<void()> const&) -> ErrorOr<void> {
            return Error {"Resource temporarily unavailable (os error 11)"};
        };
    } else if (mode == "runs") {
        parts.build_description = [](AssetTable assets) {
            std::printf("threads while building: %ld\n", thread_count());
            return build_app_description(std::move(assets));
        };
        parts.run = [](ShellBuilder, AppDescription description) -> Error {
            std::printf("threads while running: %ld\n", thread_count());
            std::printf("product: %s\n", description.product.name.c_str());
            std::fflush(stdout);
            std::exit(0);
        };
    } else {
        std::fputs("usage: entry_probe build-fails|run-fails|spawn-fails|runs\n", stderr);
        return 2;
    }
    run_entry(std::move(parts), embedded_asset_table());
}
