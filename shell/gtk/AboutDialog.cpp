/*
 * Builds and presents a GTK About dialog, keeping at most one open through a file-level pointer
 * that a destroy handler clears. The logo is chosen in order: the metadata's own icon, then the
 * product mark from the display's icon theme, then the fallback image.
 */
#include "AboutDialog.h"

#include "GObjectPtr.h"
#include "ProductMark.h"

namespace kelvary {

namespace {

// One About dialog at a time, as on a Mac: asking again brings it forward.
GtkWidget* open_dialog = nullptr;

} // namespace

void show_about_dialog(
    GtkWindow* parent, AboutMetadata const& metadata, std::optional<RgbaImage> fallback_icon)
{
    // A repeated request only brings the existing dialog forward; the new metadata and parent are
    // ignored.
    if (open_dialog) {
        gtk_window_present(GTK_WINDOW(open_dialog));
        return;
    }
    auto* dialog = gtk_about_dialog_new();
    auto* about = GTK_ABOUT_DIALOG(dialog);
    if (metadata.name) {
        gtk_about_dialog_set_program_name(about, metadata.name->c_str());
        auto title = "About " + *metadata.name;
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    }
    // The full version wins; the short one is shown only when no full version is given.
    if (metadata.version)
        gtk_about_dialog_set_version(about, metadata.version->c_str());
    else if (metadata.short_version)
        gtk_about_dialog_set_version(about, metadata.short_version->c_str());
    if (metadata.copyright)
        gtk_about_dialog_set_copyright(about, metadata.copyright->c_str());

    GObjectPtr<GdkTexture> logo;
    if (metadata.icon)
        logo = GObjectPtr<GdkTexture>::adopt(texture_from_image(*metadata.icon));
    // When the metadata has no icon or its conversion gives nothing, the theme and the fallback
    // are still tried.
    if (logo) {
        gtk_about_dialog_set_logo(about, GDK_PAINTABLE(logo.get()));
    } else if (gtk_icon_theme_has_icon(
                   gtk_icon_theme_get_for_display(gtk_widget_get_display(dialog)), product_mark_icon_name)) {
        gtk_about_dialog_set_logo_icon_name(about, product_mark_icon_name);
    } else if (fallback_icon) {
        logo = GObjectPtr<GdkTexture>::adopt(texture_from_image(*fallback_icon));
        if (logo)
            gtk_about_dialog_set_logo(about, GDK_PAINTABLE(logo.get()));
    }

    if (parent) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    }
    // Closing must destroy the dialog rather than hide it, since only destroy clears open_dialog.
    gtk_window_set_hide_on_close(GTK_WINDOW(dialog), FALSE);
    open_dialog = dialog;
    g_signal_connect(
        dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { open_dialog = nullptr; }), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
}

} // namespace kelvary
