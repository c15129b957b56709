/*
 * Parses JSON only after a quick bracket count has shown that it nests no deeper than
 * max_json_depth. Both the depth refusal and the library's parse exceptions come back as Error
 * values.
 */
#include "bridge/JsonReader.h"

#include <string>

#include "description/Try.h"

namespace kelvary {

// Counts brackets outside strings. Text that is not JSON may be counted
// wrongly, but then the parser refuses it anyway.
static ErrorOr<void> check_nesting(std::string_view text)
{
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // A backslash skips the escaped character, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The 129th unclosed "[" or "{" is refused, and the byte it reports counts from one.
            if (++depth > max_json_depth) {
                return Error {"JSON nested deeper than " + std::to_string(max_json_depth) + " levels at byte "
                    + std::to_string(i + 1)};
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return {};
}

ErrorOr<nlohmann::json> read_json(std::string_view text)
{
    TRY(check_nesting(text));
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (nlohmann::json::exception const& error) {
        return Error {error.what()};
    }
}

} // namespace kelvary
