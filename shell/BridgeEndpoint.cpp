#include "shell/BridgeEndpoint.h"

#include <atomic>
#include <functional>
#include <optional>

#include "bridge/SchemeTransport.h"

namespace kelvary {

namespace {

// Reading and deciding a call of this size takes well under a millisecond.
constexpr std::size_t largest_call_decided_on_the_loop = 64 * 1024;

// The app scheme serves the embedded documents; no request for one needs a
// body, and reading one must not exhaust the process.
constexpr std::size_t app_request_body_limit = 64 * 1024 * 1024;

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

} // namespace

// Carries what the bridge worker made of call `number` back to the main
// thread, at most once, where `deliver` hands it to the call's platform
// handle. Dropped without a value, it delivers nothing, so the main thread
// lets go of the handle; the handles themselves never leave the main thread.
template <typename Value> class BridgeEndpoint::MainThreadReply {
public:
    using Deliver = void (BridgeEndpoint::*)(std::uint64_t, std::optional<Value>);

    MainThreadReply(
        std::uint64_t number, std::weak_ptr<BridgeEndpoint*> owner, MainLoop& loop, Deliver deliver)
        : m_number(number)
        , m_owner(std::move(owner))
        , m_loop(loop)
        , m_deliver(deliver)
    { }

    ~MainThreadReply() { post(std::nullopt); }

    MainThreadReply(MainThreadReply const&) = delete;
    MainThreadReply& operator=(MainThreadReply const&) = delete;

    void send(Value value) { post(std::move(value)); }

private:
    void post(std::optional<Value> value)
    {
        if (m_sent.exchange(true))
            return;
        on_main_thread(m_loop,
            [number = m_number, owner = m_owner, deliver = m_deliver, value = std::move(value)]() mutable {
                if (auto self = owner.lock(); self && *self)
                    ((*self)->*deliver)(number, std::move(value));
            });
    }

    std::uint64_t m_number;
    std::weak_ptr<BridgeEndpoint*> m_owner;
    MainLoop& m_loop;
    Deliver m_deliver;
    std::atomic<bool> m_sent {false};
};

namespace {

// Ends a request whose call held no valid key. The failed load carries no
// status, no header and no text to the page, and nothing of the request is
// kept: a page cannot make the shell hold anything by sending such calls.
void refuse_without_answer(PlatformSchemeRequest& request)
{
    request.finish_with_error("");
}

// Answers a call whose body could not be read, or was larger than any call
// can need, as the bridge answers every malformed call.
void refuse_unreadable(PlatformSchemeRequest& request, Error const& failure)
{
    auto response = text_response(500, failure.message());
    finish_bridge_response(response);
    request.finish(std::move(response));
}

// Takes the platform handle of call `number` out of `waiting`, if it is
// still there.
template <typename Map>
std::optional<typename Map::mapped_type> take_waiting(Map& waiting, std::uint64_t number)
{
    auto node = waiting.extract(number);
    if (!node)
        return std::nullopt;
    return std::move(node.mapped());
}

// Decides a bridge-scheme request from its method, address and headers, and
// reads the body of a call that holds the right key. Returns the request when
// it is to be handed to the bridge, with its body; otherwise it has been
// finished here.
std::unique_ptr<PlatformSchemeRequest> admit(
    Bridge& bridge, std::unique_ptr<PlatformSchemeRequest> request, WebViewContext const& context)
{
    auto admission = bridge.admit_scheme_request(request->request(), context);
    switch (admission.step) {
    case SchemeAdmission::Step::Answer:
        request->finish(std::move(admission.response));
        return nullptr;
    case SchemeAdmission::Step::Refuse:
        refuse_without_answer(*request);
        return nullptr;
    case SchemeAdmission::Step::ReadBody:
        break;
    }
    if (auto read = request->read_body(largest_call_body); read.is_error()) {
        refuse_unreadable(*request, read.error());
        return nullptr;
    }
    return request;
}

} // namespace

BridgeEndpoint::BridgeEndpoint(
    WebViewAttributes const& attributes, AppDescription const& description, Bridge& bridge, MainLoop& loop)
    : m_description(description)
    , m_bridge(bridge)
    , m_loop(loop)
    , m_app_scheme(description, attributes.url)
    , m_label(attributes.label)
    // In this system a web view and its window share their label.
    , m_window(std::make_shared<LabelledWindow>(attributes.label))
    , m_self(std::make_shared<BridgeEndpoint*>(this))
{ }

BridgeEndpoint::~BridgeEndpoint()
{
    *m_self = nullptr;
    // No request outlives its call: one still waiting for the worker ends as
    // a failed load that carries nothing.
    for (auto& [number, request] : m_requests)
        refuse_without_answer(*request);
}

std::vector<PageScript> BridgeEndpoint::page_scripts(
    std::string_view os_name, std::string channel_token) const
{
    PageScriptValues values;
    values.invoke_key = m_bridge.invoke_key().text();
    values.os_name = os_name;
    values.window_label = m_label;
    values.webview_label = m_label;
    values.freeze_prototype = m_description.config.app.security.freezePrototype;
    values.channel_token = std::move(channel_token);
    // The zoom-hotkeys script is not part of the list: no window of this
    // system turns it on.
    return make_page_scripts(values);
}

void BridgeEndpoint::handle_app_scheme_request(std::unique_ptr<PlatformSchemeRequest> request)
{
    if (auto read = request->read_body(app_request_body_limit); read.is_error()) {
        request->finish_with_error(read.error().message());
        return;
    }
    request->finish(m_app_scheme.handle(request->request()));
}

void BridgeEndpoint::handle_bridge_scheme_request(std::unique_ptr<PlatformSchemeRequest> request)
{
    // Nothing of the body is taken in before the headers are judged: a request
    // without the right key costs the shell no more than its headers.
    request = admit(m_bridge, std::move(request), context());
    if (!request)
        return;
    // The worker gets the request's data alone: the platform request itself
    // stays on the main thread, where it was made and is finished.
    auto const number = m_next_call++;
    auto data = std::move(request->request());
    m_requests.emplace(number, std::move(request));
    auto reply = std::make_shared<MainThreadReply<SchemeResponse>>(
        number, m_self, m_loop, &BridgeEndpoint::finish_request);
    auto const size = data.body.size();
    decide(size, [&bridge = m_bridge, data = std::move(data), context = context(), reply] {
        bridge.handle_scheme_request(
            data, context, [reply](SchemeResponse response) { reply->send(std::move(response)); });
    });
}

void BridgeEndpoint::decide(std::size_t size, BackgroundQueue::Task task)
{
    // A small call costs the loop less than the trip to the worker and back,
    // so it is decided here, unless calls are waiting on the worker: calls
    // are decided in the order they came.
    if (size <= largest_call_decided_on_the_loop && m_calls_on_worker == 0) {
        task();
        return;
    }
    ++m_calls_on_worker;
    m_bridge_worker.enqueue([task = std::move(task), owner = std::weak_ptr(m_self), &loop = m_loop] {
        task();
        // Posted after whatever the task posted, so the count drops once its
        // answer has been handed over.
        (void)loop.post([owner] {
            if (auto self = owner.lock(); self && *self)
                --(*self)->m_calls_on_worker;
        });
    });
}

void BridgeEndpoint::finish_request(std::uint64_t number, std::optional<SchemeResponse> response)
{
    auto request = take_waiting(m_requests, number);
    if (!request)
        return;
    // A call the bridge dropped unanswered ends as a failed load that carries
    // nothing.
    if (response)
        (*request)->finish(std::move(*response));
    else
        refuse_without_answer(**request);
}

void BridgeEndpoint::run_answer(std::uint64_t number, std::optional<std::string> script)
{
    auto answer = take_waiting(m_answers, number);
    if (answer && script && *answer)
        (*answer)(std::move(*script));
}

void BridgeEndpoint::handle_request_without_web_view(
    Bridge& bridge, std::unique_ptr<PlatformSchemeRequest> request)
{
    // Without a web view every request is answered from its headers.
    request = admit(bridge, std::move(request), WebViewContext {});
    if (request)
        refuse_without_answer(*request);
}

void BridgeEndpoint::handle_script_message(
    std::string_view text, ScriptMessageSender const& sender, ScriptMessageAnswer answer)
{
    // Frames inside the page never get the bridge, so a message from one is
    // not a call of the page's. A document without an address is not one the
    // bridge's scripts run in, so its message is stray as well.
    if (!sender.is_main_frame || sender.frame_url.empty())
        return;
    auto const number = m_next_call++;
    m_answers.emplace(number, std::move(answer));
    auto reply
        = std::make_shared<MainThreadReply<std::string>>(number, m_self, m_loop, &BridgeEndpoint::run_answer);
    decide(text.size(),
        [&bridge = m_bridge, text = std::string(text), frame_url = sender.frame_url, context = context(),
            reply] {
            bridge.handle_script_message(
                text, frame_url, context, [reply](std::string script) { reply->send(std::move(script)); });
        });
}

} // namespace kelvary
