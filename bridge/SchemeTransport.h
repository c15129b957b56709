#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "bridge/Answer.h"
#include "bridge/InvokeRequest.h"
#include "bridge/SchemeTypes.h"
#include "description/Error.h"

namespace kelvary {

// The bridge-scheme side of the invoke protocol: a page call arrives as a POST
// request and its answer leaves as the response.

// The largest body a bridge call can need. A request with a larger one is
// refused before it is read, and a script message longer than this is dropped
// before it is parsed: no page can make the shell spend more on one call.
inline constexpr std::size_t largest_call_body = 16 * 1024 * 1024;

// The text of the 500 answer to a body longer than `largest_call_body`.
[[nodiscard]] std::string body_too_large_text();

// Reads everything of a call from a POST request but its body, stopping at the
// first fault; the error text is what the page receives with status 500. The
// request's body is not looked at, so this runs before the body is read.
[[nodiscard]] ErrorOr<InvokeRequest> parse_bridge_head(SchemeRequest const&);

// Reads a call from a POST request, head and body, stopping at the first
// fault; the error text is what the page receives with status 500.
[[nodiscard]] ErrorOr<InvokeRequest> parse_bridge_request(SchemeRequest const&);

// The command a bridge-scheme URL names: its path without the first
// character, percent-decoded, with invalid UTF-8 replaced.
[[nodiscard]] std::string command_from_bridge_url(std::string_view url);

// A plain-text answer, as every transport-level failure gets.
[[nodiscard]] SchemeResponse text_response(int status, std::string_view text);

// The response for an answer: status 200, the data as body and the
// response-status header saying "ok" or "error".
[[nodiscard]] SchemeResponse response_for_answer(Answer const&);

// Adds the headers every bridge-scheme response carries, so that pages on any
// origin can read the answer and its status header.
void finish_bridge_response(SchemeResponse&);

} // namespace kelvary
