#pragma once

// Turning the embedded script texts into the texts a page runs. Scripts carry
// placeholders of the form __TEMPLATE_name__, which keep every .js file valid
// JavaScript on its own; each is replaced by a JavaScript expression or
// statement when the list of scripts is made.

#include <map>
#include <string>
#include <string_view>

#include "bridge/JsonText.h"

namespace kelvary {

// `JSON.parse('…')` around the JSON text of a value.
[[nodiscard]] std::string json_parse_expression(nlohmann::json const& value);

// Replaces every __TEMPLATE_name__ whose name is a key of `substitutions` by its
// value, in one pass from left to right: replaced text is never scanned again,
// so a value that itself looks like a placeholder stays as it is. Placeholders
// without a substitution are left in place.
[[nodiscard]] std::string render_template(
    std::string_view text, std::map<std::string, std::string, std::less<>> const& substitutions);

} // namespace kelvary
