#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "description/Error.h"

namespace kelvary {

// Arrays and objects nested deeper than this are refused before parsing, so
// that no later walk over the value (writing, comparing, copying) can run out
// of stack on a value a page made up.
inline constexpr std::size_t max_json_depth = 128;

// Parses JSON text; a failure carries the reader's description of the error.
[[nodiscard]] ErrorOr<nlohmann::json> read_json(std::string_view);

} // namespace kelvary
