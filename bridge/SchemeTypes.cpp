/*
 * Finds a header by name with ASCII case ignored and returns the first match. Also copies text
 * into byte vectors for response bodies.
 */
#include "bridge/SchemeTypes.h"

namespace kelvary {

std::optional<std::string_view> find_header(HeaderList const& headers, std::string_view name)
{
    for (auto const& [key, value] : headers) {
        if (equals_ignoring_ascii_case(key, name))
            return std::string_view {value};
    }
    return std::nullopt;
}

std::vector<std::uint8_t> to_bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

} // namespace kelvary
