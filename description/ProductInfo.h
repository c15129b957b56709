#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "AppConfig.h"
#include "Error.h"
#include "SemanticVersion.h"

namespace kelvary {

struct ProductInfo {
    std::string name;
    SemanticVersion version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

// Fails when the configured version text is not a semantic version.
[[nodiscard]] ErrorOr<ProductInfo> make_product_info(AppConfig const&);

// A read-only view of compiled-in RGBA pixels (8 bits per channel, straight
// alpha, rows top to bottom).
struct RgbaImage {
    std::span<std::uint8_t const> pixels;
    std::uint32_t width {0};
    std::uint32_t height {0};
};

// The product mark at 32 by 32: a white emblem on a blue rounded square with a
// transparent margin. Points into static data; nothing is copied.
[[nodiscard]] RgbaImage default_window_icon();

} // namespace kelvary
