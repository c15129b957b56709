#include "ToolkitMessages.h"

namespace kelvary {

namespace {

GLogWriterOutput write_message(GLogLevelFlags level, GLogField const* fields, gsize count, gpointer user_data)
{
    switch (destination_of_toolkit_message(level)) {
    case ToolkitMessageDestination::StandardError:
    case ToolkitMessageDestination::DeveloperStreams:
        return g_log_writer_default(level, fields, count, user_data);
    case ToolkitMessageDestination::Journal:
        // Without a journal the message is dropped: a warning such as "Failed
        // to read portal settings" on a desktop without a settings portal is
        // no fault of the user's and no news to them.
        g_log_writer_journald(level, fields, count, user_data);
        return G_LOG_WRITER_HANDLED;
    }
    return G_LOG_WRITER_HANDLED;
}

} // namespace

ToolkitMessageDestination destination_of_toolkit_message(GLogLevelFlags level)
{
    if ((level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0)
        return ToolkitMessageDestination::StandardError;
    if ((level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE)) != 0)
        return ToolkitMessageDestination::Journal;
    return ToolkitMessageDestination::DeveloperStreams;
}

void route_toolkit_messages()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_log_set_writer_func(&write_message, nullptr, nullptr);
}

} // namespace kelvary
