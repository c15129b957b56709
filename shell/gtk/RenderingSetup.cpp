#include "RenderingSetup.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include <epoxy/gl.h>

#include "GObjectPtr.h"
#include "description/AsciiText.h"

namespace kelvary {

namespace {

// The decision is kept on the display, which the toolkit keeps for the whole
// process: the engine's settings and GTK's renderer must agree on it.
constexpr char const* rendering_path_key = "kelvary-rendering-path";

bool has_render_node()
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry {"/dev/dri", error}, end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

// Makes a throwaway GL context the way the toolkit would and reads the name of
// the renderer behind it. The toolkit keeps its GL set-up per display, so the
// context it makes later for drawing costs no more for this.
std::optional<std::string> gl_renderer_name(GdkDisplay* display)
{
    GError* error = nullptr;
    auto owned = GObjectPtr<GdkGLContext>::adopt(gdk_display_create_gl_context(display, &error));
    auto* context = owned.get();
    if (!context) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<std::string> name;
    if (gdk_gl_context_realize(context, &error)) {
        gdk_gl_context_make_current(context);
        if (auto const* text = reinterpret_cast<char const*>(glGetString(GL_RENDERER)))
            name = text;
        gdk_gl_context_clear_current();
    }
    g_clear_error(&error);
    return name;
}

} // namespace

bool is_software_gl_renderer(std::string_view renderer)
{
    auto const lower = to_ascii_lower(renderer);
    constexpr std::array<std::string_view, 5> software_names {
        "llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"};
    return std::any_of(software_names.begin(), software_names.end(),
        [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

RenderingPath choose_rendering_path(GraphicsReport const& report)
{
    // Without a render node no GPU can be reached, so any GL would be emulated.
    if (!report.has_render_node)
        return RenderingPath::Software;
    // Without a working GL context the toolkit falls back to cairo by itself.
    if (!report.gl_renderer)
        return RenderingPath::Software;
    return is_software_gl_renderer(*report.gl_renderer) ? RenderingPath::Software
                                                        : RenderingPath::Accelerated;
}

RenderingPath prepare_rendering(GdkDisplay* display)
{
    // Stored as the path plus one, so that no mark reads as null.
    if (display) {
        if (auto* mark = g_object_get_data(G_OBJECT(display), rendering_path_key))
            return static_cast<RenderingPath>(GPOINTER_TO_INT(mark) - 1);
    }
    GraphicsReport report;
    report.has_render_node = has_render_node();
    // Asking for a GL context is only worth it where a GPU might answer.
    if (report.has_render_node && display)
        report.gl_renderer = gl_renderer_name(display);
    auto const path = choose_rendering_path(report);
    if (display)
        g_object_set_data(G_OBJECT(display), rendering_path_key, GINT_TO_POINTER(static_cast<int>(path) + 1));
    if (path == RenderingPath::Software) {
        // GTK picks its renderer when the first window is realised, from this
        // default. A renderer the user chose explicitly still wins.
        g_setenv("GSK_RENDERER", "cairo", FALSE);
    }
    return path;
}

void apply_rendering_path(WebKitSettings* settings)
{
    if (prepare_rendering(gdk_display_get_default()) == RenderingPath::Software)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

} // namespace kelvary
