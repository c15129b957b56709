#pragma once

#include <memory>

#include <webkit/webkit.h>

#include "GObjectPtr.h"
#include "shell/PlatformWebView.h"
#include "shell/WebViewServices.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

// A WebKitGTK web view. This is the only place one is created, so every
// setting, session and policy it is made with can be found here.
class GtkShellWebView final : public PlatformWebView {
public:
    // Creates the view with its settings and runs the set-up step that must
    // happen before the first load. The view does not load anything yet.
    [[nodiscard]] static ErrorOr<std::unique_ptr<GtkShellWebView>> create(
        WebViewAttributes const&, WebViewServices const&);

    void load_url(std::string const& url) override;
    void take_focus() override;

    [[nodiscard]] WebKitWebView* web_kit_view() const { return m_view.get(); }
    [[nodiscard]] GtkWidget* widget() const { return GTK_WIDGET(m_view.get()); }

private:
    explicit GtkShellWebView(GObjectPtr<WebKitWebView> view)
        : m_view(std::move(view))
    { }

    GObjectPtr<WebKitWebView> m_view;
};

} // namespace kelvary
