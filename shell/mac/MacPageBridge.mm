#include "MacPageBridge.h"

#include "ObjectKinds.h"

#include "bridge/SchemeTransport.h"
#include "bridge/scripts/PageScripts.h"
#include "description/ToolkitNames.h"
#include "shell/CallbackGuard.h"

using kelvary::guard_callback;
using kelvary::MacPageBridge;

// One handler object per scheme; WebKit keeps it for the configuration's
// life, so it reaches the bridge through a pointer the bridge clears.
@interface KelvarySchemeHandler : NSObject <WKURLSchemeHandler>
- (instancetype)initWithBridge:(std::shared_ptr<MacPageBridge*>)bridge bridgeScheme:(BOOL)bridgeScheme;
@end

@implementation KelvarySchemeHandler {
    std::shared_ptr<MacPageBridge*> _bridge;
    BOOL _bridgeScheme;
}

- (instancetype)initWithBridge:(std::shared_ptr<MacPageBridge*>)bridge bridgeScheme:(BOOL)bridgeScheme
{
    self = [super init];
    if (self) {
        _bridge = std::move(bridge);
        _bridgeScheme = bridgeScheme;
    }
    return self;
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask
{
    guard_callback([&] {
        if (auto* bridge = *_bridge) {
            bridge->start_task(urlSchemeTask, _bridgeScheme);
            return;
        }
        [urlSchemeTask didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                                            code:NSURLErrorCancelled
                                                        userInfo:nullptr]];
    });
}

- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask
{
    guard_callback([&] {
        if (auto* bridge = *_bridge)
            bridge->stop_task(urlSchemeTask);
    });
}

@end

// WKUserContentController keeps its handlers strongly; this one holds the
// bridge only through the pointer the bridge clears when it goes.
@interface KelvaryScriptMessageHandler : NSObject <WKScriptMessageHandler>
- (instancetype)initWithBridge:(std::shared_ptr<MacPageBridge*>)bridge;
@end

@implementation KelvaryScriptMessageHandler {
    std::shared_ptr<MacPageBridge*> _bridge;
}

- (instancetype)initWithBridge:(std::shared_ptr<MacPageBridge*>)bridge
{
    self = [super init];
    if (self)
        _bridge = std::move(bridge);
    return self;
}

- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message
{
    guard_callback([&] {
        if (auto* bridge = *_bridge)
            bridge->receive_message(message);
    });
}

@end

namespace kelvary {

namespace {

// The operating system name the send function knows this platform by.
constexpr char const* page_os_name = "macos";

NSString* ns_text(std::string const& value)
{
    return [NSString stringWithUTF8String:value.c_str()] ?: @"";
}

std::string text_of(NSString* value)
{
    return value ? std::string(value.UTF8String) : std::string();
}

// The one place a WebKit request becomes the portable form.
SchemeRequest read_request(NSURLRequest* request)
{
    SchemeRequest read;
    read.url = text_of(request.URL.absoluteString);
    read.method = request.HTTPMethod ? text_of(request.HTTPMethod) : "GET";
    NSDictionary<NSString*, NSString*>* headers = request.allHTTPHeaderFields;
    for (NSString* name in headers)
        read.headers.emplace_back(text_of(name), text_of(headers[name]));
    if (NSData* body = request.HTTPBody) {
        auto const* bytes = static_cast<std::uint8_t const*>(body.bytes);
        read.body.assign(bytes, bytes + body.length);
    }
    return read;
}

// The origin of the sending frame as the bridge compares origins:
// "scheme://host[:port]", the port only when WebKit reports one.
std::string frame_url(WKFrameInfo* frame)
{
    // The frame's request names the document that posted; its security origin
    // is the fallback when the request has no address (about:blank frames).
    if (NSString* address = frame.request.URL.absoluteString; address.length > 0)
        return text_of(address);
    WKSecurityOrigin* origin = frame.securityOrigin;
    if (!origin || origin.protocol.length == 0)
        return {};
    std::string made = text_of(origin.protocol) + "://" + text_of(origin.host);
    if (origin.port > 0)
        made += ":" + std::to_string(origin.port);
    return made + "/";
}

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

MacPageBridge::MacPageBridge(
    WebViewAttributes const& attributes, AppDescription const& description, Bridge& bridge, MainLoop& loop)
    : m_bridge(bridge)
    , m_loop(loop)
    , m_app_scheme(description, attributes.url)
    , m_label(attributes.label)
    // In this system a web view and its window share their label.
    , m_window(std::make_shared<LabelledWindow>(attributes.label))
    , m_self(std::make_shared<MacPageBridge*>(this))
{ }

ErrorOr<std::unique_ptr<MacPageBridge>> MacPageBridge::attach(WKWebViewConfiguration* configuration,
    WebViewAttributes const& attributes, AppDescription const& description, Bridge& bridge, MainLoop& loop)
{
    std::unique_ptr<MacPageBridge> made {new MacPageBridge(attributes, description, bridge, loop)};
    made->m_app_handler = [[KelvarySchemeHandler alloc] initWithBridge:made->m_self bridgeScheme:NO];
    made->m_bridge_handler = [[KelvarySchemeHandler alloc] initWithBridge:made->m_self bridgeScheme:YES];
    [configuration setURLSchemeHandler:made->m_app_handler
                          forURLScheme:ns_text(std::string(names::app_scheme))];
    [configuration setURLSchemeHandler:made->m_bridge_handler
                          forURLScheme:ns_text(std::string(names::bridge_scheme))];

    WKUserContentController* controller = [[WKUserContentController alloc] init];
    made->m_message_handler = [[KelvaryScriptMessageHandler alloc] initWithBridge:made->m_self];
    [controller addScriptMessageHandler:made->m_message_handler
                                   name:ns_text(std::string(names::message_channel))];
    // WKScriptMessage says exactly which frame sent a message, so the channel
    // object needs no token: the forwarding is WebKit's plain form.
    PageScriptValues values;
    values.invoke_key = bridge.invoke_key().text();
    values.os_name = page_os_name;
    values.window_label = attributes.label;
    values.webview_label = attributes.label;
    values.freeze_prototype = description.config.app.security.freezePrototype;
    for (auto const& script : make_page_scripts(values)) {
        WKUserScript* user_script =
            [[WKUserScript alloc] initWithSource:ns_text(script.source)
                                   injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                forMainFrameOnly:script.top_level_only];
        [controller addUserScript:user_script];
    }
    configuration.userContentController = controller;
    made->m_content_controller = controller;
    return made;
}

MacPageBridge::~MacPageBridge()
{
    *m_self = nullptr;
    [m_content_controller removeScriptMessageHandlerForName:ns_text(std::string(names::message_channel))];
    // Tasks still live belong to a web view that is going; failing them frees
    // what they hold, and WebKit has not stopped them.
    auto live = std::move(m_live_tasks);
    for (auto& [key, task] : live)
        [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                                   code:NSURLErrorCancelled
                                               userInfo:nullptr]];
}

void MacPageBridge::set_web_view(WKWebView* web_view)
{
    m_web_view = web_view;
}

void MacPageBridge::evaluate(std::string script)
{
    evaluate_with_result(std::move(script), nullptr);
}

void MacPageBridge::evaluate_with_result(std::string script, void (^done)(id result))
{
    if (m_pending.defer(std::move(script)))
        return;
    // A failure to evaluate is ignored: the page may have gone meanwhile.
    [m_web_view evaluateJavaScript:ns_text(script)
                 completionHandler:^(id result, NSError* error) {
                     if (done && !error)
                         done(result);
                 }];
}

void MacPageBridge::navigation_committed()
{
    m_committed_url = text_of(m_web_view.URL.absoluteString);
    for (auto& script : m_pending.take_at_commit())
        [m_web_view evaluateJavaScript:ns_text(script) completionHandler:nullptr];
    // The documents that sent the held requests are gone.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto const* key : held)
        fail(key, "the page that sent the request is gone");
}

void MacPageBridge::start_task(id<WKURLSchemeTask> task, bool bridge_scheme)
{
    void const* key = (__bridge void const*)task;
    m_live_tasks[key] = task;
    auto request = read_request(task.request);
    if (!bridge_scheme) {
        finish(key, m_app_scheme.handle(request));
        return;
    }
    // The bridge may answer on any thread, or never: a call with a wrong key
    // gets no answer at all, and its task is held until its document goes.
    struct Answer {
        std::weak_ptr<MacPageBridge*> owner;
        MainLoop& loop;
        void const* key;
        bool answered {false};
        ~Answer()
        {
            if (answered)
                return;
            on_main_thread(loop, [owner = owner, key = key] {
                if (auto self = owner.lock(); self && *self)
                    (*self)->hold(key);
            });
        }
    };
    auto answer = std::make_shared<Answer>(Answer {m_self, m_loop, key});
    m_bridge.handle_scheme_request(request, context(), [answer](SchemeResponse response) {
        answer->answered = true;
        on_main_thread(
            answer->loop, [owner = answer->owner, key = answer->key, response = std::move(response)] {
                if (auto self = owner.lock(); self && *self)
                    (*self)->finish(key, response);
            });
    });
}

void MacPageBridge::stop_task(id<WKURLSchemeTask> task)
{
    void const* key = (__bridge void const*)task;
    m_live_tasks.erase(key);
    m_held.erase(key);
}

void MacPageBridge::finish(void const* task_key, SchemeResponse response)
{
    auto found = m_live_tasks.find(task_key);
    if (found == m_live_tasks.end())
        return;
    id<WKURLSchemeTask> task = found->second;
    m_live_tasks.erase(found);
    NSMutableDictionary<NSString*, NSString*>* headers = [NSMutableDictionary new];
    for (auto const& [name, value] : response.headers)
        headers[ns_text(name)] = ns_text(value);
    NSHTTPURLResponse* answer = [[NSHTTPURLResponse alloc] initWithURL:task.request.URL
                                                            statusCode:response.status
                                                           HTTPVersion:@"HTTP/1.1"
                                                          headerFields:headers];
    [task didReceiveResponse:answer];
    [task didReceiveData:[NSData dataWithBytes:response.body.data() length:response.body.size()]];
    [task didFinish];
}

void MacPageBridge::fail(void const* task_key, char const* reason)
{
    auto found = m_live_tasks.find(task_key);
    if (found == m_live_tasks.end())
        return;
    id<WKURLSchemeTask> task = found->second;
    m_live_tasks.erase(found);
    NSString* description = [NSString stringWithUTF8String:reason];
    [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                               code:NSURLErrorCancelled
                                           userInfo:@ {NSLocalizedDescriptionKey : description}]];
}

void MacPageBridge::hold(void const* task_key)
{
    if (m_live_tasks.contains(task_key))
        m_held.insert(task_key);
}

void MacPageBridge::receive_message(WKScriptMessage* message)
{
    // The channel carries text only; anything else is dropped here.
    if (!is_string(message.body))
        return;
    // WebKit names the sending frame exactly: only the top-level document may
    // call, and its address is the one the bridge judges.
    WKFrameInfo* frame = message.frameInfo;
    if (!frame.isMainFrame)
        return;
    auto const url = frame_url(frame);
    if (url.empty())
        return;
    auto evaluate = [owner = std::weak_ptr(m_self), &loop = m_loop](std::string script) {
        on_main_thread(loop, [owner, script = std::move(script)]() mutable {
            if (auto self = owner.lock(); self && *self)
                (*self)->evaluate(std::move(script));
        });
    };
    m_bridge.handle_script_message(
        text_of(static_cast<NSString*>(message.body)), url, context(), std::move(evaluate));
}

} // namespace kelvary
