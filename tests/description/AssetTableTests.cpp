/*
 * Tests key normalization, the embedded asset table, and AssetTable on hand-made inputs.
 * normalize_asset_key adds a leading slash and repairs invalid UTF-8 but leaves dots, repeated
 * slashes and percent escapes alone. lookup needs the exact normalized key and reads a stream that
 * is cut, padded, foreign or empty as absent. page_hashes returns the global hashes followed by
 * that key's hashes in table order. The start-page hash is recomputed with OpenSSL and checked
 * against the table.
 */
#include "description/AssetTable.h"

#include <gtest/gtest.h>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kelvary {
namespace {

using namespace std::string_view_literals;

// The page is kept here in full so the byte-for-byte test shows the exact difference. Its script
// line is also the text whose hash the table must hold.
constexpr std::string_view expected_start_page
    = "<!DOCTYPE html><html><head>\n"
      "  <meta charset=\"utf-8\">\n"
      "  <title>Kelvary</title>\n"
      "  <script>window.location.href = 'https://chat.kelvary.com';</script>\n"
      "</head>\n"
      "<body>\n"
      "  <p>Loading Kelvary...</p>\n"
      "\n"
      "\n"
      "</body></html>";

std::string as_text(std::vector<std::uint8_t> const& bytes)
{
    return std::string {bytes.begin(), bytes.end()};
}

struct KeyCase {
    std::string_view path;
    std::string_view key;
};

class NormalizeAssetKey : public testing::TestWithParam<KeyCase> { };

TEST_P(NormalizeAssetKey, GivesTheKey)
{
    EXPECT_EQ(normalize_asset_key(GetParam().path), GetParam().key);
}

// Normalization only prefixes a missing slash, turning "" into "/". Dot segments, doubled and
// trailing slashes, and percent escapes stay as written, and valid multibyte UTF-8 passes through
// unchanged.
INSTANTIATE_TEST_SUITE_P(Paths, NormalizeAssetKey,
    testing::Values(KeyCase {"index.html", "/index.html"}, KeyCase {"/index.html", "/index.html"},
        KeyCase {"", "/"}, KeyCase {"./a", "/./a"}, KeyCase {"/../a", "/../a"}, KeyCase {"//a", "//a"},
        KeyCase {"dir/", "/dir/"}, KeyCase {"/a%20b%2F", "/a%20b%2F"},
        KeyCase {"/caf\xC3\xA9/\xE6\x97\xA5/\xF0\x9F\x98\x80", "/caf\xC3\xA9/\xE6\x97\xA5/\xF0\x9F\x98\x80"},
        // Invalid UTF-8: each maximal ill-formed part becomes one U+FFFD.
        KeyCase {"\xFF", "/\xEF\xBF\xBD"}, KeyCase {"/a\xC3", "/a\xEF\xBF\xBD"},
        KeyCase {"/\xE2\x82x", "/\xEF\xBF\xBDx"}, KeyCase {"/\xC0\xAF", "/\xEF\xBF\xBD\xEF\xBF\xBD"},
        KeyCase {"/\xED\xA0\x80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        KeyCase {"/\xF4\x90\x80\x80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        KeyCase {"\x80/x", "/\xEF\xBF\xBD/x"}));

TEST(EmbeddedAssets, FindOnlyTheExactStartPageKey)
{
    auto table = embedded_asset_table();
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.lookup("/index.html").has_value());
    EXPECT_TRUE(table.lookup(normalize_asset_key("index.html")).has_value());
    // Lookup is exact. There is no case folding and no tolerance for a trailing slash or a shorter
    // extension, and neither the unslashed key nor "/" resolves to the start page.
    for (auto key : {"/INDEX.HTML"sv, "/index.html/"sv, "/index.htm"sv, "index.html"sv, "/"sv, ""sv})
        EXPECT_FALSE(table.lookup(key).has_value()) << key;
}

TEST(EmbeddedAssets, StartPageIsByteForByteTheExpectedPage)
{
    auto page = embedded_asset_table().lookup("/index.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->size(), 207u);
    EXPECT_EQ(as_text(*page), expected_start_page);
}

TEST(EmbeddedAssets, StartPageHashMatchesItsScriptText)
{
    auto table = embedded_asset_table();
    auto page = as_text(*table.lookup("/index.html"));
    // find returns where '<script>' starts, so adding its length lands on the first script
    // character. The page has one script, so the first '</script>' ends it.
    auto open = page.find("<script>") + "<script>"sv.size();
    auto script = page.substr(open, page.find("</script>") - open);
    ASSERT_EQ(script, "window.location.href = 'https://chat.kelvary.com';");

    unsigned char digest[32];
    unsigned int length = 0;
    ASSERT_EQ(EVP_Digest(script.data(), script.size(), digest, &length, EVP_sha256(), nullptr), 1);
    // A 32-byte digest encodes to 44 base64 characters (11 groups of 4). The 45th byte holds the
    // terminator EVP_EncodeBlock writes.
    unsigned char base64[45] = {};
    EVP_EncodeBlock(base64, digest, static_cast<int>(length));
    // The expected source takes the quoted CSP form with the sha256- prefix, which is the form
    // page_hashes returns.
    auto expected = "'sha256-" + std::string {reinterpret_cast<char*>(base64)} + "'";

    EXPECT_EQ(table.page_hashes("/index.html"),
        (std::vector<CspSourceHash> {CspSourceHash {CspHashKind::Script, expected}}));
    // Keys match exactly here too. An empty result for another page also shows the embedded table
    // has no global hashes to fall back on.
    EXPECT_TRUE(table.page_hashes("/other.html").empty());
    EXPECT_TRUE(table.page_hashes("index.html").empty());
}

std::vector<std::uint8_t> compress(std::string const& text)
{
    // The buffer starts at the encoder's worst-case size. size is updated to the bytes written,
    // and resize trims the rest.
    std::vector<std::uint8_t> output(BrotliEncoderMaxCompressedSize(text.size()));
    auto size = output.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<std::uint8_t const*>(text.data()), &size, output.data()));
    output.resize(size);
    return output;
}

// Contents larger than one 4096-byte piece on both sides: noise that does not
// compress (many input pieces) followed by a long run that compresses well
// (many output pieces per input piece).
std::string large_contents()
{
    // A fixed seed makes the noise, and so the compressed stream, the same on every run.
    std::mt19937 random {7};
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text.push_back(static_cast<char>(random() & 0xFF));
    text.append(100000, 'k');
    return text;
}

TEST(AssetTable, DamagedStreamsReadAsAbsent)
{
    auto contents = large_contents();
    auto whole = compress(contents);
    // The stream must exceed three 4096-byte pieces so that both cuts land beyond the first piece.
    ASSERT_GT(whole.size(), 3 * 4096u);

    // Each damaged copy fails differently. One byte short ends before the stream does, the half
    // stops mid-stream, a trailing zero adds data after a complete stream, 0xFF bytes are not a
    // valid stream, and the empty body has no stream at all.
    auto cut_short = std::vector<std::uint8_t>(whole.begin(), whole.end() - 1);
    auto cut_in_half = std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2);
    auto trailing = whole;
    trailing.push_back(0);
    std::vector<std::uint8_t> garbage(64, 0xFF);

    AssetTable::Entry const entries[] = {
        {"/whole", whole},
        {"/cut-short", cut_short},
        {"/cut-in-half", cut_in_half},
        {"/trailing", trailing},
        {"/garbage", garbage},
        {"/empty", {}},
    };
    // Both hash lists are empty, so only lookup is under test.
    AssetTable table {entries, {}, {}};

    auto found = table.lookup("/whole");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(as_text(*found), contents);
    for (auto key : {"/cut-short"sv, "/cut-in-half"sv, "/trailing"sv, "/garbage"sv, "/empty"sv})
        EXPECT_FALSE(table.lookup(key).has_value()) << key;
}

TEST(AssetTable, PageHashesListGlobalHashesFirst)
{
    CspSourceHash const global[] = {{CspHashKind::Style, "'sha256-g'"}};
    // /a.html appears twice with /b.html between, so the expected result shows a page's records
    // are gathered in table order even when not adjacent.
    AssetTable::PageHash const pages[] = {
        {"/a.html", CspHashKind::Script, "'sha256-a1'"},
        {"/b.html", CspHashKind::Script, "'sha256-b'"},
        {"/a.html", CspHashKind::Script, "'sha256-a2'"},
    };
    AssetTable table {{}, global, pages};
    EXPECT_EQ(table.page_hashes("/a.html"),
        (std::vector<CspSourceHash> {{CspHashKind::Style, "'sha256-g'"}, {CspHashKind::Script, "'sha256-a1'"},
            {CspHashKind::Script, "'sha256-a2'"}}));
    // A page with no records of its own still gets the global hashes.
    EXPECT_EQ(
        table.page_hashes("/c.html"), (std::vector<CspSourceHash> {{CspHashKind::Style, "'sha256-g'"}}));
}

} // namespace
} // namespace kelvary
