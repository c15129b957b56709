#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/Answer.h"
#include "bridge/InvokeRequest.h"
#include "description/Error.h"

namespace kelvary {

// The script-message side of the invoke protocol: a page call arrives as JSON
// text posted to the message channel, and its answer goes back as a script the
// page evaluates.

// Callback data longer than this, when it is an object or array, is wrapped in
// JSON.parse: the engine parses a JSON text faster than the same text as a
// script literal.
inline constexpr std::size_t inline_callback_data_limit = 10240;

// Reads a call message. `frame_url` is the URL of the frame that posted it and
// becomes the call's page URL.
[[nodiscard]] ErrorOr<InvokeRequest> parse_script_message(std::string_view text, std::string_view frame_url);

// The script that reports a message the shell could not read on the page's
// console.
[[nodiscard]] std::string console_error_script(std::string_view error_text);

// The script that runs the page's callback for an answer: the success callback
// with the data, or the error callback with the failure value.
[[nodiscard]] std::string script_for_answer(Answer const&, std::uint32_t callback, std::uint32_t error);

} // namespace kelvary
