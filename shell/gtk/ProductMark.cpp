/*
 * Registers the compiled-in icon resource once and, when a known icon is found in it, adds the
 * icon folder to a display's icon theme and makes the mark the default window icon. Also wraps
 * RGBA pixel data in a GdkTexture without copying it.
 */
#include "ProductMark.h"

#include <gtk/gtk.h>

// The generated resource code is C.
extern "C" {
#include "ProductMarkResource.h"
}

namespace kelvary {

namespace {

constexpr char const* icon_resource_path = "/com/kelvary/chat/icons";

bool product_mark_compiled_in()
{
    // The static initializer runs once per process, so the resource is registered at most once
    // however many displays install the mark.
    static bool const registered = []() -> bool {
        kelvary_shell_register_resource();
        return g_resources_get_info("/com/kelvary/chat/icons/256x256/apps/com.kelvary.chat.png",
                   G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr)
            != FALSE;
    }();
    return registered;
}

} // namespace

bool install_product_mark(GdkDisplay* display)
{
    if (!product_mark_compiled_in() || !display)
        return false;
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(display), icon_resource_path);
    gtk_window_set_default_icon_name(product_mark_icon_name);
    return true;
}

GdkTexture* texture_from_image(RgbaImage const& image)
{
    auto const stride = static_cast<std::size_t>(image.width) * 4;
    // Four bytes per pixel with no row padding: a 2 by 3 image needs exactly 24 bytes, and any
    // other size, or a zero width or height, gives null.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != stride * image.height)
        return nullptr;
    // The pixels are compiled-in static data, so the bytes can point at them.
    auto* bytes = g_bytes_new_static(image.pixels.data(), image.pixels.size());
    auto* texture = gdk_memory_texture_new(
        static_cast<int>(image.width), static_cast<int>(image.height), GDK_MEMORY_R8G8B8A8, bytes, stride);
    // The texture holds its own reference to the bytes, so the local one is dropped.
    g_bytes_unref(bytes);
    return texture;
}

} // namespace kelvary
