#include "MacShellApplication.h"

#include "CallbackGuard.h"
#include "MacShellWebView.h"
#include "MacShellWindow.h"
#include "shell/UserActivity.h"

using kelvary::guard_callback;
using kelvary::MacShellApplication;

@interface KelvaryApplicationDelegate : NSObject <NSApplicationDelegate>
- (instancetype)initWithApplication:(MacShellApplication*)application;
@end

@implementation KelvaryApplicationDelegate {
    MacShellApplication* _application;
}

- (instancetype)initWithApplication:(MacShellApplication*)application
{
    self = [super init];
    if (self)
        _application = application;
    return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification
{
    guard_callback([&] { _application->finished_launching(); });
}

// The Quit item, the Dock's Quit and log-out all arrive here, without a
// should-terminate query first: the shell answers none, so nothing can refuse
// or delay the end. AppKit ends the process with status 0 after this returns.
- (void)applicationWillTerminate:(NSNotification*)notification
{
    guard_callback([&] { _application->will_terminate(); });
}

- (void)application:(NSApplication*)application openURLs:(NSArray<NSURL*>*)urls
{
    guard_callback([&] {
        std::vector<std::string> addresses;
        for (NSURL* url in urls) {
            if (NSString* text = url.absoluteString)
                addresses.emplace_back(text.UTF8String);
        }
        if (_application->on_open_urls)
            _application->on_open_urls(addresses);
    });
}

- (BOOL)application:(NSApplication*)application willContinueUserActivityWithType:(NSString*)userActivityType
{
    return [userActivityType isEqualToString:NSUserActivityTypeBrowsingWeb];
}

- (BOOL)application:(NSApplication*)application
    continueUserActivity:(NSUserActivity*)userActivity
      restorationHandler:(void (^)(NSArray<id<NSUserActivityRestoring>>*))restorationHandler
{
    BOOL continued = NO;
    guard_callback([&] {
        NSString* page = userActivity.webpageURL.absoluteString;
        auto address = kelvary::handed_over_address(
            [userActivity.activityType isEqualToString:NSUserActivityTypeBrowsingWeb],
            page ? page.UTF8String : "");
        if (!address)
            return;
        continued = YES;
        if (_application->on_open_urls)
            _application->on_open_urls({*address});
    });
    return continued;
}

- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)flag
{
    BOOL answer = flag;
    guard_callback([&] {
        if (_application->on_reopen)
            answer = _application->on_reopen(flag) ? YES : NO;
    });
    return answer;
}

// AppKit asks this from macOS 12 on; earlier systems do not ask.
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app API_AVAILABLE(macos(12.0))
{
    return YES;
}

@end

namespace kelvary {

std::unique_ptr<MainLoop> make_platform_main_loop()
{
    return std::make_unique<CFRunLoopMainLoop>();
}

// Everything the application needs of the description reaches it with each
// web view.
std::unique_ptr<PlatformApplication> make_platform_application(AppDescription const&, MainLoop& loop)
{
    // The loop was made by make_platform_main_loop() above.
    return std::make_unique<MacShellApplication>(static_cast<CFRunLoopMainLoop&>(loop));
}

MacShellApplication::MacShellApplication(CFRunLoopMainLoop& loop)
    : m_loop(loop)
{ }

MacShellApplication::~MacShellApplication() = default;

ErrorOr<void> MacShellApplication::set_up()
{
    if (![NSThread isMainThread])
        return Error("the application must be set up on the main thread");
    NSApplication* application = [NSApplication sharedApplication];
    if (!application)
        return Error("the shared application object could not be created");
    // A failure at any AppKit or WebKit callback is as fatal as one in a
    // posted task.
    set_callback_failure_handler([this](Error const& failure) {
        if (m_loop.on_task_failed)
            m_loop.on_task_failed(failure);
    });
    m_delegate = [[KelvaryApplicationDelegate alloc] initWithApplication:this];
    application.delegate = m_delegate;
    m_menu_bar = std::make_unique<MacShellMenuBar>();
    return {};
}

std::string MacShellApplication::running_name() const
{
    NSRunningApplication* current = [NSRunningApplication currentApplication];
    NSString* name = current.localizedName;
    return name ? std::string(name.UTF8String) : std::string();
}

ErrorOr<std::unique_ptr<PlatformWindow>> MacShellApplication::create_window(
    WindowAttributes const& attributes)
{
    auto window = MacShellWindow::create(attributes);
    if (window.is_error())
        return window.error();
    return std::unique_ptr<PlatformWindow>(window.release_value());
}

ErrorOr<std::unique_ptr<PlatformWebView>> MacShellApplication::create_web_view(
    PlatformWindow& window, WebViewAttributes const& attributes, WebViewServices const& services)
{
    auto web_view = MacShellWebView::create(static_cast<MacShellWindow&>(window), attributes, services);
    if (web_view.is_error())
        return web_view.error();
    return std::unique_ptr<PlatformWebView>(web_view.release_value());
}

void MacShellApplication::run()
{
    [NSApp run];
}

void MacShellApplication::stop()
{
    // The stop takes effect when AppKit has finished the current event; one
    // empty event posted behind it makes that happen at once instead of at the
    // next input from the user.
    [NSApp stop:nil];
    NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined
                                       location:NSZeroPoint
                                  modifierFlags:0
                                      timestamp:0
                                   windowNumber:0
                                        context:nil
                                        subtype:0
                                          data1:0
                                          data2:0];
    [NSApp postEvent:wake atStart:NO];
}

void MacShellApplication::finished_launching()
{
    // The launch steps, in order: a regular application with a Dock icon and
    // the menu bar; windows that are already visible to the front (none are);
    // then to the front even if another application was activated while this
    // one started.
    [NSApp setActivationPolicy:NSApplicationActivationPolicyRegular];
    for (NSWindow* window in NSApp.windows) {
        if ([window isVisible])
            [window makeKeyAndOrderFront:nil];
    }
    [NSApp activateIgnoringOtherApps:YES];
    if (m_launched)
        return;
    m_launched = true;
    if (on_launched)
        on_launched();
}

void MacShellApplication::will_terminate()
{
    // AppKit says this once; the exit steps guard themselves against a second
    // run all the same.
    if (on_terminate)
        on_terminate();
}

} // namespace kelvary
