// Compiles the frontend directory into a C++ source that defines
// `embedded_asset_table()`. Runs at build time only:
//
//   kelvary-asset-compiler <frontend directory> <output .cpp>
//
// Every regular file is stored brotli-compressed under the asset key of its path
// relative to the directory. For each HTML file, the hash source of every inline
// script is recorded so the app scheme can allow exactly those scripts.

#include "description/AssetTable.h"
#include "description/Error.h"
#include "description/Try.h"
#include "description/compiler/InlineScripts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>

namespace {

using kelvary::Error;
using kelvary::ErrorOr;

struct CompiledAsset {
    std::string key;
    std::vector<std::uint8_t> compressed;
    std::vector<std::string> script_hashes;
};

ErrorOr<std::string> read_file(std::filesystem::path const& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return Error {"cannot open " + path.string()};
    std::string contents {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad())
        return Error {"cannot read " + path.string()};
    return contents;
}

ErrorOr<std::vector<std::uint8_t>> compress(std::string const& contents, bool is_text)
{
    std::vector<std::uint8_t> output(BrotliEncoderMaxCompressedSize(contents.size()));
    // BrotliEncoderMaxCompressedSize returns 0 for sizes it cannot bound.
    if (output.empty())
        output.resize(contents.size() + 1024);
    std::size_t output_size = output.size();
    auto ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
        is_text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, contents.size(),
        reinterpret_cast<std::uint8_t const*>(contents.data()), &output_size, output.data());
    if (!ok)
        return Error {"brotli compression failed"};
    output.resize(output_size);
    return output;
}

ErrorOr<std::string> sha256_source(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &digest_length, EVP_sha256(), nullptr) != 1)
        return Error {"SHA-256 failed"};
    // EVP_EncodeBlock writes 4 characters per 3 bytes, padded, plus a NUL.
    std::string base64(4 * ((digest_length + 2) / 3) + 1, '\0');
    auto written = EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(base64.data()), digest, static_cast<int>(digest_length));
    base64.resize(static_cast<std::size_t>(written));
    return "'sha256-" + base64 + "'";
}

std::string lowercase_extension(std::filesystem::path const& path)
{
    auto extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool is_html(std::filesystem::path const& path)
{
    auto extension = lowercase_extension(path);
    return extension == ".html" || extension == ".htm";
}

// Text files compress a little better with brotli's text mode.
bool is_text(std::filesystem::path const& path)
{
    auto extension = lowercase_extension(path);
    return is_html(path) || extension == ".js" || extension == ".css" || extension == ".json"
        || extension == ".svg" || extension == ".txt";
}

// A C++ string literal that holds `bytes` exactly. Octal escapes take at most
// three digits, so a following digit can never be swallowed by an escape.
std::string cpp_literal(std::string_view bytes)
{
    std::string literal = "\"";
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
            literal.push_back(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            literal += escape;
        }
    }
    literal += "\"";
    return literal;
}

std::string generate(std::vector<CompiledAsset> const& assets)
{
    std::ostringstream out;
    out << "// Generated at build time by kelvary-asset-compiler from the frontend directory.\n"
           "// Do not edit: change the frontend files instead.\n\n"
           "#include \"description/AssetTable.h\"\n\n"
           "#include <cstdint>\n"
           "#include <string_view>\n\n"
           "namespace kelvary {\n\n"
           "namespace {\n\n"
           "using namespace std::string_view_literals;\n\n";

    for (std::size_t i = 0; i < assets.size(); ++i) {
        out << "// " << assets[i].key.size() << "-byte key, " << assets[i].compressed.size()
            << " bytes of brotli stream.\n";
        out << "constexpr std::uint8_t asset_" << i << "[] = {";
        for (std::size_t b = 0; b < assets[i].compressed.size(); ++b) {
            out << (b % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(assets[i].compressed[b]) << ",";
        }
        out << "\n};\n\n";
    }

    std::size_t hash_count = 0;
    for (auto const& asset : assets)
        hash_count += asset.script_hashes.size();

    if (!assets.empty()) {
        out << "constexpr AssetTable::Entry entries[] = {\n";
        for (std::size_t i = 0; i < assets.size(); ++i)
            out << "    { " << cpp_literal(assets[i].key) << "sv, asset_" << i << " },\n";
        out << "};\n\n";
    }
    if (hash_count > 0) {
        out << "constexpr AssetTable::PageHash page_hashes[] = {\n";
        for (auto const& asset : assets) {
            for (auto const& hash : asset.script_hashes)
                out << "    { " << cpp_literal(asset.key) << "sv, CspHashKind::Script, " << cpp_literal(hash)
                    << "sv },\n";
        }
        out << "};\n\n";
    }

    out << "} // namespace\n\n"
           "AssetTable embedded_asset_table()\n"
           "{\n"
           "    return AssetTable { "
        << (assets.empty() ? "std::span<AssetTable::Entry const> {}" : "entries")
        << ", std::span<CspSourceHash const> {}, "
        << (hash_count == 0 ? "std::span<AssetTable::PageHash const> {}" : "page_hashes")
        << " };\n"
           "}\n\n"
           "} // namespace kelvary\n";
    return out.str();
}

ErrorOr<std::vector<CompiledAsset>> compile_directory(std::filesystem::path const& root)
{
    std::error_code error;
    if (!std::filesystem::is_directory(root, error))
        return Error {root.string() + " is not a directory"};

    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file())
            files.push_back(it->path());
    }
    if (error)
        return Error {"cannot list " + root.string() + ": " + error.message()};
    // Sorted, so the generated source is the same on every machine.
    std::sort(files.begin(), files.end());

    std::vector<CompiledAsset> assets;
    for (auto const& file : files) {
        auto contents = TRY(read_file(file));

        CompiledAsset asset;
        asset.key = kelvary::normalize_asset_key(file.lexically_relative(root).generic_string());
        auto compressed = compress(contents, is_text(file));
        if (compressed.is_error())
            return Error {file.string() + ": " + compressed.error().message()};
        asset.compressed = compressed.release_value();

        if (is_html(file)) {
            for (auto const& script : kelvary::find_inline_scripts(contents)) {
                auto source = TRY(sha256_source(script));
                asset.script_hashes.push_back(std::move(source));
            }
        }
        assets.push_back(std::move(asset));
    }
    return assets;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: kelvary-asset-compiler <frontend directory> <output .cpp>\n";
        return 2;
    }
    auto assets = compile_directory(argv[1]);
    if (assets.is_error()) {
        std::cerr << "kelvary-asset-compiler: " << assets.error().message() << "\n";
        return 1;
    }

    // Write to a temporary file first so an interrupted run never leaves a
    // half-written source that the build would then consider up to date.
    std::filesystem::path output = argv[2];
    auto temporary = output;
    temporary += ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << generate(assets.value());
        if (!stream.flush()) {
            std::cerr << "kelvary-asset-compiler: cannot write " << temporary.string() << "\n";
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    if (error) {
        std::cerr << "kelvary-asset-compiler: cannot write " << output.string() << ": " << error.message()
                  << "\n";
        return 1;
    }
    return 0;
}
