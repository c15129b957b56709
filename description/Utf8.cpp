/*
 * Repairs byte text into well-formed UTF-8 in a single pass. ASCII bytes are copied as they are,
 * and each lead byte fixes how many continuation bytes follow and the allowed range of the first
 * one. A complete sequence is copied, while an incomplete or out-of-range one becomes a single
 * replacement sequence.
 */
#include "description/Utf8.h"

#include <cstdint>

namespace kelvary {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

} // namespace

std::string to_valid_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // The range the first continuation byte must fall in depends on the lead
        // byte; that is how overlong forms and surrogates are kept out.
        std::size_t continuation_count = 0;
        std::uint8_t first_low = 0x80;
        std::uint8_t first_high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation_count = 1;
        } else if (lead == 0xE0) {
            continuation_count = 2;
            first_low = 0xA0;
        } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
            continuation_count = 2;
        } else if (lead == 0xED) {
            continuation_count = 2;
            first_high = 0x9F;
        } else if (lead == 0xF0) {
            continuation_count = 3;
            first_low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            continuation_count = 3;
        } else if (lead == 0xF4) {
            continuation_count = 3;
            first_high = 0x8F;
        } else {
            out.append(replacement_character);
            ++i;
            continue;
        }
        // consumed counts the lead byte plus the continuation bytes accepted so far. On failure it
        // stops before the offending byte, so that byte starts the next sequence. For example, E2
        // 82 41 gives one replacement, then "A".
        std::size_t consumed = 1;
        bool complete = true;
        for (std::size_t k = 0; k < continuation_count; ++k) {
            if (i + consumed >= text.size()) {
                complete = false;
                break;
            }
            auto byte = static_cast<std::uint8_t>(text[i + consumed]);
            std::uint8_t low = k == 0 ? first_low : 0x80;
            std::uint8_t high = k == 0 ? first_high : 0xBF;
            if (byte < low || byte > high) {
                complete = false;
                break;
            }
            ++consumed;
        }
        if (complete)
            out.append(text.substr(i, consumed));
        else
            out.append(replacement_character);
        i += consumed;
    }
    return out;
}

} // namespace kelvary
