#include "description/AssetTable.h"

#include <algorithm>
#include <array>
#include <memory>

#include <brotli/decode.h>

namespace kelvary {

namespace {

// Both sides of the decoder work in bounded pieces so that a lookup never needs
// more than one piece of scratch space beyond the result itself.
constexpr std::size_t piece_size = 4096;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

std::optional<std::vector<std::uint8_t>> decompress(std::span<std::uint8_t const> compressed)
{
    Decoder decoder {BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!decoder)
        return std::nullopt;

    std::vector<std::uint8_t> output;
    output.reserve(compressed.size());
    std::array<std::uint8_t, piece_size> piece;

    std::size_t position = 0;
    while (true) {
        std::size_t available_in = std::min(piece_size, compressed.size() - position);
        std::uint8_t const* next_in = compressed.data() + position;
        std::size_t available_out = piece.size();
        std::uint8_t* next_out = piece.data();
        auto result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        position = static_cast<std::size_t>(next_in - compressed.data());
        output.insert(output.end(), piece.data(), next_out);

        switch (result) {
        case BROTLI_DECODER_RESULT_ERROR:
            return std::nullopt;
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Bytes after the end of the stream mean the stored entry is not the
            // one complete stream it should be.
            if (position != compressed.size())
                return std::nullopt;
            return output;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            // The stored stream ended before the decoder finished.
            if (position >= compressed.size())
                return std::nullopt;
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            break;
        }
    }
}

} // namespace

AssetTable::AssetTable(std::span<Entry const> entries, std::span<CspSourceHash const> global_hashes,
    std::span<PageHash const> page_hashes)
    : m_global_hashes(global_hashes.begin(), global_hashes.end())
{
    for (auto const& entry : entries)
        m_entries.emplace(std::string {entry.key}, entry.compressed);
    for (auto const& hash : page_hashes) {
        m_page_hashes[std::string {hash.key}].push_back(CspSourceHash {hash.kind, std::string {hash.source}});
    }
}

std::optional<std::vector<std::uint8_t>> AssetTable::lookup(std::string_view key) const
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    return decompress(it->second);
}

std::vector<CspSourceHash> AssetTable::page_hashes(std::string_view key) const
{
    std::vector<CspSourceHash> hashes = m_global_hashes;
    if (auto it = m_page_hashes.find(key); it != m_page_hashes.end())
        hashes.insert(hashes.end(), it->second.begin(), it->second.end());
    return hashes;
}

} // namespace kelvary
