#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/AppScheme.h"
#include "bridge/Bridge.h"
#include "bridge/WebViewContext.h"
#include "bridge/scripts/PageScripts.h"
#include "description/AppDescription.h"
#include "shell/BridgePlatform.h"
#include "shell/MainLoop.h"
#include "shell/PlatformSchemeRequest.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

// Who posted a script message: the frame's address and whether it is the
// top-level document.
struct ScriptMessageSender {
    std::string frame_url;
    bool is_main_frame {false};
};

// The page bridge of one web view, as every platform shares it: the app
// scheme and the bridge scheme requests, the script messages, and the values
// written into the page scripts. The platform only converts its requests and
// messages into the portable forms and carries the answers back through
// `BridgePlatform` and the requests themselves. Main thread only; answers
// that come from other threads hop there through the loop.
class BridgeEndpoint {
public:
    BridgeEndpoint(WebViewAttributes const&, AppDescription const&, Bridge&, MainLoop&, BridgePlatform&);
    ~BridgeEndpoint();

    BridgeEndpoint(BridgeEndpoint const&) = delete;
    BridgeEndpoint& operator=(BridgeEndpoint const&) = delete;

    // What identifies the web view to the bridge while it lives.
    [[nodiscard]] WebViewContext context() const { return {m_label, m_window}; }

    // The scripts every top-level document of this web view starts with.
    // `channel_forwarding` is the platform's expression that hands a text to
    // its script-message channel (empty for the plain WebKit form).
    [[nodiscard]] std::vector<PageScript> page_scripts(
        std::string_view os_name, std::string channel_forwarding) const;

    void handle_app_scheme_request(std::unique_ptr<PlatformSchemeRequest>);
    void handle_bridge_scheme_request(std::unique_ptr<PlatformSchemeRequest>);
    void handle_script_message(std::string_view text, ScriptMessageSender const&);

    // A bridge-scheme request that no live web view sent still gets the
    // bridge's answer: there is no call without a web view.
    static void handle_request_without_web_view(Bridge&, std::unique_ptr<PlatformSchemeRequest>);

    // A new document committed: requests held for the old one are released.
    void page_committed();

    // Bridge-scheme requests whose call carried a wrong key get no answer; they
    // are held here, unfinished, until the document that sent them is gone.
    [[nodiscard]] std::size_t held_request_count() const { return m_held.size(); }

private:
    struct PendingRequest;

    void hold_unanswered(std::shared_ptr<PlatformSchemeRequest>);
    void release_held_requests();

    AppDescription const& m_description;
    Bridge& m_bridge;
    MainLoop& m_loop;
    BridgePlatform& m_platform;
    AppScheme m_app_scheme;
    std::string m_label;
    std::shared_ptr<LabelledWindow> m_window;
    std::vector<std::shared_ptr<PlatformSchemeRequest>> m_held;
    // Tasks from other threads find the endpoint through this and do nothing
    // once it has gone.
    std::shared_ptr<BridgeEndpoint*> m_self;
};

} // namespace kelvary
