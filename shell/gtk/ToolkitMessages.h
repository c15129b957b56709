#pragma once

namespace kelvary {

// Keeps the toolkit's routine chatter off standard error, where a user would
// otherwise see it on a normal start. Only messages known to be harmless are
// dropped; every other warning and every critical or error message still goes
// out through GLib's own writer.
void quiet_routine_toolkit_messages();

} // namespace kelvary
