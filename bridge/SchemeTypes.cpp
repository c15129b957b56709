#include "bridge/SchemeTypes.h"

namespace kelvary {

static char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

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
