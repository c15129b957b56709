#include "bridge/JsonText.h"

namespace kelvary {

std::string json_text(nlohmann::json const& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_parse_call(std::string_view json_text)
{
    std::string call = "JSON.parse('";
    call.reserve(json_text.size() + 16);
    for (char const c : json_text) {
        switch (c) {
        case '\\':
        case '\'':
            call += '\\';
            call += c;
            break;
        // A line break cannot stand inside a quoted script string; its escape
        // gives JSON.parse the same character.
        case '\n':
            call += "\\n";
            break;
        case '\r':
            call += "\\r";
            break;
        default:
            call += c;
        }
    }
    call += "')";
    return call;
}

} // namespace kelvary
