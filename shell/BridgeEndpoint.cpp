#include "shell/BridgeEndpoint.h"

#include <functional>

#include "bridge/SchemeTransport.h"

namespace kelvary {

namespace {

// A page can send any body it likes; the bridge never needs one this large,
// and reading it must not exhaust the process.
constexpr std::size_t request_body_limit = 64 * 1024 * 1024;

// Runs `task` on the main thread: at once when already there, else posted to
// the loop. A task the loop refuses (it is shutting down) is dropped.
void on_main_thread(MainLoop& loop, std::function<void()> task)
{
    if (loop.is_loop_thread()) {
        task();
        return;
    }
    (void)loop.post(std::move(task));
}

// Answers a request whose body could not be read, as the bridge answers every
// malformed request.
void refuse_unreadable(PlatformSchemeRequest& request, Error const& failure)
{
    auto response = text_response(500, failure.message());
    finish_bridge_response(response);
    request.finish(std::move(response));
}

} // namespace

// One bridge-scheme request on its way to an answer. The bridge may answer on
// any thread, or never: a call with a wrong key must get no answer at all, so
// a request dropped unanswered goes back to its endpoint to be held instead of
// being finished.
struct BridgeEndpoint::PendingRequest {
    PendingRequest(
        std::unique_ptr<PlatformSchemeRequest> request, std::weak_ptr<BridgeEndpoint*> owner, MainLoop& loop)
        : request(std::move(request))
        , owner(std::move(owner))
        , loop(loop)
    { }

    ~PendingRequest()
    {
        if (answered)
            return;
        on_main_thread(loop, [request = request, owner = owner]() mutable {
            if (auto self = owner.lock(); self && *self) {
                (*self)->hold_unanswered(std::move(request));
                return;
            }
            // The web view is gone, and the page with it.
            if (request)
                request->finish_with_error("the web view is gone");
        });
    }

    void answer(SchemeResponse response)
    {
        answered = true;
        on_main_thread(loop, [request = request, owner = owner, response = std::move(response)]() mutable {
            auto self = owner.lock();
            if (self && *self && request)
                request->finish(std::move(response));
        });
    }

    std::shared_ptr<PlatformSchemeRequest> request;
    std::weak_ptr<BridgeEndpoint*> owner;
    MainLoop& loop;
    bool answered {false};
};

BridgeEndpoint::BridgeEndpoint(WebViewAttributes const& attributes, AppDescription const& description,
    Bridge& bridge, MainLoop& loop, BridgePlatform& platform)
    : m_description(description)
    , m_bridge(bridge)
    , m_loop(loop)
    , m_platform(platform)
    , m_app_scheme(description, attributes.url)
    , m_label(attributes.label)
    // In this system a web view and its window share their label.
    , m_window(std::make_shared<LabelledWindow>(attributes.label))
    , m_self(std::make_shared<BridgeEndpoint*>(this))
{ }

BridgeEndpoint::~BridgeEndpoint()
{
    *m_self = nullptr;
    release_held_requests();
}

std::vector<PageScript> BridgeEndpoint::page_scripts(
    std::string_view os_name, std::string channel_forwarding) const
{
    PageScriptValues values;
    values.invoke_key = m_bridge.invoke_key().text();
    values.os_name = os_name;
    values.window_label = m_label;
    values.webview_label = m_label;
    values.freeze_prototype = m_description.config.app.security.freezePrototype;
    values.channel_forwarding = std::move(channel_forwarding);
    // The zoom-hotkeys script is not part of the list: no window of this
    // system turns it on.
    return make_page_scripts(values);
}

void BridgeEndpoint::handle_app_scheme_request(std::unique_ptr<PlatformSchemeRequest> request)
{
    if (auto read = request->read_body(request_body_limit); read.is_error()) {
        request->finish_with_error(read.error().message());
        return;
    }
    request->finish(m_app_scheme.handle(request->request()));
}

void BridgeEndpoint::handle_bridge_scheme_request(std::unique_ptr<PlatformSchemeRequest> request)
{
    // Only a call carries a body worth reading; the bridge answers every other
    // method from its headers. Nothing of the body is taken in before this
    // point, so a rule that judges a call by its headers alone belongs here.
    if (request->request().method == "POST") {
        if (auto read = request->read_body(request_body_limit); read.is_error()) {
            refuse_unreadable(*request, read.error());
            return;
        }
    }
    auto pending = std::make_shared<PendingRequest>(std::move(request), m_self, m_loop);
    m_bridge.handle_scheme_request(pending->request->request(), context(),
        [pending](SchemeResponse response) { pending->answer(std::move(response)); });
}

void BridgeEndpoint::handle_request_without_web_view(
    Bridge& bridge, std::unique_ptr<PlatformSchemeRequest> request)
{
    if (request->request().method == "POST") {
        if (auto read = request->read_body(request_body_limit); read.is_error()) {
            request->finish_with_error("failed to acquire webview reference");
            return;
        }
    }
    std::shared_ptr<PlatformSchemeRequest> shared {std::move(request)};
    bridge.handle_scheme_request(shared->request(), WebViewContext {},
        [shared](SchemeResponse response) { shared->finish(std::move(response)); });
}

void BridgeEndpoint::handle_script_message(std::string_view text, ScriptMessageSender const& sender)
{
    // Frames inside the page never get the bridge, so a message from one is
    // not a call of the page's. A page that has not committed has no scripts
    // running, so a message without an address is stray as well.
    if (!sender.is_main_frame || sender.frame_url.empty())
        return;
    auto evaluate = [owner = std::weak_ptr(m_self), &loop = m_loop](std::string script) {
        on_main_thread(loop, [owner, script = std::move(script)]() mutable {
            if (auto self = owner.lock(); self && *self)
                (*self)->m_platform.evaluate_script(std::move(script));
        });
    };
    m_bridge.handle_script_message(text, sender.frame_url, context(), std::move(evaluate));
}

void BridgeEndpoint::page_committed()
{
    release_held_requests();
}

void BridgeEndpoint::hold_unanswered(std::shared_ptr<PlatformSchemeRequest> request)
{
    if (request)
        m_held.push_back(std::move(request));
}

void BridgeEndpoint::release_held_requests()
{
    // The documents that sent them are gone; finishing them now cannot reach
    // any page, and frees what they hold.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto& request : held)
        request->finish_with_error("the page that sent the request is gone");
}

} // namespace kelvary
