#include "src/FatalReport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace kelvary {

void write_to_stderr(std::string_view text)
{
    while (!text.empty()) {
        auto written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // Nowhere left to report to.
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void write_fatal_report(std::string_view thread_name, std::string_view message, std::source_location location)
{
    std::string report = "thread '";
    report += thread_name;
    report += "' failed at ";
    report += location.file_name();
    report += ":";
    report += std::to_string(location.line());
    report += ":";
    report += std::to_string(location.column());
    report += ":\n";
    report += message;
    report += "\n";
    write_to_stderr(report);
}

void die(std::string_view thread_name, std::string_view message, std::source_location location)
{
    write_fatal_report(thread_name, message, location);
    // Nothing of the application has started yet, so there is nothing to tear
    // down; skipping static destructors avoids running them against a
    // half-built state.
    std::fflush(nullptr);
    std::_Exit(fatal_exit_status);
}

} // namespace kelvary
