/*
 * Checks where destination_of_toolkit_message sends each GLib log level, and that
 * route_toolkit_messages installs this routing for real structured log calls. Errors, criticals
 * and anything flagged fatal go to standard error, warnings and messages go to the journal, and
 * info and debug go to the developer streams. The second test captures standard error around one
 * warning and one critical, so only the critical may appear there.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/gtk/ToolkitMessages.h"

using namespace kelvary;

TEST(ToolkitMessages, OnlyFaultsAndWhatIsMadeFatalGoToStandardError)
{
    using enum ToolkitMessageDestination;
    struct Case {
        GLogLevelFlags level;
        ToolkitMessageDestination destination;
    };
    Case const cases[] = {
        {G_LOG_LEVEL_ERROR, StandardError},
        {G_LOG_LEVEL_CRITICAL, StandardError},
        {G_LOG_LEVEL_WARNING, Journal},
        {G_LOG_LEVEL_MESSAGE, Journal},
        {G_LOG_LEVEL_INFO, DeveloperStreams},
        {G_LOG_LEVEL_DEBUG, DeveloperStreams},
        // G_DEBUG=fatal-warnings makes a warning fatal; it is then reported.
        {GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_FLAG_FATAL), StandardError},
    };
    for (auto const& [level, destination] : cases)
        EXPECT_EQ(destination_of_toolkit_message(level), destination) << "level " << level;
}

TEST(ToolkitMessages, AWarningStaysOffStandardErrorAndACriticalDoesNot)
{
    // Routing is installed before capturing so that both log calls pass through the installed
    // handler.
    route_toolkit_messages();
    ::testing::internal::CaptureStderr();
    g_log_structured("Gdk", G_LOG_LEVEL_WARNING, "MESSAGE", "Failed to read portal settings: no portal");
    g_log_structured("Gtk", G_LOG_LEVEL_CRITICAL, "MESSAGE", "a fault that must be seen");
    auto const written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.find("portal"), std::string::npos) << written;
    EXPECT_NE(written.find("a fault that must be seen"), std::string::npos) << written;
}
