#pragma once

#include <string>

namespace kelvary {

// The folder that holds the web process extension which tells the shell which
// document posted each message: where the package installs it, found from the
// program's own location, or else the build tree the program was built in.
// Empty when neither has it; the message channel then carries nothing.
[[nodiscard]] std::string document_sender_folder();

} // namespace kelvary
