#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace kelvary {

// How the window and the page are drawn. Where GL is only emulated on the
// processor, compositing through it costs more time and memory than drawing
// with cairo directly, so the toolkit and the engine both draw without GL
// there. With a real GPU everything stays at the toolkit's and the engine's
// defaults.
enum class RenderingPath {
    Accelerated,
    Software,
};

// What the system reports about its graphics: whether it offers a DRI render
// node at all, and the renderer name of a GL context made on the display (none
// when no context could be made).
struct GraphicsReport {
    bool has_render_node {false};
    std::optional<std::string> gl_renderer;
};

// Mesa's processor-only renderers, recognised by the names they report.
[[nodiscard]] bool is_software_gl_renderer(std::string_view renderer);

[[nodiscard]] RenderingPath choose_rendering_path(GraphicsReport const&);

// Asks the system about its graphics and decides the rendering path for the
// process. Runs once, on the main thread, after GTK is initialised and before
// any window is shown; later calls return the first decision.
RenderingPath prepare_rendering(GdkDisplay*);

// Applies the process's rendering path to a web view's settings; decides it
// first on the default display if that has not happened yet.
void apply_rendering_path(WebKitSettings*);

} // namespace kelvary
