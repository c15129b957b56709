/*
 * ASCII-only case folding, case-insensitive comparison and trimming, built on the character
 * helpers in the header. Bytes other than 'A' to 'Z' are never changed.
 */
#include "description/AsciiText.h"

namespace kelvary {

std::string to_ascii_lower(std::string_view text)
{
    std::string lowered {text};
    for (auto& c : lowered)
        c = to_ascii_lower(c);
    return lowered;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    // Texts of different lengths can never be equal here.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_ascii_lower(a[i]) != to_ascii_lower(b[i]))
            return false;
    }
    return true;
}

std::string_view trim_ascii_space(std::string_view text)
{
    // The result is a view into the caller's text, which must outlive it; text made only of spaces
    // gives an empty view.
    while (!text.empty() && is_ascii_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace kelvary
