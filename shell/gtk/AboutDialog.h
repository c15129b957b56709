#pragma once

#include <optional>

#include <gtk/gtk.h>

#include "shell/AboutMetadata.h"

namespace kelvary {

// Opens the About dialog for `metadata`, or brings the open one forward. It
// shows the name, the version and the copyright when present, with the product
// mark as its logo; authors, comments, licence and website are not shown.
void show_about_dialog(
    GtkWindow* parent, AboutMetadata const& metadata, std::optional<RgbaImage> fallback_icon);

} // namespace kelvary
