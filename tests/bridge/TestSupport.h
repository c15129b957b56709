/*
 * Helpers shared by the bridge tests. brotli compresses text so it can be stored as an asset body.
 * TestAssets owns the keys, compressed bodies and hash records that an AssetTable of views points
 * into. description_with turns a table into an AppDescription or throws. A test adds pages and
 * hashes first, then calls table(), and must keep the TestAssets alive while that table is used.
 * The remaining helpers turn bytes and response headers into strings for comparison.
 */
#pragma once

#include <brotli/encode.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/SchemeTypes.h"
#include "description/AppDescription.h"

namespace kelvary::testing_support {

inline std::vector<std::uint8_t> brotli(std::string_view text)
{
    // The buffer is the encoder's worst-case bound plus 64 spare bytes. size goes in as the
    // capacity and comes back as the count of bytes written, so resize trims the unused tail.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
        reinterpret_cast<std::uint8_t const*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

// Documents for an asset table built in a test. The table points into this
// storage, so it must outlive every table made from it.
class TestAssets {
public:
    void add(std::string key, std::vector<std::uint8_t> compressed)
    {
        // Each key and body sits behind its own unique_ptr, so the string and vector objects keep
        // their addresses as the outer vectors grow; the entries built by table() refer to those
        // objects.
        m_keys.push_back(std::make_unique<std::string>(std::move(key)));
        m_data.push_back(std::make_unique<std::vector<std::uint8_t>>(std::move(compressed)));
    }
    void add_page(std::string key, std::string_view text) { add(std::move(key), brotli(text)); }
    void add_hash(std::string key, CspHashKind kind, std::string source)
    {
        m_hash_keys.push_back(std::make_unique<std::string>(std::move(key)));
        m_hash_sources.push_back(std::make_unique<std::string>(std::move(source)));
        // The record is built from the stored copies rather than the arguments, because the
        // arguments were moved from and the record must refer to storage owned by this object.
        m_hashes.push_back({*m_hash_keys.back(), kind, *m_hash_sources.back()});
    }

    AssetTable table()
    {
        // Entries are rebuilt on each call, so pages added after an earlier table() appear in the
        // next one.
        m_entries.clear();
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            m_entries.push_back({*m_keys[i], *m_data[i]});
        // The middle, global-hash list is left empty, so page_hashes returns only the hashes added
        // with add_hash.
        return AssetTable {m_entries, {}, m_hashes};
    }

private:
    std::vector<std::unique_ptr<std::string>> m_keys;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> m_data;
    std::vector<std::unique_ptr<std::string>> m_hash_keys;
    std::vector<std::unique_ptr<std::string>> m_hash_sources;
    std::vector<AssetTable::PageHash> m_hashes;
    std::vector<AssetTable::Entry> m_entries;
};

inline AppDescription description_with(AssetTable assets)
{
    auto description = build_app_description(std::move(assets));
    // A builder error becomes a std::runtime_error carrying its message, so a test fails at the
    // call instead of unpacking ErrorOr.
    if (description.is_error())
        throw std::runtime_error(description.error().message());
    return description.release_value();
}

inline AppDescription real_description()
{
    return description_with(embedded_asset_table());
}

inline std::string text_of(std::vector<std::uint8_t> const& bytes)
{
    return {bytes.begin(), bytes.end()};
}

inline std::string header_of(SchemeResponse const& response, std::string_view name)
{
    // A missing header reads as the text <absent>, so a test can check presence and value with one
    // EXPECT_EQ.
    return std::string {find_header(response.headers, name).value_or("<absent>")};
}

} // namespace kelvary::testing_support
