#pragma once

// The one way the bridge writes JSON for pages and logs, and the one way a
// JSON text is put into a script as a literal.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvary {

// The compact JSON text of a value. Text that is not valid UTF-8 is written
// with the replacement character instead of failing, so any value can be
// written: no label, key or answer can make a script impossible to build.
[[nodiscard]] std::string json_text(nlohmann::json const& value);

// `JSON.parse('…')` around a JSON text. Every backslash and single quote gets
// a backslash in front and line breaks become their escapes, so the text
// survives the single-quoted script string unchanged.
[[nodiscard]] std::string json_parse_call(std::string_view json_text);

} // namespace kelvary
