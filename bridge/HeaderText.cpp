/*
 * Checks header text against fixed character rules: visible ASCII, HTTP token names, values free
 * of control characters, bounded decimal numbers and media types. Each check is a pure function
 * over a string_view. The media-type check walks the text once with a private cursor class that
 * reads the type, the subtype and the parameters in order, and it refuses at the first character
 * out of place.
 */
#include "bridge/HeaderText.h"

#include <string_view>

namespace kelvary {

static bool is_token_char(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Besides letters and digits, a token may hold only these marks. Space, quotes, "/", ";" and
    // "=" are excluded, which is what lets the media-type reader end a token at its separators.
    return std::string_view {"!#$%&'*+-.^_`|~"}.find(c) != std::string_view::npos;
}

bool is_visible_ascii(std::string_view text)
{
    for (char c : text) {
        if (c != '\t' && (c < 0x20 || c > 0x7E))
            return false;
    }
    return true;
}

bool is_header_name(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!is_token_char(c))
            return false;
    }
    return true;
}

bool is_header_value(std::string_view text)
{
    for (char c : text) {
        // Read unsigned, bytes 0x80 and above pass, so UTF-8 values are accepted; is_visible_ascii
        // refuses them.
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F)
            return false;
    }
    return true;
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Checking after each digit keeps the value within 64 bits, since it can reach at most
        // UINT32_MAX*10+9. "4294967296" fails at its last digit, and "+" alone fails as empty.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

namespace {

class MediaTypeReader {
public:
    explicit MediaTypeReader(std::string_view text)
        : m_text(text)
    { }

    bool read()
    {
        // No spaces are allowed around "/": for "text /plain", consume('/') meets the space and
        // fails.
        if (!read_token() || !consume('/') || !read_token())
            return false;
        while (true) {
            skip_spaces();
            if (at_end())
                return true;
            if (!consume(';'))
                return false;
            skip_spaces();
            // A trailing ";" with nothing after it is accepted, so "text/plain;" passes.
            if (at_end())
                return true;
            if (!read_token() || !consume('='))
                return false;
            if (peek() == '"') {
                if (!read_quoted_string())
                    return false;
            } else if (!read_token()) {
                return false;
            }
        }
    }

private:
    bool at_end() const { return m_position >= m_text.size(); }
    char peek() const { return at_end() ? '\0' : m_text[m_position]; }

    bool consume(char c)
    {
        if (peek() != c || at_end())
            return false;
        ++m_position;
        return true;
    }

    void skip_spaces()
    {
        while (!at_end() && (peek() == ' ' || peek() == '\t'))
            ++m_position;
    }

    bool read_token()
    {
        auto start = m_position;
        while (!at_end() && is_token_char(peek()))
            ++m_position;
        return m_position > start;
    }

    bool read_quoted_string()
    {
        // Called with the position on the opening quote. A backslash skips the next character, so
        // an escaped quote stays inside the string, and a text that ends before the closing quote
        // fails.
        ++m_position;
        while (!at_end()) {
            char c = m_text[m_position++];
            if (c == '"')
                return true;
            if (c == '\\') {
                if (at_end())
                    return false;
                ++m_position;
            }
        }
        return false;
    }

    std::string_view m_text;
    std::size_t m_position {0};
};

} // namespace

bool is_media_type(std::string_view text)
{
    return MediaTypeReader {text}.read();
}

} // namespace kelvary
