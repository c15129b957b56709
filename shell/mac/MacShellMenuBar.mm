#include "MacShellMenuBar.h"

#include <cstring>

#include "CallbackGuard.h"
#include "description/ToolkitNames.h"

// The Edit menu's Undo and Redo: AppKit's text views and WKWebView answer
// these through the responder chain, but Apple's public headers name them on
// no class.
@interface NSResponder (KelvaryUndoActions)
- (void)undo:(id)sender;
- (void)redo:(id)sender;
@end

// The About item is its own action's target and carries the panel's contents.
@interface KelvaryAboutMenuItem : NSMenuItem
- (instancetype)initWithTitle:(NSString*)title options:(NSDictionary<NSAboutPanelOptionKey, id>*)options;
- (void)showAboutPanel:(id)sender;
@end

@implementation KelvaryAboutMenuItem {
    NSDictionary<NSAboutPanelOptionKey, id>* _options;
}

- (instancetype)initWithTitle:(NSString*)title options:(NSDictionary<NSAboutPanelOptionKey, id>*)options
{
    self = [super initWithTitle:title action:@selector(showAboutPanel:) keyEquivalent:@""];
    if (self) {
        _options = options;
        self.target = self;
    }
    return self;
}

- (void)showAboutPanel:(id)sender
{
    // Whatever the options leave out, AppKit takes from the bundle's own
    // information, as for any application.
    if (_options)
        [NSApp orderFrontStandardAboutPanelWithOptions:_options];
    else
        [NSApp orderFrontStandardAboutPanel:sender];
}

@end

namespace kelvary {

namespace {

NSString* text(char const* value)
{
    return [NSString stringWithUTF8String:value] ?: @"";
}

NSString* text(std::string const& value)
{
    return text(value.c_str());
}

SEL selector_for(PredefinedAction action)
{
    switch (action) {
    case PredefinedAction::Hide:
        return @selector(hide:);
    case PredefinedAction::HideOthers:
        return @selector(hideOtherApplications:);
    case PredefinedAction::Quit:
        return @selector(terminate:);
    case PredefinedAction::CloseWindow:
        return @selector(performClose:);
    case PredefinedAction::Undo:
        return @selector(undo:);
    case PredefinedAction::Redo:
        return @selector(redo:);
    case PredefinedAction::Cut:
        return @selector(cut:);
    case PredefinedAction::Copy:
        return @selector(copy:);
    case PredefinedAction::Paste:
        return @selector(paste:);
    case PredefinedAction::SelectAll:
        return @selector(selectAll:);
    case PredefinedAction::ToggleFullScreen:
        return @selector(toggleFullScreen:);
    case PredefinedAction::Minimize:
        return @selector(performMiniaturize:);
    case PredefinedAction::Zoom:
        return @selector(performZoom:);
    case PredefinedAction::None:
        break;
    }
    return nullptr;
}

NSEventModifierFlags modifier_mask(KeyShortcut const& shortcut)
{
    NSEventModifierFlags mask = 0;
    if (shortcut.has(Modifier::Command))
        mask |= NSEventModifierFlagCommand;
    if (shortcut.has(Modifier::Option))
        mask |= NSEventModifierFlagOption;
    if (shortcut.has(Modifier::Control))
        mask |= NSEventModifierFlagControl;
    if (shortcut.has(Modifier::Shift))
        mask |= NSEventModifierFlagShift;
    return mask;
}

NSImage* image_of(RgbaImage const& icon)
{
    NSBitmapImageRep* bitmap = [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                                                       pixelsWide:icon.width
                                                                       pixelsHigh:icon.height
                                                                    bitsPerSample:8
                                                                  samplesPerPixel:4
                                                                         hasAlpha:YES
                                                                         isPlanar:NO
                                                                   colorSpaceName:NSDeviceRGBColorSpace
                                                                      bytesPerRow:icon.width * 4
                                                                     bitsPerPixel:32];
    if (!bitmap || icon.pixels.size() < std::size_t(icon.width) * icon.height * 4)
        return nil;
    std::memcpy(bitmap.bitmapData, icon.pixels.data(), std::size_t(icon.width) * icon.height * 4);
    NSImage* image = [[NSImage alloc] initWithSize:NSMakeSize(icon.width, icon.height)];
    [image addRepresentation:bitmap];
    return image;
}

// One entry per present value; authors, comments, licence and website are not
// shown by the standard panel.
NSDictionary<NSAboutPanelOptionKey, id>* about_options(AboutMetadata const& about)
{
    if (about.is_empty())
        return nil;
    NSMutableDictionary<NSAboutPanelOptionKey, id>* options = [NSMutableDictionary new];
    if (about.name)
        options[NSAboutPanelOptionApplicationName] = text(*about.name);
    if (about.version)
        options[NSAboutPanelOptionApplicationVersion] = text(*about.version);
    if (about.short_version)
        options[NSAboutPanelOptionVersion] = text(*about.short_version);
    if (about.copyright)
        options[@"Copyright"] = text(*about.copyright);
    if (about.icon) {
        if (NSImage* image = image_of(*about.icon))
            options[NSAboutPanelOptionApplicationIcon] = image;
    }
    if (about.credits)
        options[NSAboutPanelOptionCredits] = [[NSAttributedString alloc] initWithString:text(*about.credits)];
    return options;
}

NSMenuItem* make_item(MenuItem const& item)
{
    switch (item.kind) {
    case MenuItemKind::Separator:
        // GNUstep types the separator as id<NSMenuItem>; on the Mac it is an NSMenuItem.
        return (NSMenuItem*)[NSMenuItem separatorItem];
    case MenuItemKind::About:
        return [[KelvaryAboutMenuItem alloc] initWithTitle:text(item.text)
                                                   options:item.about ? about_options(*item.about) : nil];
    case MenuItemKind::Services: {
        NSMenuItem* made = [[NSMenuItem alloc] initWithTitle:text(item.text)
                                                      action:nullptr
                                               keyEquivalent:@""];
        NSMenu* services = [[NSMenu alloc] initWithTitle:text(item.text)];
        NSApp.servicesMenu = services;
        made.submenu = services;
        return made;
    }
    case MenuItemKind::Predefined:
        break;
    }
    char const key[2] = {item.shortcut ? item.shortcut->key : '\0', '\0'};
    // No target: the action goes to the first responder that handles it.
    NSMenuItem* made = [[NSMenuItem alloc] initWithTitle:text(item.text)
                                                  action:selector_for(item.action)
                                           keyEquivalent:text(key)];
    if (item.shortcut)
        made.keyEquivalentModifierMask = modifier_mask(*item.shortcut);
    made.enabled = item.enabled;
    return made;
}

} // namespace

ErrorOr<void> MacShellMenuBar::install(MenuModel const& model)
{
    NSMenu* menu = [[NSMenu alloc] initWithTitle:@""];
    // Items stay as enabled as the model says, whatever the responder chain
    // can perform at the moment.
    menu.autoenablesItems = NO;
    NSMenu* windows_menu = nil;
    NSMenu* help_menu = nil;
    for (auto const& submenu : model.submenus) {
        NSMenu* rendered = [[NSMenu alloc] initWithTitle:text(submenu.text)];
        rendered.autoenablesItems = NO;
        for (auto const& item : submenu.items) {
            NSMenuItem* made = make_item(item);
            if (!made)
                return Error("the menu item \"" + item.text + "\" could not be created");
            [rendered addItem:made];
        }
        NSMenuItem* holder = [[NSMenuItem alloc] initWithTitle:text(submenu.text)
                                                        action:nullptr
                                                 keyEquivalent:@""];
        holder.submenu = rendered;
        holder.enabled = submenu.enabled;
        [menu addItem:holder];
        if (submenu.id == names::windows_menu_id)
            windows_menu = rendered;
        if (submenu.id == names::help_menu_id)
            help_menu = rendered;
    }
    NSApp.mainMenu = menu;
    if (windows_menu)
        NSApp.windowsMenu = windows_menu;
    if (help_menu)
        NSApp.helpMenu = help_menu;
    m_menu = menu;
    return {};
}

} // namespace kelvary
