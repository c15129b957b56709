#include "ToolkitMessages.h"

#include <cstring>
#include <string_view>

#include <glib.h>

namespace kelvary {

namespace {

struct RoutineMessage {
    std::string_view domain;
    std::string_view text;
};

// Each entry names a message that shows up on an ordinary start and says
// nothing about a fault in this application. Matching is by domain and by a
// fixed part of the text, never by level alone.
constexpr RoutineMessage routine_messages[] = {
    // No accessibility bus on a desktop without one; accessibility then simply
    // stays off.
    {"Gtk", "Unable to acquire the address of the accessibility bus"},
};

std::string_view field_text(GLogField const* fields, gsize count, char const* key)
{
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, key) != 0 || !fields[i].value)
            continue;
        auto const* value = static_cast<char const*>(fields[i].value);
        return fields[i].length < 0 ? std::string_view(value) : std::string_view(value, fields[i].length);
    }
    return {};
}

GLogWriterOutput write_message(GLogLevelFlags level, GLogField const* fields, gsize count, gpointer user_data)
{
    if ((level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) != 0) {
        auto domain = field_text(fields, count, "GLIB_DOMAIN");
        auto text = field_text(fields, count, "MESSAGE");
        for (auto const& routine : routine_messages) {
            if (domain == routine.domain && text.find(routine.text) != std::string_view::npos)
                return G_LOG_WRITER_HANDLED;
        }
    }
    return g_log_writer_default(level, fields, count, user_data);
}

} // namespace

void quiet_routine_toolkit_messages()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_log_set_writer_func(&write_message, nullptr, nullptr);
}

} // namespace kelvary
