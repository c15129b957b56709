#pragma once

#include <memory>

#include <gtk/gtk.h>

#include "GLibMainLoop.h"
#include "GObjectPtr.h"
#include "GtkShellMenuBar.h"
#include "shell/PlatformApplication.h"

namespace kelvary {

// The application on GTK: a single-instance GtkApplication. A second launch
// finds the first over the session bus, asks it to come forward and ends.
class GtkShellApplication final : public PlatformApplication {
public:
    GtkShellApplication(AppDescription const&, MainLoop&);
    ~GtkShellApplication() override;

    [[nodiscard]] ErrorOr<void> set_up() override;
    [[nodiscard]] std::string running_name() const override;
    PlatformMenuBar& menu_bar() override { return *m_menu_bar; }

    [[nodiscard]] ErrorOr<std::unique_ptr<PlatformWindow>> create_window(WindowAttributes const&) override;
    [[nodiscard]] ErrorOr<std::unique_ptr<PlatformWebView>> create_web_view(
        PlatformWindow&, WebViewAttributes const&, WebViewServices const&) override;

    void run() override;
    void stop() override;

private:
    static void activated(GApplication*, gpointer self);
    static gboolean termination_signal(gpointer self);
    void activate();
    void terminate();

    AppDescription const& m_description;
    MainLoop& m_loop;
    GObjectPtr<GtkApplication> m_application;
    std::unique_ptr<GtkShellMenuBar> m_menu_bar;
    WindowId m_next_window_id {1};
    bool m_launched {false};
    bool m_terminating {false};
};

} // namespace kelvary
