#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kelvary {

// Recognises a file format by its leading bytes: the usual image, audio, video,
// font, archive, document and executable formats, XML, shell scripts and HTML.
[[nodiscard]] std::optional<std::string_view> sniff_content_type(std::span<std::uint8_t const> body);

// The type of a file named by its extension: the text after the last "." of the
// path, compared case-sensitively. Unknown extensions give nothing.
[[nodiscard]] std::optional<std::string_view> content_type_for_extension(std::string_view path);

// The content type the app scheme sends: a path ending in ".svg" is taken by
// its extension; otherwise a recognised body decides, and a body that is not
// recognised (or only as plain text) falls back to the extension, then to
// "text/html".
[[nodiscard]] std::string_view content_type_for(std::span<std::uint8_t const> body, std::string_view path);

} // namespace kelvary
