#include "MacShellWebView.h"

#include "ObjectKinds.h"

#include <algorithm>

#include "CallbackGuard.h"
#include "bridge/AppScheme.h"
#include "shell/ExtraMouseButton.h"
#include "shell/WebViewPolicy.h"

using kelvary::guard_callback;
using kelvary::MacShellWebView;

namespace {

std::string text_of(NSString* value)
{
    return value ? std::string(value.UTF8String) : std::string();
}

} // namespace

// The web view takes every drag that crosses it when the drop handler is on:
// the page's own drag-and-drop handling never sees one, the copy cursor shows,
// and the shell raises its own drag events instead.
@interface KelvaryWebView : WKWebView <NSDraggingDestination>
@property (nonatomic) BOOL takesDrops;
@property (nonatomic) std::shared_ptr<MacShellWebView*> owner;
- (NSPoint)pointOf:(id<NSDraggingInfo>)sender;
- (std::vector<std::string>)pathsOf:(id<NSDraggingInfo>)sender;
@end

@implementation KelvaryWebView

- (NSPoint)pointOf:(id<NSDraggingInfo>)sender
{
    NSPoint point = [self convertPoint:[sender draggingLocation] fromView:nullptr];
    // Positions count from the top left corner, y growing downwards.
    return NSMakePoint(point.x, [self isFlipped] ? point.y : NSHeight(self.bounds) - point.y);
}

- (std::vector<std::string>)pathsOf:(id<NSDraggingInfo>)sender
{
    std::vector<std::string> paths;
    NSArray* urls =
        [[sender draggingPasteboard] readObjectsForClasses:@[ [NSURL class] ]
                                                   options:@{NSPasteboardURLReadingFileURLsOnlyKey : @(YES)}];
    for (NSURL* url in urls) {
        if (NSString* path = url.path)
            paths.push_back(text_of(path));
    }
    return paths;
}

- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)sender
{
    if (!self.takesDrops)
        return [super draggingEntered:sender];
    guard_callback([&] {
        NSPoint point = [self pointOf:sender];
        if (auto* owner = *_owner)
            owner->drag_entered(point.x, point.y, [self pathsOf:sender]);
    });
    return NSDragOperationCopy;
}

- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)sender
{
    if (!self.takesDrops)
        return [super draggingUpdated:sender];
    guard_callback([&] {
        NSPoint point = [self pointOf:sender];
        if (auto* owner = *_owner)
            owner->drag_updated(point.x, point.y);
    });
    return NSDragOperationCopy;
}

- (BOOL)prepareForDragOperation:(id<NSDraggingInfo>)sender
{
    if (!self.takesDrops)
        return [super prepareForDragOperation:sender];
    return YES;
}

- (BOOL)performDragOperation:(id<NSDraggingInfo>)sender
{
    if (!self.takesDrops)
        return [super performDragOperation:sender];
    guard_callback([&] {
        NSPoint point = [self pointOf:sender];
        if (auto* owner = *_owner)
            owner->drag_performed(point.x, point.y, [self pathsOf:sender]);
    });
    return YES;
}

- (void)draggingExited:(id<NSDraggingInfo>)sender
{
    if (!self.takesDrops) {
        [super draggingExited:sender];
        return;
    }
    guard_callback([&] {
        if (auto* owner = *_owner)
            owner->drag_exited();
    });
}

@end

// The shell's answers to the web view's navigation and UI questions. Each
// answer is the portable policy's; this object only translates.
@interface KelvaryWebViewDelegate : NSObject <WKNavigationDelegate, WKUIDelegate>
@property (nonatomic) std::shared_ptr<MacShellWebView*> owner;
@end

@implementation KelvaryWebViewDelegate

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler
{
    auto verdict = kelvary::PolicyVerdict::Allow;
    guard_callback([&] {
        kelvary::NavigationQuestion question;
        // Before 11.3 WebKit cannot turn a navigation into a download unless the
        // answer asks for one, and the shell never does.
        if (@available(macOS 11.3, *))
            question.becomes_download = navigationAction.shouldPerformDownload;
        auto const address = text_of(navigationAction.request.URL.absoluteString);
        question.address = address;
        question.web_view_known = *_owner != nullptr;
        verdict = kelvary::decide_navigation(question);
    });
    decisionHandler(verdict == kelvary::PolicyVerdict::Allow ? WKNavigationActionPolicyAllow
                                                             : WKNavigationActionPolicyCancel);
}

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler
{
    auto verdict = kelvary::PolicyVerdict::Allow;
    guard_callback([&] { verdict = kelvary::decide_response(navigationResponse.canShowMIMEType); });
    decisionHandler(verdict == kelvary::PolicyVerdict::Allow ? WKNavigationResponsePolicyAllow
                                                             : WKNavigationResponsePolicyCancel);
}

// No answer above ever asks for a download, so these come only from WebKit's
// own decisions; nothing is ever saved.
- (void)webView:(WKWebView*)webView
     navigationAction:(WKNavigationAction*)navigationAction
    didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3))
{
    if (kelvary::decide_download() == kelvary::PolicyVerdict::Cancel)
        [download cancel:nullptr];
}

- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)navigationResponse
     didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3))
{
    if (kelvary::decide_download() == kelvary::PolicyVerdict::Cancel)
        [download cancel:nullptr];
}

- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation
{
    guard_callback([&] {
        if (auto* owner = *_owner)
            owner->page_bridge().navigation_committed();
    });
}

- (void)webView:(WKWebView*)webView didFinishNavigation:(WKNavigation*)navigation
{ }

// Implemented so that WebKit does not reload the page by itself: after the
// content process ends the web view stays empty.
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView
{ }

// Nothing opens: the new-window policy (decide_new_window) refuses every
// request, and no web view is how WebKit is told so.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures
{
    return nullptr;
}

- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* URLs))completionHandler
{
    // A panel is only ever run on the main thread; any other request is
    // answered with no choice, which leaves the input as it was.
    if (![NSThread isMainThread]) {
        completionHandler(nullptr);
        return;
    }
    NSOpenPanel* panel = [NSOpenPanel openPanel];
    panel.canChooseFiles = YES;
    panel.allowsMultipleSelection = parameters.allowsMultipleSelection;
    panel.canChooseDirectories = parameters.allowsDirectories;
    completionHandler([panel runModal] == NSModalResponseOK ? panel.URLs : nullptr);
}

// macOS 12 and later ask here. On 11.x WebKit has no public question for
// this, so it decides by itself, with no grant from the shell.
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    API_AVAILABLE(macos(12.0))
{
    auto verdict = kelvary::MediaCaptureVerdict::AskUser;
    guard_callback([&] {
        auto* owner = *_owner;
        if (!owner)
            return;
        std::string requesting = text_of(origin.protocol) + "://" + text_of(origin.host);
        if (origin.port > 0)
            requesting += ":" + std::to_string(origin.port);
        verdict = kelvary::decide_media_capture(requesting, owner->service_origin());
    });
    decisionHandler(verdict == kelvary::MediaCaptureVerdict::Grant ? WKPermissionDecisionGrant
                                                                   : WKPermissionDecisionPrompt);
}

@end

namespace kelvary {

namespace {

// Only a build made for checking the page bridge by hand on a Mac
// (KELVARY_MACOS_INSPECTABLE, never a release) lets Safari's Web Inspector
// attach; the product's web view has no inspector by any means.
#ifdef KELVARY_MACOS_INSPECTABLE
constexpr bool inspectable_for_checks = true;
#else
constexpr bool inspectable_for_checks = false;
#endif

NSString* ns_text(std::string const& value)
{
    return [NSString stringWithUTF8String:value.c_str()] ?: @"";
}

} // namespace

ErrorOr<std::unique_ptr<MacShellWebView>> MacShellWebView::create(
    MacShellWindow& window, WebViewAttributes const& attributes, WebViewServices const& services)
{
    WKWebViewConfiguration* configuration = [[WKWebViewConfiguration alloc] init];
    // Cookies and site storage of the service survive restarts.
    configuration.websiteDataStore = [WKWebsiteDataStore defaultDataStore];
    configuration.preferences.tabFocusesLinks = attributes.tab_moves_between_links;
    if (attributes.media_autoplay)
        configuration.mediaTypesRequiringUserActionForPlayback = WKAudiovisualMediaTypeNone;

    std::unique_ptr<MacShellWebView> made {new MacShellWebView(window, services.loop,
        MacPageBridge::attach(configuration, attributes, services), webview_origin_text(attributes.url))};

    NSWindow* native = window.native_window();
    NSRect bounds = NSMakeRect(0, 0, NSWidth(native.frame), NSHeight(native.frame));
    if (NSView* content = native.contentView)
        bounds = content.bounds;
    // A container follows the window's size and the web view follows the
    // container's, in both directions.
    NSView* container = [[NSView alloc] initWithFrame:bounds];
    container.autoresizingMask = NSViewWidthSizable | NSViewHeightSizable;
    KelvaryWebView* view = [[KelvaryWebView alloc] initWithFrame:bounds configuration:configuration];
    if (!view)
        return Error("the web view for \"" + attributes.label + "\" could not be created");
    view.autoresizingMask = NSViewWidthSizable | NSViewHeightSizable;
    view.allowsBackForwardNavigationGestures = attributes.swipe_navigation;
    view.allowsLinkPreview = YES;
    if constexpr (inspectable_for_checks) {
        if (@available(macOS 13.3, *))
            view.inspectable = YES;
    }
    view.owner = made->m_self;
    view.takesDrops = attributes.drop_handler;
    if (attributes.drop_handler)
        [view registerForDraggedTypes:@[ NSPasteboardTypeFileURL ]];
    made->m_delegate = [[KelvaryWebViewDelegate alloc] init];
    made->m_delegate.owner = made->m_self;
    view.navigationDelegate = made->m_delegate;
    view.UIDelegate = made->m_delegate;
    [container addSubview:view];
    native.contentView = container;
    made->m_view = view;
    made->m_page_bridge->set_web_view(view);
    made->install_extra_button_monitor();

    // Activation at window creation: the plain request where it exists.
    if (@available(macOS 14.0, *))
        [NSApp activate];
    else
        [NSApp activateIgnoringOtherApps:YES];
    return made;
}

MacShellWebView::MacShellWebView(MacShellWindow& window, MainLoop& loop,
    std::unique_ptr<MacPageBridge> page_bridge, std::string service_origin)
    : m_window(window)
    , m_loop(loop)
    , m_page_bridge(std::move(page_bridge))
    , m_service_origin(std::move(service_origin))
    , m_self(std::make_shared<MacShellWebView*>(this))
{ }

MacShellWebView::~MacShellWebView()
{
    *m_self = nullptr;
    if (m_button_monitor)
        [NSEvent removeMonitor:m_button_monitor];
    m_view.navigationDelegate = nullptr;
    m_view.UIDelegate = nullptr;
}

void MacShellWebView::load_url(std::string const& url)
{
    NSURL* address = [NSURL URLWithString:ns_text(url)];
    if (address)
        [m_view loadRequest:[NSURLRequest requestWithURL:address]];
}

void MacShellWebView::take_focus()
{
    [m_window.native_window() makeFirstResponder:m_view];
}

void MacShellWebView::drag_entered(double x, double y, std::vector<std::string> paths)
{
    m_drag.emplace([this](DragEvent event) { raise_drag_event(std::move(event)); });
    m_drag->enter(x, y);
    (void)m_drag->paths_read(std::move(paths));
}

void MacShellWebView::drag_updated(double x, double y)
{
    if (m_drag)
        m_drag->over(x, y);
}

void MacShellWebView::drag_performed(double x, double y, std::vector<std::string> paths)
{
    if (!m_drag)
        drag_entered(x, y, paths);
    // AppKit's pasteboard is read at once, so the drop never waits for paths.
    (void)m_drag->drop(x, y);
    (void)m_drag->paths_read(std::move(paths));
}

void MacShellWebView::drag_exited()
{
    if (m_drag && m_drag->leave())
        m_drag.reset();
}

void MacShellWebView::raise_drag_event(DragEvent event)
{
    // The event reaches the window on a later iteration of the loop, so the
    // drag is answered at once.
    (void)m_loop.post([owner = std::weak_ptr(m_self), event = std::move(event)] {
        if (auto self = owner.lock(); self && *self && (*self)->on_drag_event)
            (*self)->on_drag_event(event);
    });
}

void MacShellWebView::install_extra_button_monitor()
{
    std::weak_ptr<MacShellWebView*> owner = m_self;
    m_button_monitor =
        [NSEvent addLocalMonitorForEventsMatchingMask:NSEventMaskOtherMouseDown | NSEventMaskOtherMouseUp
                                              handler:^NSEvent*(NSEvent* event) {
                                                  bool taken = false;
                                                  guard_callback([&] {
                                                      if (auto self = owner.lock(); self && *self)
                                                          taken = (*self)->handle_extra_button(event);
                                                  });
                                                  return taken ? nullptr : event;
                                              }];
}

bool MacShellWebView::handle_extra_button(NSEvent* event)
{
    NSInteger const number = event.buttonNumber;
    if ((number != back_button && number != forward_button) || event.window != m_window.native_window())
        return false;
    NSPoint point = [m_view convertPoint:event.locationInWindow fromView:nullptr];
    if (!NSPointInRect(point, m_view.bounds))
        return false;
    double const top_down = [m_view isFlipped] ? point.y : NSHeight(m_view.bounds) - point.y;
    NSRect frame = m_window.native_window().frame;
    NSRect screen = NSScreen.mainScreen ? NSScreen.mainScreen.frame : NSZeroRect;
    NSEventModifierFlags const flags = event.modifierFlags;

    ExtraButtonEvent button;
    button.action
        = event.type == NSEventTypeOtherMouseUp ? ExtraButtonAction::Release : ExtraButtonAction::Press;
    button.button = static_cast<int>(number);
    button.buttons = static_cast<unsigned>([NSEvent pressedMouseButtons]);
    button.x = std::max(0, static_cast<int>(point.x));
    button.y = std::max(0, static_cast<int>(top_down));
    button.window_screen_x = static_cast<int>(NSMinX(frame));
    button.window_screen_y = static_cast<int>(NSMaxY(screen) - NSMaxY(frame));
    button.click_count = static_cast<int>(event.clickCount);
    button.control = (flags & NSEventModifierFlagControl) != 0;
    button.command = (flags & NSEventModifierFlagCommand) != 0;
    button.shift = (flags & NSEventModifierFlagShift) != 0;
    button.option = (flags & NSEventModifierFlagOption) != 0;

    std::weak_ptr<MacShellWebView*> owner = m_self;
    m_page_bridge->evaluate_with_result(extra_button_script(button), ^(id result) {
        guard_callback([&] {
            auto self = owner.lock();
            if (!self || !*self)
                return;
            bool const not_cancelled = is_true(result);
            switch (history_step_after(button, not_cancelled)) {
            case HistoryStep::Back:
                [(*self)->m_view goBack];
                break;
            case HistoryStep::Forward:
                [(*self)->m_view goForward];
                break;
            case HistoryStep::Stay:
                break;
            }
        });
    });
    return true;
}

} // namespace kelvary
