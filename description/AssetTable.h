#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvary {

enum class CspHashKind { Script, Style };

struct CspSourceHash {
    CspHashKind kind {CspHashKind::Script};
    // The source expression as written in a policy, quotes included.
    std::string source;
    bool operator==(CspSourceHash const&) const = default;
};

// Turns a path into an asset key: a leading "/" is added when missing and
// invalid UTF-8 becomes U+FFFD. Nothing else changes.
[[nodiscard]] std::string normalize_asset_key(std::string_view path);

// The documents compiled into the program, each one complete brotli stream.
// Immutable after construction, so any thread may read it without a lock.
class AssetTable {
public:
    struct Entry {
        std::string_view key;
        std::span<std::uint8_t const> compressed;
    };
    struct PageHash {
        std::string_view key;
        CspHashKind kind;
        std::string_view source;
    };

    AssetTable(std::span<Entry const> entries, std::span<CspSourceHash const> global_hashes,
        std::span<PageHash const> page_hashes);

    // The decompressed bytes, or nothing for a missing key or a stream that is
    // malformed or cut short.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const;

    // The global hashes, then those stored for exactly this key.
    [[nodiscard]] std::vector<CspSourceHash> page_hashes(std::string_view key) const;

    // Called once by the shell while it starts; this table needs nothing.
    void setup() const { }

    [[nodiscard]] std::size_t size() const { return m_entries.size(); }

private:
    std::map<std::string, std::span<std::uint8_t const>, std::less<>> m_entries;
    std::vector<CspSourceHash> m_global_hashes;
    std::map<std::string, std::vector<CspSourceHash>, std::less<>> m_page_hashes;
};

// The table generated at build time from the frontend directory. The entries
// point into static data; only the small key maps are built.
[[nodiscard]] AssetTable embedded_asset_table();

} // namespace kelvary
