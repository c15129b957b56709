#include "src/Entry.h"

#include "description/ToolkitNames.h"
#include "src/BuilderThread.h"
#include "src/FatalReport.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

namespace kelvary {

namespace {

constexpr std::string_view main_thread_name = "main";

} // namespace

void run_entry(EntryParts parts, AssetTable assets)
{
    ShellBuilder builder;

    if (!parts.run_builder_thread)
        parts.run_builder_thread = run_on_builder_thread;

    // Written by the builder thread only; read here only after it has been
    // joined, so no lock is needed. It stays empty when building failed.
    std::optional<AppDescription> description;

    auto spawned = parts.run_builder_thread([&] {
        try {
            auto built = parts.build_description(std::move(assets));
            if (built.is_error()) {
                write_fatal_report(names::builder_thread_name, built.error().debug());
                return;
            }
            description.emplace(built.release_value());
        } catch (std::exception const& exception) {
            write_fatal_report(
                names::builder_thread_name, std::string {"unexpected exception: "} + exception.what());
        }
    });
    if (spawned.is_error())
        die(main_thread_name, "unable to create thread with 8MiB stack: " + spawned.error().debug());

    if (!description.has_value()) {
        write_to_stderr(std::string {names::builder_failed_message} + "\n");
        std::fflush(nullptr);
        std::_Exit(fatal_exit_status);
    }

    if (!parts.run)
        die(main_thread_name,
            std::string {names::run_failed_message} + ": " + Error {"no shell to run"}.debug());

    // The shell only comes back with an error; every normal way out ends the
    // process from inside its event loop.
    auto error = parts.run(builder, std::move(*description));
    die(main_thread_name, std::string {names::run_failed_message} + ": " + error.debug());
}

} // namespace kelvary
