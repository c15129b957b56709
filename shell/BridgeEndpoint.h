#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/AppScheme.h"
#include "bridge/Bridge.h"
#include "bridge/WebViewContext.h"
#include "bridge/scripts/PageScripts.h"
#include "description/AppDescription.h"
#include "shell/BackgroundQueue.h"
#include "shell/MainLoop.h"
#include "shell/PlatformSchemeRequest.h"
#include "shell/WindowAttributes.h"

namespace kelvary {

// Who posted a script message: the address of the document that posted it
// and whether that document is the top-level one. The platform names the
// sending document itself, never the one the web view shows when the message
// is read: a page can post and navigate away before that.
struct ScriptMessageSender {
    std::string frame_url;
    bool is_main_frame {false};
};

// Runs the answer to one script message, a script, in the document that sent
// the message, or drops it when that document is gone. Called at most once,
// on the main thread.
using ScriptMessageAnswer = std::function<void(std::string script)>;

// The page bridge of one web view, as every platform shares it: the app
// scheme and the bridge scheme requests, the script messages, and the values
// written into the page scripts. The platform only converts its requests and
// messages into the portable forms and carries the answers back through the
// requests and the messages' answer functions. Main thread only; answers that
// come from other threads hop there through the loop.
class BridgeEndpoint {
public:
    BridgeEndpoint(WebViewAttributes const&, AppDescription const&, Bridge&, MainLoop&);
    ~BridgeEndpoint();

    BridgeEndpoint(BridgeEndpoint const&) = delete;
    BridgeEndpoint& operator=(BridgeEndpoint const&) = delete;

    // What identifies the web view to the bridge while it lives.
    [[nodiscard]] WebViewContext context() const { return {m_label, m_window}; }

    // The scripts every top-level document of this web view starts with.
    // `channel_token` goes in front of every text the channel object posts,
    // where the platform needs it to tell the bridge's messages from others;
    // empty where it does not.
    [[nodiscard]] std::vector<PageScript> page_scripts(
        std::string_view os_name, std::string channel_token) const;

    void handle_app_scheme_request(std::unique_ptr<PlatformSchemeRequest>);
    // The request is judged by its method, address and headers first: only a
    // call with the right invoke key has its body read, up to
    // `largest_call_body`. A call with a wrong invoke key is finished at
    // once as a failed load that carries nothing, so no such request is kept.
    // A large admitted call is read and decided on the endpoint's own thread,
    // so it does not hold up the main loop; its answer comes back here.
    void handle_bridge_scheme_request(std::unique_ptr<PlatformSchemeRequest>);
    // A text longer than `largest_call_body` is dropped unread, as is a text
    // from any document but the top-level one. Like a request's, a large
    // message's call is read and decided on the endpoint's own thread.
    void handle_script_message(std::string_view text, ScriptMessageSender const&, ScriptMessageAnswer);

    // A bridge-scheme request that no live web view sent still gets the
    // bridge's answer, which never needs its body: there is no call without a
    // web view.
    static void handle_request_without_web_view(Bridge&, std::unique_ptr<PlatformSchemeRequest>);

private:
    template <typename Value> class MainThreadReply;

    void finish_request(std::uint64_t number, std::optional<SchemeResponse>);
    void run_answer(std::uint64_t number, std::optional<std::string> script);
    // Runs `task`, which reads and decides a call of `size` bytes, here or on
    // the worker.
    void decide(std::size_t size, BackgroundQueue::Task task);

    AppDescription const& m_description;
    Bridge& m_bridge;
    MainLoop& m_loop;
    AppScheme m_app_scheme;
    std::string m_label;
    std::shared_ptr<LabelledWindow> m_window;
    // The platform handles of the calls the bridge worker is deciding, by
    // number: they stay on the main thread.
    std::map<std::uint64_t, std::unique_ptr<PlatformSchemeRequest>> m_requests;
    std::map<std::uint64_t, ScriptMessageAnswer> m_answers;
    std::uint64_t m_next_call {0};
    std::size_t m_calls_on_worker {0};
    // Tasks from other threads find the endpoint through this and do nothing
    // once it has gone.
    std::shared_ptr<BridgeEndpoint*> m_self;
    // Reads and decides the calls, away from the main thread, so a large
    // one does not hold up the loop. Last, so it stops before anything its
    // tasks could reach goes.
    BackgroundQueue m_bridge_worker;
};

} // namespace kelvary
