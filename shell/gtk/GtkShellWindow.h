#pragma once

#include <memory>

#include <gtk/gtk.h>

#include "GObjectPtr.h"
#include "shell/PlatformWindow.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

class GtkShellWebView;

// A GTK window: the menu bar on top, the content area below it. Sizes in the
// attributes are those of the content area, so the window is made taller by the
// menu bar's height.
class GtkShellWindow final : public PlatformWindow {
public:
    // `id` names the window to the shell; the application gives each window
    // its own.
    [[nodiscard]] static ErrorOr<std::unique_ptr<GtkShellWindow>> create(
        GtkApplication*, GMenuModel* menu, WindowAttributes const&, WindowId id);
    ~GtkShellWindow() override;

    [[nodiscard]] WindowId id() const override { return m_id; }
    [[nodiscard]] bool is_visible() const override;
    void present() override;

    // Puts the web view in the content area, filling it.
    void set_web_view(GtkShellWebView&);
    // The web view that fills a window made here, or null.
    [[nodiscard]] static GtkWidget* web_view_of(GtkWindow*);

    [[nodiscard]] GtkWindow* gtk_window() const { return m_window.get(); }

private:
    GtkShellWindow(
        GtkApplication*, GObjectPtr<GtkWindow>, GtkWidget* content, WindowAttributes const&, WindowId);

    static gboolean close_request(GtkWindow*, gpointer self);
    static void window_removed(GtkApplication*, GtkWindow*, gpointer self);

    WindowId m_id;
    GtkApplication* m_application;
    GObjectPtr<GtkWindow> m_window;
    GtkWidget* m_content;
    // What showing the window takes, once its web view is in place.
    bool m_visible;
    bool m_focus;
    gulong m_close_handler {0};
    gulong m_removed_handler {0};
    bool m_destroyed {false};
};

} // namespace kelvary
