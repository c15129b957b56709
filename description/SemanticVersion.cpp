/*
 * Parses and prints Semantic Versioning strings. Parsing splits off build metadata at the first
 * "+", then a pre-release at the first "-" in what remains, then reads exactly three dot-separated
 * numeric parts. Only after that does it check the two identifier lists, so a bad core number is
 * reported before a bad suffix. Every failure is an Error whose message quotes the input and names
 * the rule broken. to_string writes the parts back and leaves out empty suffixes.
 */
#include "description/SemanticVersion.h"

#include <limits>
#include <optional>

namespace kelvary {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_identifier_character(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_numeric(std::string_view text)
{
    for (char c : text) {
        if (!is_digit(c))
            return false;
    }
    return !text.empty();
}

// A numeric part is "0" or a digit run without a leading zero that fits in 64
// bits; anything else is refused rather than wrapped or truncated.
std::optional<std::uint64_t> parse_numeric_part(std::string_view text)
{
    if (!is_numeric(text) || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        auto digit = static_cast<std::uint64_t>(c - '0');
        // This checks for overflow before multiplying: value * 10 + digit fits only if value is at
        // most (max - digit) / 10. For example, 18446744073709551615 parses, but
        // 18446744073709551616 or any longer run is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. Pre-release identifiers
// that are all digits must not have a leading zero; build identifiers may.
bool is_valid_identifier_list(std::string_view text, bool numeric_leading_zero_allowed)
{
    if (text.empty())
        return false;
    std::size_t start = 0;
    while (true) {
        auto end = text.find('.', start);
        // When no dot follows, npos takes the rest of the text as the last identifier. A trailing
        // or doubled dot gives an empty identifier, which is refused just below.
        auto identifier
            = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (identifier.empty())
            return false;
        for (char c : identifier) {
            if (!is_identifier_character(c))
                return false;
        }
        if (!numeric_leading_zero_allowed && is_numeric(identifier) && identifier.size() > 1
            && identifier.front() == '0')
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

Error invalid(std::string_view text, std::string_view why)
{
    return Error {"invalid semantic version \"" + std::string {text} + "\": " + std::string {why}};
}

} // namespace

std::string SemanticVersion::to_string() const
{
    auto text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty())
        text += "-" + pre_release;
    if (!build_metadata.empty())
        text += "+" + build_metadata;
    return text;
}

ErrorOr<SemanticVersion> parse_semantic_version(std::string_view text)
{
    auto rest = text;

    // Build metadata starts at the first "+"; the pre-release at the first "-"
    // before it (a "-" inside build metadata is an ordinary character).
    std::optional<std::string_view> build;
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        build = rest.substr(plus + 1);
        rest = rest.substr(0, plus);
    }
    std::optional<std::string_view> pre_release;
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        pre_release = rest.substr(dash + 1);
        rest = rest.substr(0, dash);
    }

    std::uint64_t numbers[3] {};
    for (int i = 0; i < 3; ++i) {
        auto dot = rest.find('.');
        if (i < 2 && dot == std::string_view::npos)
            return invalid(text, "expected major.minor.patch");
        if (i == 2 && dot != std::string_view::npos)
            return invalid(text, "expected major.minor.patch");
        auto part = rest.substr(0, dot);
        auto number = parse_numeric_part(part);
        if (!number.has_value())
            return invalid(text, "a version number must be 0 or a 64-bit number without leading zeros");
        numbers[i] = *number;
        rest = dot == std::string_view::npos ? std::string_view {} : rest.substr(dot + 1);
    }

    // A suffix such as the one in "1.0.0-" is present but empty, so the identifier-list check
    // refuses it rather than treating it as absent.
    if (pre_release.has_value() && !is_valid_identifier_list(*pre_release, false))
        return invalid(text, "malformed pre-release");
    if (build.has_value() && !is_valid_identifier_list(*build, true))
        return invalid(text, "malformed build metadata");

    // An absent suffix is stored as an empty string, which to_string then leaves out.
    return SemanticVersion {
        numbers[0],
        numbers[1],
        numbers[2],
        std::string {pre_release.value_or("")},
        std::string {build.value_or("")},
    };
}

} // namespace kelvary
