#pragma once

#include <optional>

#include <gdk/gdk.h>

#include "description/ProductInfo.h"

namespace kelvary {

// The icon name under which the product mark is found in the icon theme.
inline constexpr char const* product_mark_icon_name = "com.kelvary.chat";

// Makes the product mark compiled into the program available to the icon theme
// of `display` and sets it as the default window icon. Returns whether the
// compiled-in mark exists; without it, callers fall back to the small default
// window icon.
bool install_product_mark(GdkDisplay* display);

// A texture of an RGBA image, or null for an image whose size does not match its
// pixel data.
[[nodiscard]] GdkTexture* texture_from_image(RgbaImage const&);

} // namespace kelvary
