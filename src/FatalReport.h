#pragma once

#include <source_location>
#include <string_view>

namespace kelvary {

// The exit status of every fatal start-up failure.
inline constexpr int fatal_exit_status = 101;

// Writes a fatal-error report to standard error: the failing thread's name, the
// source location and the message. Writes with one system call per line so
// reports from two threads cannot interleave within a line.
void write_fatal_report(std::string_view thread_name, std::string_view message,
    std::source_location location = std::source_location::current());

// Writes the report and ends the process at once with `fatal_exit_status`.
[[noreturn]] void die(std::string_view thread_name, std::string_view message,
    std::source_location location = std::source_location::current());

// Writes text to standard error as it is, retrying short writes.
void write_to_stderr(std::string_view text);

} // namespace kelvary
