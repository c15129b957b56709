/*
 * Expands `__TEMPLATE_name__` placeholders in one left-to-right scan, and wraps JSON text in a
 * `JSON.parse` call.
 */
#include "bridge/scripts/ScriptTemplate.h"

namespace kelvary {

// The value is turned into JSON text first, then wrapped by `json_parse_call`.
std::string json_parse_expression(nlohmann::json const& value)
{
    return json_parse_call(json_text(value));
}

std::string render_template(
    std::string_view text, std::map<std::string, std::string, std::less<>> const& substitutions)
{
    static constexpr std::string_view opener = "__TEMPLATE_";
    static constexpr std::string_view closer = "__";

    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        auto const start = text.find(opener, position);
        if (start == std::string_view::npos)
            break;
        // The text before the opener is copied unchanged. With "x" mapped to "1",
        // "a__TEMPLATE_x__b" copies "a", appends "1", then resumes at "b".
        out.append(text.substr(position, start - position));
        auto const name_start = start + opener.size();
        // A name is made of lowercase letters, digits and single underscores,
        // so the first double underscore after the opener closes it.
        auto const name_end = text.find(closer, name_start);
        if (name_end != std::string_view::npos) {
            auto const name = text.substr(name_start, name_end - name_start);
            if (auto const found = substitutions.find(name); found != substitutions.end()) {
                out.append(found->second);
                position = name_end + closer.size();
                continue;
            }
        }
        // With no closer or an unknown name, only the opener is copied and scanning resumes right
        // after it, so the name stays as plain text.
        out.append(opener);
        position = name_start;
    }
    // The text after the last placeholder is copied once.
    if (position < text.size())
        out.append(text.substr(position));
    return out;
}

} // namespace kelvary
