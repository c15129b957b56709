#pragma once

// Turning the embedded script texts into the texts a page runs. Scripts carry
// placeholders of the form __TEMPLATE_name__, which keep every .js file valid
// JavaScript on its own; each is replaced by a JavaScript expression or
// statement when the list of scripts is made.

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kelvary {

// The JSON text of a value. Text that is not valid UTF-8 is written with the
// replacement character instead of failing, so no label or key can make the
// list of scripts impossible to build.
[[nodiscard]] std::string json_text(nlohmann::json const& value);

// `JSON.parse('…')` around the JSON text of a value: every backslash and single
// quote of the JSON text gets a backslash in front, so the text survives the
// single-quoted JavaScript string unchanged.
[[nodiscard]] std::string json_parse_expression(nlohmann::json const& value);

// Replaces every __TEMPLATE_name__ whose name is a key of `substitutions` by its
// value, in one pass from left to right: replaced text is never scanned again,
// so a value that itself looks like a placeholder stays as it is. Placeholders
// without a substitution are left in place.
[[nodiscard]] std::string render_template(
    std::string_view text, std::map<std::string, std::string, std::less<>> const& substitutions);

} // namespace kelvary
