#pragma once

#include <cstdint>
#include <span>

#include "description/Error.h"

namespace kelvary {

// Fills the buffer from the operating system's random source.
[[nodiscard]] ErrorOr<void> fill_random(std::span<std::uint8_t>);

// Eight random bytes read as a native-endian unsigned integer. The system cannot
// go on without randomness where this is used, so a failing source stops the
// process with "failed to get random bytes".
[[nodiscard]] std::uint64_t random_u64_or_die();

} // namespace kelvary
