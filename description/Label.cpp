#include "description/Label.h"

#include <clocale>
#include <cstddef>
#include <cwctype>
#include <locale.h>
#include <optional>

namespace kelvary {

namespace {

// Decodes one UTF-8 sequence starting at `index`; nothing for a malformed one.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& index)
{
    auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code_point = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code_point = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code_point = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {};
    }
    if (index + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        auto byte = static_cast<unsigned char>(text[index + i]);
        if ((byte & 0xC0) != 0x80)
            return {};
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return {};
    index += length;
    return code_point;
}

// Letters and digits beyond ASCII are judged by the C library's Unicode tables.
// The process locale is never changed for this: a private UTF-8 locale is made
// once. Where the system has none, only ASCII letters and digits count.
bool is_unicode_alphanumeric(char32_t code_point)
{
    static locale_t const utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8_locale == static_cast<locale_t>(nullptr))
        return false;
    return iswalnum_l(static_cast<wint_t>(code_point), utf8_locale) != 0;
}
} // namespace

bool is_valid_label(std::string_view label)
{
    if (label.empty())
        return false;
    std::size_t index = 0;
    while (index < label.size()) {
        auto code_point = decode_utf8(label, index);
        if (!code_point)
            return false;
        auto c = *code_point;
        bool ascii_alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        bool allowed_mark = c == '-' || c == '/' || c == ':' || c == '_';
        if (ascii_alphanumeric || allowed_mark)
            continue;
        if (c < 0x80 || !is_unicode_alphanumeric(c))
            return false;
    }
    return true;
}

} // namespace kelvary
