#pragma once

// Page code that names the bridge's globals, shared by every web view test
// that looks at the bridge from the page's side.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "description/ToolkitNames.h"

namespace kelvary::testing {

// The JavaScript string literal of `text`.
inline std::string js_string(std::string_view text)
{
    return nlohmann::json(std::string(text)).dump();
}

// Page code that names a bridge global, e.g. window["__CASEMENT_INTERNALS__"].
inline std::string global(std::string_view name)
{
    return "window[" + js_string(name) + "]";
}

inline std::string const internals = global(names::internals_object);

} // namespace kelvary::testing
