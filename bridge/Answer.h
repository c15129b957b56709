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

// Writes JSON as compact text. Strings that hold invalid UTF-8 get U+FFFD
// instead of throwing, so any value can be written.
[[nodiscard]] std::string to_json_text(nlohmann::json const&);

} // namespace kelvary
