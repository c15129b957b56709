#pragma once

// The one set of ASCII text helpers. Protocol texts (schemes, header names,
// media types, policies) compare and trim by ASCII rules alone, whatever the
// process's locale says.

#include <string>
#include <string_view>

namespace kelvary {

[[nodiscard]] constexpr bool is_ascii_alpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

[[nodiscard]] constexpr bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Space, tab, line feed, carriage return, form feed and vertical tab.
[[nodiscard]] constexpr bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

[[nodiscard]] constexpr char to_ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] std::string to_ascii_lower(std::string_view);

[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view, std::string_view);

// The text without ASCII white space at either end.
[[nodiscard]] std::string_view trim_ascii_space(std::string_view);

} // namespace kelvary
