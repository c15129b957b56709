#include "MacPageBridge.h"

#include "CallbackGuard.h"
#include "ObjectKinds.h"
#include "description/ToolkitNames.h"
#include "shell/PlatformSchemeRequest.h"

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
constexpr std::string_view page_os_name = "macos";

NSString* ns_text(std::string_view value)
{
    return [[NSString alloc] initWithBytes:value.data() length:value.size() encoding:NSUTF8StringEncoding]
        ?: @"";
}

std::string text_of(NSString* value)
{
    return value ? std::string(value.UTF8String) : std::string();
}

// One WKURLSchemeTask waiting for its answer. Answering a task WebKit has
// stopped raises an Objective-C exception, so every answer first checks the
// flag that stop_task() clears, and a task is answered at most once.
class SchemeTaskRequest final : public PlatformSchemeRequest {
public:
    SchemeTaskRequest(id<WKURLSchemeTask> task, std::shared_ptr<bool> live, std::function<void()> forget)
        : m_task(task)
        , m_live(std::move(live))
        , m_forget(std::move(forget))
    {
        NSURLRequest* request = task.request;
        m_request.url = text_of(request.URL.absoluteString);
        m_request.method = request.HTTPMethod ? text_of(request.HTTPMethod) : "GET";
        NSDictionary<NSString*, NSString*>* headers = request.allHTTPHeaderFields;
        for (NSString* name in headers)
            m_request.headers.emplace_back(text_of(name), text_of(headers[name]));
    }

    ErrorOr<void> read_body(std::size_t limit) override
    {
        NSData* body = m_task.request.HTTPBody;
        if (!body)
            return {};
        if (body.length > limit)
            return Error("the request body is larger than " + std::to_string(limit) + " bytes");
        auto const* bytes = static_cast<std::uint8_t const*>(body.bytes);
        m_request.body.assign(bytes, bytes + body.length);
        return {};
    }

    void finish(SchemeResponse response) override
    {
        if (!take_answer())
            return;
        NSMutableDictionary<NSString*, NSString*>* headers = [NSMutableDictionary new];
        for (auto const& [name, value] : response.headers)
            headers[ns_text(name)] = ns_text(value);
        NSHTTPURLResponse* answer = [[NSHTTPURLResponse alloc] initWithURL:m_task.request.URL
                                                                statusCode:response.status
                                                               HTTPVersion:@"HTTP/1.1"
                                                              headerFields:headers];
        [m_task didReceiveResponse:answer];
        [m_task didReceiveData:[NSData dataWithBytes:response.body.data() length:response.body.size()]];
        [m_task didFinish];
    }

    void finish_with_error(std::string_view text) override
    {
        if (!take_answer())
            return;
        [m_task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                                     code:NSURLErrorCancelled
                                                 userInfo:@ {NSLocalizedDescriptionKey : ns_text(text)}]];
    }

private:
    bool take_answer()
    {
        if (!*m_live)
            return false;
        *m_live = false;
        m_forget();
        return true;
    }

    id<WKURLSchemeTask> m_task;
    std::shared_ptr<bool> m_live;
    // Drops the task from the live ones once it is answered.
    std::function<void()> m_forget;
};

} // namespace

MacPageBridge::MacPageBridge(WebViewAttributes const& attributes, WebViewServices const& services)
    : m_endpoint(attributes, services.description, services.bridge, services.loop)
    , m_self(std::make_shared<MacPageBridge*>(this))
{ }

std::unique_ptr<MacPageBridge> MacPageBridge::attach(WKWebViewConfiguration* configuration,
    WebViewAttributes const& attributes, WebViewServices const& services)
{
    std::unique_ptr<MacPageBridge> made {new MacPageBridge(attributes, services)};
    made->m_app_handler = [[KelvarySchemeHandler alloc] initWithBridge:made->m_self bridgeScheme:NO];
    made->m_bridge_handler = [[KelvarySchemeHandler alloc] initWithBridge:made->m_self bridgeScheme:YES];
    [configuration setURLSchemeHandler:made->m_app_handler forURLScheme:ns_text(names::app_scheme)];
    [configuration setURLSchemeHandler:made->m_bridge_handler forURLScheme:ns_text(names::bridge_scheme)];

    WKUserContentController* controller = [[WKUserContentController alloc] init];
    made->m_message_handler = [[KelvaryScriptMessageHandler alloc] initWithBridge:made->m_self];
    [controller addScriptMessageHandler:made->m_message_handler name:ns_text(names::message_channel)];
    // WKScriptMessage names the sending frame exactly, so the channel object
    // needs no token: the forwarding is WebKit's plain form.
    for (auto const& script : made->m_endpoint.page_scripts(page_os_name, {})) {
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
    [m_content_controller removeScriptMessageHandlerForName:ns_text(names::message_channel)];
}

void MacPageBridge::set_web_view(WKWebView* web_view)
{
    m_web_view = web_view;
}

void MacPageBridge::evaluate_script(std::string script)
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
    for (auto& script : m_pending.take_at_commit())
        [m_web_view evaluateJavaScript:ns_text(script) completionHandler:nullptr];
}

void MacPageBridge::start_task(id<WKURLSchemeTask> task, bool bridge_scheme)
{
    void const* key = (__bridge void const*)task;
    auto live = std::make_shared<bool>(true);
    m_live_tasks[key] = live;
    auto forget = [owner = std::weak_ptr(m_self), key] {
        if (auto self = owner.lock(); self && *self)
            (*self)->m_live_tasks.erase(key);
    };
    auto request = std::make_unique<SchemeTaskRequest>(task, std::move(live), std::move(forget));
    if (bridge_scheme)
        m_endpoint.handle_bridge_scheme_request(std::move(request));
    else
        m_endpoint.handle_app_scheme_request(std::move(request));
}

void MacPageBridge::stop_task(id<WKURLSchemeTask> task)
{
    auto found = m_live_tasks.find((__bridge void const*)task);
    if (found == m_live_tasks.end())
        return;
    *found->second = false;
    m_live_tasks.erase(found);
}

void MacPageBridge::receive_message(WKScriptMessage* message)
{
    // The channel carries text only; anything else is dropped here.
    if (!is_string(message.body))
        return;
    // WebKit names the sending frame exactly: whether it is the top-level
    // document, and the document's address.
    WKFrameInfo* frame = message.frameInfo;
    ScriptMessageSender sender {
        text_of(frame.request.URL.absoluteString), static_cast<bool>(frame.isMainFrame)};
    // The answer runs in the top-level document, the only one whose messages
    // the endpoint takes.
    auto answer = [owner = std::weak_ptr(m_self)](std::string script) {
        if (auto self = owner.lock(); self && *self)
            (*self)->evaluate_script(std::move(script));
    };
    m_endpoint.handle_script_message(
        text_of(static_cast<NSString*>(message.body)), sender, std::move(answer));
}

} // namespace kelvary
