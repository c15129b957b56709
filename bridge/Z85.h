#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kelvary {

// ZeroMQ's base-85 encoding: every four bytes become five characters. Only
// inputs whose length is a multiple of four can be encoded.
[[nodiscard]] std::optional<std::string> z85_encode(std::span<std::uint8_t const>);

} // namespace kelvary
