/*
 * Picks the content type for a file the app scheme serves, from its leading bytes and its path.
 * sniff_content_type first tries a table of fixed byte signatures in order. It then tries the
 * container checks that need a second look (RIFF, ISO base media, MPEG audio frames), then XML,
 * shell-script and HTML openings, and the first match wins. content_type_for_extension is a small
 * fixed table. content_type_for combines the two, preferring the sniffed type except for SVG
 * paths.
 */
#include "bridge/ContentType.h"

#include <array>
#include <string>

namespace kelvary {

namespace {

using Bytes = std::span<std::uint8_t const>;

bool has_at(Bytes body, std::size_t offset, std::string_view signature)
{
    // The length check comes first, so a body shorter than the offset plus the signature is never
    // read past its end.
    if (body.size() < offset + signature.size())
        return false;
    for (std::size_t i = 0; i < signature.size(); ++i) {
        if (body[offset + i] != static_cast<std::uint8_t>(signature[i]))
            return false;
    }
    return true;
}

bool starts_with(Bytes body, std::string_view signature)
{
    return has_at(body, 0, signature);
}

using namespace std::string_view_literals;

// A format recognised by fixed bytes at a fixed offset.
struct Signature {
    // Most signatures sit at offset 0; the tar entry is checked at 257, so a body shorter than 262
    // bytes can never match it.
    std::size_t offset;
    std::string_view bytes;
    std::string_view type;
};

// Checked in order; longer and more specific signatures come before shorter
// ones that would also match.
constexpr std::array fixed_signatures {
    // Images.
    Signature {0, "\x89PNG\r\n\x1A\n"sv, "image/png"},
    Signature {0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    Signature {0, "GIF87a"sv, "image/gif"},
    Signature {0, "GIF89a"sv, "image/gif"},
    Signature {0, "BM"sv, "image/bmp"},
    Signature {0, "II*\0"sv, "image/tiff"},
    Signature {0, "MM\0*"sv, "image/tiff"},
    Signature {0, "\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    Signature {0, "\xFF\x0A"sv, "image/jxl"},
    Signature {0, "\0\0\0\x0CJXL \r\n\x87\n"sv, "image/jxl"},
    Signature {0, "8BPS"sv, "image/vnd.adobe.photoshop"},
    // Audio.
    Signature {0, "ID3"sv, "audio/mpeg"},
    Signature {0, "fLaC"sv, "audio/x-flac"},
    Signature {0, "MThd"sv, "audio/midi"},
    Signature {0, "#!AMR"sv, "audio/amr"},
    Signature {0, "OggS"sv, "audio/ogg"},
    Signature {0, ".snd"sv, "audio/basic"},
    // Video.
    Signature {0, "\x1A\x45\xDF\xA3"sv, "video/webm"},
    Signature {0, "FLV\x01"sv, "video/x-flv"},
    Signature {0, "\0\0\1\xBA"sv, "video/mpeg"},
    Signature {0, "\0\0\1\xB3"sv, "video/mpeg"},
    // Fonts.
    Signature {0, "wOFF"sv, "application/font-woff"},
    Signature {0, "wOF2"sv, "application/font-woff"},
    Signature {0, "\0\1\0\0\0"sv, "application/font-sfnt"},
    Signature {0, "OTTO"sv, "application/font-sfnt"},
    // Archives.
    Signature {0, "PK\x03\x04"sv, "application/zip"},
    Signature {0, "PK\x05\x06"sv, "application/zip"},
    Signature {0, "\x1F\x8B"sv, "application/gzip"},
    Signature {0, "BZh"sv, "application/x-bzip2"},
    Signature {0,
        "\xFD"
        "7zXZ\0"sv,
        "application/x-xz"},
    Signature {0, "7z\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed"},
    Signature {0, "Rar!\x1A\x07"sv, "application/vnd.rar"},
    Signature {0, "\x28\xB5\x2F\xFD"sv, "application/zstd"},
    Signature {257, "ustar"sv, "application/x-tar"},
    Signature {0, "!<arch>\n"sv, "application/x-unix-archive"},
    Signature {0, "MSCF"sv, "application/vnd.ms-cab-compressed"},
    Signature {0, "\x1F\xA0"sv, "application/x-compress"},
    Signature {0, "\x1F\x9D"sv, "application/x-compress"},
    Signature {0, "LZIP"sv, "application/x-lzip"},
    Signature {0, "\xED\xAB\xEE\xDB"sv, "application/x-rpm"},
    Signature {0, "SQLite format 3\0"sv, "application/vnd.sqlite3"},
    // Documents.
    Signature {0, "%PDF"sv, "application/pdf"},
    Signature {0, "{\\rtf"sv, "application/rtf"},
    Signature {0, "%!PS"sv, "application/postscript"},
    Signature {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "application/x-ole-storage"},
    Signature {0, "AT&TFORM"sv, "image/vnd.djvu"},
    // Executables and binary code.
    Signature {0,
        "\x7F"
        "ELF"sv,
        "application/x-executable"},
    Signature {0, "\0asm"sv, "application/wasm"},
    Signature {0, "dex\n"sv, "application/vnd.android.dex"},
    Signature {0, "\xCA\xFE\xBA\xBE"sv, "application/java-vm"},
    Signature {0, "\xCF\xFA\xED\xFE"sv, "application/x-mach-binary"},
    Signature {0, "\xCE\xFA\xED\xFE"sv, "application/x-mach-binary"},
    Signature {0, "\xFE\xED\xFA\xCF"sv, "application/x-mach-binary"},
    Signature {0, "\xFE\xED\xFA\xCE"sv, "application/x-mach-binary"},
    Signature {0, "MZ"sv, "application/vnd.microsoft.portable-executable"},
    Signature {0,
        "\x1B"
        "Lua"sv,
        "application/x-lua-bytecode"},
};

// RIFF containers carry their real format in bytes 8 to 11.
std::optional<std::string_view> sniff_riff(Bytes body)
{
    // A RIFF body with an unrecognised form type returns nothing here and goes on to the later
    // checks.
    if (!starts_with(body, "RIFF"))
        return std::nullopt;
    if (has_at(body, 8, "WEBP"))
        return "image/webp";
    if (has_at(body, 8, "WAVE"))
        return "audio/x-wav";
    if (has_at(body, 8, "AVI "))
        return "video/x-msvideo";
    return std::nullopt;
}

// ISO base media files name their brand in bytes 8 to 11, after "ftyp".
std::optional<std::string_view> sniff_iso_media(Bytes body)
{
    // has_at already ensures eight bytes for "ftyp"; the size check makes sure the four brand
    // bytes are there too.
    if (!has_at(body, 4, "ftyp") || body.size() < 12)
        return std::nullopt;
    std::string brand {reinterpret_cast<char const*>(body.data() + 8), 4};
    if (brand == "avif" || brand == "avis")
        return "image/avif";
    if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1")
        return "image/heif";
    if (brand == "M4A " || brand == "M4B ")
        return "audio/m4a";
    if (brand == "qt  ")
        return "video/quicktime";
    if (brand == "M4V " || brand == "M4VH" || brand == "M4VP")
        return "video/x-m4v";
    if (brand.starts_with("3g"))
        return "video/3gpp";
    // Any other brand, including one recognised nowhere, is reported as "video/mp4".
    return "video/mp4";
}

// MPEG audio frames start with eleven set sync bits; AAC in ADTS framing uses a
// layer field of zero.
std::optional<std::string_view> sniff_mpeg_audio(Bytes body)
{
    // Tracing byte 1: 0xF1 passes the 0xE0 check and masks to 0xF0 under 0xF6, giving "audio/aac";
    // 0xFB masks to 0xF2 there but keeps 0x02 under 0x06, giving "audio/mpeg"; 0xE0 keeps nothing
    // under 0x06 and gives no type.
    if (body.size() < 2 || body[0] != 0xFF || (body[1] & 0xE0) != 0xE0)
        return std::nullopt;
    if ((body[1] & 0xF6) == 0xF0)
        return "audio/aac";
    if ((body[1] & 0x06) != 0)
        return "audio/mpeg";
    return std::nullopt;
}

bool is_html_whitespace(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::uint8_t ascii_upper(std::uint8_t c)
{
    // Only a to z change, so "<html" and "<HtMl" both compare equal to "<HTML", while other bytes
    // compare as themselves.
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// Texts that open an HTML document, after leading white space and compared
// without regard to ASCII case; each must be followed by ">" or a space.
constexpr std::array html_openers {
    "<!DOCTYPE HTML"sv,
    "<HTML"sv,
    "<HEAD"sv,
    "<SCRIPT"sv,
    "<IFRAME"sv,
    "<H1"sv,
    "<DIV"sv,
    "<FONT"sv,
    "<TABLE"sv,
    "<A"sv,
    "<STYLE"sv,
    "<TITLE"sv,
    "<B"sv,
    "<BODY"sv,
    "<BR"sv,
    "<P"sv,
    "<!--"sv,
};

bool is_html(Bytes body)
{
    std::size_t start = 0;
    // Leading white space is skipped; a body of only white space matches no opener.
    while (start < body.size() && is_html_whitespace(body[start]))
        ++start;
    for (auto opener : html_openers) {
        // The opener and one more byte must fit, since that byte must be ">" or a space: "<p>"
        // matches, a body of just "<p" does not.
        if (body.size() < start + opener.size() + 1)
            continue;
        bool same = true;
        for (std::size_t i = 0; i < opener.size(); ++i) {
            if (ascii_upper(body[start + i]) != static_cast<std::uint8_t>(opener[i])) {
                same = false;
                break;
            }
        }
        auto next = body[start + opener.size()];
        // The byte after the opener tells "<B" apart from "<BODY": "<body>" fails "<B" on "O" and
        // then matches "<BODY" further down the list.
        if (same && (next == '>' || next == ' '))
            return true;
    }
    return false;
}

} // namespace

std::optional<std::string_view> sniff_content_type(Bytes body)
{
    // Order matters: a body starting "#!AMR" is caught here as audio/amr before the "#!"
    // shell-script check below.
    for (auto const& signature : fixed_signatures) {
        if (has_at(body, signature.offset, signature.bytes))
            return signature.type;
    }
    if (auto type = sniff_riff(body))
        return type;
    if (auto type = sniff_iso_media(body))
        return type;
    if (auto type = sniff_mpeg_audio(body))
        return type;
    // XML must start at byte 0; unlike HTML, leading white space is not skipped.
    if (starts_with(body, "<?xml"))
        return "text/xml";
    if (starts_with(body, "#!"))
        return "text/x-shellscript";
    if (is_html(body))
        return "text/html";
    return std::nullopt;
}

std::optional<std::string_view> content_type_for_extension(std::string_view path)
{
    // With no dot the whole path is compared, so the path "json" gives application/json;
    // "a.b/readme" yields "b/readme" and no type.
    auto dot = path.rfind('.');
    auto extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
    struct Entry {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr std::array table {
        Entry {"bin", "application/octet-stream"},
        Entry {"css", "text/css"},
        Entry {"less", "text/css"},
        Entry {"sass", "text/css"},
        Entry {"styl", "text/css"},
        Entry {"csv", "text/csv"},
        Entry {"html", "text/html"},
        Entry {"ico", "image/vnd.microsoft.icon"},
        Entry {"js", "text/javascript"},
        Entry {"mjs", "text/javascript"},
        Entry {"json", "application/json"},
        Entry {"jsonld", "application/ld+json"},
        Entry {"mp4", "video/mp4"},
        Entry {"rtf", "application/rtf"},
        Entry {"svg", "image/svg+xml"},
        Entry {"txt", "text/plain"},
    };
    for (auto const& entry : table) {
        // The comparison is exact, so "x.CSS" gets no type from this table.
        if (entry.extension == extension)
            return entry.type;
    }
    return std::nullopt;
}

std::string_view content_type_for(Bytes body, std::string_view path)
{
    // SVG paths skip sniffing, so an SVG file that begins with an XML declaration is served as
    // image/svg+xml rather than text/xml.
    if (!path.ends_with(".svg")) {
        auto sniffed = sniff_content_type(body);
        if (sniffed && *sniffed != "text/plain")
            return *sniffed;
    }
    // "notes.txt" with an unrecognised body gives text/plain; "data.xyz" gives "text/html".
    return content_type_for_extension(path).value_or("text/html");
}

} // namespace kelvary
