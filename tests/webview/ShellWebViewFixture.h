#pragma once

// A real web view with everything the shell attaches to it before its first
// load: the app scheme, the bridge scheme and message channel backed by a real
// bridge, the page scripts and the policies. Only the service's address is the
// test's: by default the test server's https origin, so that the server's
// pages are the service's own.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PageGlobals.h"
#include "WebViewFixture.h"
#include "bridge/Bridge.h"
#include "description/AppDescription.h"
#include "description/ToolkitNames.h"
#include "shell/gtk/GLibMainLoop.h"
#include "shell/gtk/WebViewAttachment.h"
#include "shell/gtk/WebViewSetup.h"

namespace kelvary::testing {

using nlohmann::json;

// A page whose first script records whether the bridge was there before it.
inline std::string page_recording_globals(std::string_view body = "")
{
    return "<!doctype html><html><head><script>window.seenAtStart = { ipc: typeof window.ipc, internals: "
           "typeof "
        + internals + " };</script></head><body>" + std::string(body) + "</body></html>";
}

class ShellWebViewTest : public WebViewFixture {
protected:
    ShellWebViewTest();
    ~ShellWebViewTest() override;

    void SetUp() override;
    void TearDown() override;

    // The address the web view is made for; its origin is the service's.
    [[nodiscard]] virtual std::string service_url() { return server().https_url("/"); }

    [[nodiscard]] WebViewAttachment& attachment() { return *m_attachment; }
    [[nodiscard]] Bridge& bridge() { return *m_bridge; }
    [[nodiscard]] AppDescription const& description() const { return *m_description; }

    // The service's pages are https pages.
    void load_page(std::string const& html, std::string const& path = "/page.html", bool https = true)
    {
        WebViewFixture::load_page(html, path, https);
    }

    // Records, in posted(), every text the page hands to the script-message
    // channel from now on.
    void record_channel_messages();
    [[nodiscard]] json posted() const { return json(m_posted); }

private:
    std::unique_ptr<AppDescription> m_description;
    std::unique_ptr<Bridge> m_bridge;
    GLibMainLoop m_loop;
    WebViewAttachment* m_attachment {nullptr};
    std::vector<std::string> m_posted;
    gulong m_posted_hook {0};
};

} // namespace kelvary::testing
