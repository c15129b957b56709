#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "GObjectPtr.h"
#include "shell/AboutMetadata.h"
#include "shell/PlatformMenuBar.h"

namespace kelvary {

// The portable menu rendered as a GTK menu model with application actions and
// accelerators. Each window shows the model in a menu bar above its content;
// the edit actions act on the focused web view, the window actions on the
// active window.
class GtkShellMenuBar final : public PlatformMenuBar {
public:
    GtkShellMenuBar(GtkApplication*, std::optional<RgbaImage> fallback_icon);
    ~GtkShellMenuBar() override;

    [[nodiscard]] ErrorOr<void> install(MenuModel const&) override;

    // The rendered model, or null before `install()`.
    [[nodiscard]] GMenuModel* model() const { return m_model ? G_MENU_MODEL(m_model.get()) : nullptr; }

    // Asked when the Quit item is activated.
    std::function<void()> on_quit;

private:
    struct ActionContext {
        GtkShellMenuBar* menu_bar;
        MenuItem item;
    };

    static void activate(GSimpleAction*, GVariant*, gpointer context);
    void perform(MenuItem const&);
    void add_action(MenuItem const&);

    GtkApplication* m_application;
    std::optional<RgbaImage> m_fallback_icon;
    GObjectPtr<GMenu> m_model;
    std::vector<std::unique_ptr<ActionContext>> m_contexts;
};

} // namespace kelvary
