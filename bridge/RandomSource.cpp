/*
 * Fills buffers from getentropy() in chunks of at most 256 bytes. Its variants abort the process
 * instead of returning a failure.
 */
#include "bridge/RandomSource.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kelvary {

ErrorOr<void> fill_random(std::span<std::uint8_t> buffer)
{
    // getentropy() hands out at most 256 bytes per call.
    constexpr std::size_t max_chunk = 256;
    while (!buffer.empty()) {
        // A 600-byte buffer takes three calls, of 256, 256 and 88 bytes.
        auto chunk = buffer.first(std::min(buffer.size(), max_chunk));
        if (getentropy(chunk.data(), chunk.size()) != 0)
            return Error {"failed to get random bytes"};
        buffer = buffer.subspan(chunk.size());
    }
    return {};
}

void fill_random_or_die(std::span<std::uint8_t> buffer)
{
    if (fill_random(buffer).is_error()) {
        std::fputs("failed to get random bytes\n", stderr);
        std::abort();
    }
}

std::uint64_t random_u64_or_die()
{
    std::array<std::uint8_t, sizeof(std::uint64_t)> bytes {};
    fill_random_or_die(bytes);
    std::uint64_t value = 0;
    // memcpy takes the bytes in the machine's own order, so the same bytes give different values
    // on machines of differing byte order.
    std::memcpy(&value, bytes.data(), bytes.size());
    return value;
}

} // namespace kelvary
