#include "MacShellWindow.h"

#include <atomic>

#include "CallbackGuard.h"

using kelvary::guard_callback;
using kelvary::MacShellWindow;

@interface KelvaryWindowDelegate : NSObject <NSWindowDelegate>
- (instancetype)initWithWindow:(MacShellWindow*)window;
@end

@implementation KelvaryWindowDelegate {
    MacShellWindow* _window;
}

- (instancetype)initWithWindow:(MacShellWindow*)window
{
    self = [super init];
    if (self)
        _window = window;
    return self;
}

// The close button and Close Window both ask here. Nothing may hold a close
// back, so the answer is always no and the shell closes the window itself
// right after the close request has been raised.
- (BOOL)windowShouldClose:(NSWindow*)sender
{
    guard_callback([&] { _window->should_close(); });
    return NO;
}

- (void)windowWillClose:(NSNotification*)notification
{
    guard_callback([&] { _window->will_close(); });
}

@end

namespace kelvary {

namespace {

NSWindowStyleMask style_mask(WindowAttributes const& attributes)
{
    if (!attributes.decorations)
        return NSWindowStyleMaskBorderless;
    NSWindowStyleMask mask = NSWindowStyleMaskTitled | NSWindowStyleMaskFullSizeContentView;
    if (attributes.closable)
        mask |= NSWindowStyleMaskClosable;
    if (attributes.minimizable)
        mask |= NSWindowStyleMaskMiniaturizable;
    if (attributes.resizable)
        mask |= NSWindowStyleMaskResizable;
    return mask;
}

// AppKit's screen coordinates grow upwards from the bottom of the main screen;
// the configuration's grow downwards from its top.
NSPoint top_left_on_screen(LogicalPosition const& position)
{
    NSRect screen = NSScreen.mainScreen ? NSScreen.mainScreen.frame : NSZeroRect;
    return NSMakePoint(position.x, NSMaxY(screen) - position.y);
}

void apply_appearance(NSWindow* native, WindowAttributes const& attributes)
{
    // Without a theme the window follows the system's appearance.
    if (!attributes.theme)
        return;
    native.appearance = [NSAppearance
        appearanceNamed:*attributes.theme == Theme::Dark ? NSAppearanceNameDarkAqua : NSAppearanceNameAqua];
}

} // namespace

ErrorOr<std::unique_ptr<MacShellWindow>> MacShellWindow::create(WindowAttributes const& attributes)
{
    static std::atomic<WindowId> next_id {1};
    NSRect content = NSMakeRect(0, 0, attributes.content_size.width, attributes.content_size.height);
    NSWindow* native = [[NSWindow alloc] initWithContentRect:content
                                                   styleMask:style_mask(attributes)
                                                     backing:NSBackingStoreBuffered
                                                       defer:NO];
    if (!native)
        return Error("the window \"" + attributes.label + "\" could not be created");

    native.title = [NSString stringWithUTF8String:attributes.title.c_str()];
    // The shell owns the native; AppKit must not release it behind its back.
    native.releasedWhenClosed = NO;
    native.acceptsMouseMovedEvents = YES;
    native.titleVisibility = NSWindowTitleVisible;
    native.titlebarAppearsTransparent = NO;
    native.titlebarSeparatorStyle = NSTitlebarSeparatorStyleNone;
    // One native per label: AppKit's automatic tabs would make a second.
    native.tabbingMode = NSWindowTabbingModeDisallowed;
    native.hasShadow = attributes.shadow;
    if (attributes.always_on_top)
        native.level = NSFloatingWindowLevel;
    if (attributes.content_protected)
        native.sharingType = NSWindowSharingNone;
    if (attributes.visible_on_all_workspaces)
        native.collectionBehavior = NSWindowCollectionBehaviorCanJoinAllSpaces;
    [native standardWindowButton:NSWindowZoomButton].enabled = attributes.maximizable;
    apply_appearance(native, attributes);

    if (attributes.min_width || attributes.min_height)
        native.contentMinSize
            = NSMakeSize(attributes.min_width.value_or(0), attributes.min_height.value_or(0));
    if (attributes.max_width || attributes.max_height)
        native.contentMaxSize = NSMakeSize(
            attributes.max_width.value_or(CGFLOAT_MAX), attributes.max_height.value_or(CGFLOAT_MAX));
    if (attributes.position)
        [native setFrameTopLeftPoint:top_left_on_screen(*attributes.position)];
    else
        [native center];

    std::unique_ptr<MacShellWindow> made {new MacShellWindow(native, next_id++)};
    if (attributes.visible) {
        if (attributes.focus)
            made->present();
        else
            [native orderFront:nullptr];
    }
    if (attributes.maximized)
        [native zoom:nullptr];
    if (attributes.fullscreen)
        [native toggleFullScreen:nullptr];
    return made;
}

MacShellWindow::MacShellWindow(NSWindow* window, WindowId id)
    : m_window(window)
    , m_id(id)
{
    m_delegate = [[KelvaryWindowDelegate alloc] initWithWindow:this];
    m_window.delegate = m_delegate;
}

MacShellWindow::~MacShellWindow()
{
    m_window.delegate = nullptr;
    if (!m_closed)
        [m_window close];
}

bool MacShellWindow::is_visible() const
{
    return [m_window isVisible];
}

void MacShellWindow::present()
{
    [m_window makeKeyAndOrderFront:nullptr];
}

void MacShellWindow::should_close()
{
    if (on_close_request)
        on_close_request();
    [m_window close];
}

void MacShellWindow::will_close()
{
    // A second report for a window already gone changes nothing.
    if (m_closed)
        return;
    m_closed = true;
    m_window.delegate = nullptr;
    // The hook may drop this object, so nothing here touches it afterwards.
    if (on_destroyed)
        on_destroyed();
}

} // namespace kelvary
