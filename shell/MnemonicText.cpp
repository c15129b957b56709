/*
 * Copies menu text character by character, turning each doubled ampersand into one and dropping
 * every other ampersand.
 */
#include "MnemonicText.h"

namespace kelvary {

std::string strip_mnemonics(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            shown += text[i];
            continue;
        }
        // A lone trailing "&" is dropped.
        if (i + 1 < text.size() && text[i + 1] == '&') {
            shown += '&';
            ++i;
        }
    }
    return shown;
}

} // namespace kelvary
