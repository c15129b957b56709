#include "description/AssetTable.h"

namespace kelvary {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence starting at `at`, or zero when
// the bytes there are not one. The ranges for the second byte exclude overlong
// forms, UTF-16 surrogates and code points above U+10FFFF.
std::size_t well_formed_length(std::string_view text, std::size_t at, std::size_t& maximal_subpart)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto lead = byte(at);
    maximal_subpart = 1;
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            second_low = 0xA0;
        else if (lead == 0xED)
            second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            second_low = 0x90;
        else if (lead == 0xF4)
            second_high = 0x8F;
    } else {
        return 0;
    }

    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size())
            return 0;
        auto low = i == 1 ? second_low : static_cast<unsigned char>(0x80);
        auto high = i == 1 ? second_high : static_cast<unsigned char>(0xBF);
        if (byte(at + i) < low || byte(at + i) > high)
            return 0;
        // A truncated sequence is replaced as one unit, as far as it was valid.
        maximal_subpart = i + 1;
    }
    return length;
}

} // namespace

std::string normalize_asset_key(std::string_view path)
{
    std::string key;
    key.reserve(path.size() + 1);
    if (!path.starts_with('/'))
        key.push_back('/');

    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t maximal_subpart = 1;
        auto length = well_formed_length(path, at, maximal_subpart);
        if (length == 0) {
            // Each maximal ill-formed part becomes one replacement character, the
            // way browsers and most UTF-8 decoders replace them.
            key.append(replacement_character);
            at += maximal_subpart;
            continue;
        }
        key.append(path.substr(at, length));
        at += length;
    }
    return key;
}

} // namespace kelvary
