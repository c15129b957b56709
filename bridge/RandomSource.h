#pragma once

#include <cstdint>
#include <span>

#include "description/Error.h"

namespace kelvary {

// Fills the buffer from the operating system's random source.
[[nodiscard]] ErrorOr<void> fill_random(std::span<std::uint8_t>);

// The same for callers that cannot go on without randomness: a failing source
// stops the process with "failed to get random bytes".
void fill_random_or_die(std::span<std::uint8_t>);

// Eight random bytes read as a native-endian unsigned integer; a failing source
// stops the process, as fill_random_or_die() does.
[[nodiscard]] std::uint64_t random_u64_or_die();

} // namespace kelvary
