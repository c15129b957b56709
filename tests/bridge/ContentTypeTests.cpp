/*
 * Checks content_type_for by passing each case's body as raw bytes with a path and comparing the
 * returned MIME type. In most rows a recognised signature at the start of the body wins over a
 * disagreeing extension. The extension decides only when the body matches nothing. An upper-case
 * extension or a path with no dot falls back to text/html. In the last row a .svg path gives
 * image/svg+xml even though the body carries the PNG signature.
 */
#include "bridge/ContentType.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvary {
namespace {

using namespace std::string_literals;

// One row of the table: the body bytes, the path whose extension may be consulted, and the exact
// type string expected.
struct SniffCase {
    std::string body;
    std::string path;
    std::string type;
};

class ContentTypeFor : public testing::TestWithParam<SniffCase> { };

TEST_P(ContentTypeFor, RecognisesTheBodyBeforeTheExtension)
{
    auto const& [body, path, type] = GetParam();
    // The s suffix on the literals keeps embedded NUL bytes in the body, and the span views the
    // string's storage as unsigned bytes.
    std::span<std::uint8_t const> bytes {reinterpret_cast<std::uint8_t const*>(body.data()), body.size()};
    EXPECT_EQ(content_type_for(bytes, path), type);
}

// The tar row puts its marker after 257 zero bytes, so the check must reach beyond the first
// bytes. Leading whitespace and mixed case before an HTML tag are still recognised. An empty body
// falls through to the extension.
INSTANTIATE_TEST_SUITE_P(Bodies, ContentTypeFor,
    testing::Values(SniffCase {"\x89PNG\r\n\x1A\n...."s, "a.txt", "image/png"},
        SniffCase {"\xFF\xD8\xFF\xE0"s, "a", "image/jpeg"}, SniffCase {"GIF89a"s, "a.css", "image/gif"},
        SniffCase {"RIFF\0\0\0\0WEBPVP8 "s, "a", "image/webp"},
        SniffCase {"RIFF\0\0\0\0WAVEfmt "s, "a", "audio/x-wav"},
        SniffCase {"\0\0\0\x18"
                   "ftypisom"s,
            "a", "video/mp4"},
        SniffCase {"\0\0\0\x18"
                   "ftypavif"s,
            "a", "image/avif"},
        SniffCase {"wOF2...."s, "a", "application/font-woff"},
        SniffCase {"PK\x03\x04"s, "a.txt", "application/zip"},
        SniffCase {"%PDF-1.7"s, "a", "application/pdf"},
        SniffCase {"\x7F"
                   "ELF\x02"s,
            "a", "application/x-executable"},
        SniffCase {std::string(257, '\0') + "ustar", "a", "application/x-tar"},
        SniffCase {"<?xml version=\"1.0\"?>"s, "a.html", "text/xml"},
        SniffCase {"#!/bin/sh\n"s, "a.js", "text/x-shellscript"},
        SniffCase {" \t\r\n\f<HtMl lang=en>"s, "a.css", "text/html"},
        SniffCase {"<!-- x -->"s, "a.js", "text/html"}, SniffCase {"<p>"s, "a.json", "text/html"},
        SniffCase {"<b>"s, "a.json", "text/html"},
        // Not HTML: the opener must be followed by ">" or a space.
        SniffCase {"<bx>"s, "a.json", "application/json"}, SniffCase {"<p"s, "a.css", "text/css"},
        SniffCase {"plain"s, "a.txt", "text/plain"}, SniffCase {"plain"s, "dir/a.tar.mjs", "text/javascript"},
        SniffCase {"plain"s, "a.JSON", "text/html"}, SniffCase {"plain"s, "no-dot", "text/html"},
        SniffCase {""s, "a.csv", "text/csv"}, SniffCase {"\x89PNG\r\n\x1A\n"s, "a.svg", "image/svg+xml"}));

} // namespace
} // namespace kelvary
