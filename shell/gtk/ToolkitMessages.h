#pragma once

#include <glib.h>

namespace kelvary {

// Where a message of the toolkit (GTK, GDK, GLib and the libraries under them)
// goes. Standard error belongs to the product's own lines and to reports of real
// faults; the toolkit's routine chatter is for the system journal.
enum class ToolkitMessageDestination {
    // Criticals, errors and anything made fatal: a fault a user must see.
    StandardError,
    // Warnings and plain messages: written to the system journal when there is
    // one, otherwise not at all.
    Journal,
    // Debug and informational messages, which GLib prints only when a developer
    // asks for them; they go where GLib puts them.
    DeveloperStreams,
};

[[nodiscard]] ToolkitMessageDestination destination_of_toolkit_message(GLogLevelFlags);

// Installs the writer that sends every toolkit message to its destination.
// Called once at set-up, before the toolkit starts talking.
void route_toolkit_messages();

} // namespace kelvary
