#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvary {

// A success whose data is already JSON text.
struct JsonAnswer {
    std::string text;
};

// A success whose data is raw bytes.
struct BytesAnswer {
    std::vector<std::uint8_t> bytes;
};

// A failure; the value is usually a JSON string holding a message.
struct FailureAnswer {
    nlohmann::json value;
};

using Answer = std::variant<JsonAnswer, BytesAnswer, FailureAnswer>;

} // namespace kelvary
