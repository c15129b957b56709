// What Debian's GNUstep 0.29 lacks of the AppKit and Foundation API the macOS
// backend uses, declared from Apple's documentation so that the type check sees
// the Mac's names and signatures. check-names proves each declaration and enum
// value here against Apple's API. The Mac build never sees this file.
#pragma once

// Apple's availability macro, mapped to clang's attribute so that the macOS
// pass enforces availability and check-names reads the versions:
// API_AVAILABLE(macos(12.0)) becomes availability(macos, introduced=12.0).
#define KELVARY_AVAILABILITY_macos(version) availability(macos, introduced = version)
#define API_AVAILABLE(platform) __attribute__((KELVARY_AVAILABILITY_##platform))

#import <AppKit/AppKit.h>

// Core Graphics' rectangle, which AppKit's NSRect is on the Mac.
typedef NSRect CGRect;

NS_ASSUME_NONNULL_BEGIN

typedef NS_OPTIONS(NSUInteger, NSEventModifierFlags) {
    NSEventModifierFlagCapsLock = 1 << 16,
    NSEventModifierFlagShift = 1 << 17,
    NSEventModifierFlagControl = 1 << 18,
    NSEventModifierFlagOption = 1 << 19,
    NSEventModifierFlagCommand = 1 << 20,
    NSEventModifierFlagNumericPad = 1 << 21,
    NSEventModifierFlagHelp = 1 << 22,
    NSEventModifierFlagFunction = 1 << 23,
    NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000UL,
};

typedef NSString* NSAboutPanelOptionKey;
extern NSAboutPanelOptionKey const NSAboutPanelOptionCredits;
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationName;
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationIcon;
extern NSAboutPanelOptionKey const NSAboutPanelOptionVersion;
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationVersion;

@interface NSApplication (KelvaryCompatibility)
@property (nullable, strong) NSMenu* helpMenu;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)activate API_AVAILABLE(macos(14.0));
@end

typedef NS_ENUM(NSInteger, NSWindowTitleVisibility) {
    NSWindowTitleVisible = 0,
    NSWindowTitleHidden = 1,
};

typedef NS_ENUM(NSInteger, NSWindowTabbingMode) {
    NSWindowTabbingModeAutomatic,
    NSWindowTabbingModePreferred,
    NSWindowTabbingModeDisallowed,
};

typedef NS_ENUM(NSUInteger, NSWindowSharingType) {
    NSWindowSharingNone = 0,
    NSWindowSharingReadOnly = 1,
};

@interface NSWindow (KelvaryCompatibility)
@property NSWindowTitleVisibility titleVisibility;
@property BOOL titlebarAppearsTransparent;
@property NSTitlebarSeparatorStyle titlebarSeparatorStyle API_AVAILABLE(macos(11.0));
@property NSWindowTabbingMode tabbingMode;
@property NSWindowSharingType sharingType;
@property (nullable, strong) NSAppearance* appearance;
- (void)toggleFullScreen:(nullable id)sender;
@end

// GNUstep types events and event masks as plain integers, so Apple's newer
// constant names can join them as plain enumerators.
enum : NSUInteger {
    NSEventTypeApplicationDefined = 15,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
};

enum : unsigned long long {
    NSEventMaskOtherMouseDown = 1ULL << 25,
    NSEventMaskOtherMouseUp = 1ULL << 26,
};

@interface NSEvent (KelvaryCompatibility)
+ (nullable id)addLocalMonitorForEventsMatchingMask:(NSEventMask)mask
                                            handler:(NSEvent* _Nullable (^)(NSEvent* event))block;
+ (void)removeMonitor:(id)eventMonitor;
@end

extern NSString* const NSPasteboardTypeFileURL;

// GNUstep has the drag destination methods as an informal protocol only.
@protocol NSDraggingDestination <NSObject>
@optional
- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)sender;
- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)sender;
- (void)draggingExited:(nullable id<NSDraggingInfo>)sender;
- (BOOL)prepareForDragOperation:(id<NSDraggingInfo>)sender;
- (BOOL)performDragOperation:(id<NSDraggingInfo>)sender;
@end

@interface NSView (KelvaryCompatibility) <NSDraggingDestination>
@end

typedef NSString* NSPasteboardReadingOptionKey;
extern NSPasteboardReadingOptionKey const NSPasteboardURLReadingFileURLsOnlyKey;

@interface NSPasteboard (KelvaryCompatibility)
- (nullable NSArray*)readObjectsForClasses:(NSArray<Class>*)classArray
                                   options:(nullable NSDictionary<NSPasteboardReadingOptionKey, id>*)options;
@end

extern NSString* const NSUserActivityTypeBrowsingWeb;

@protocol NSUserActivityRestoring <NSObject>
- (void)restoreUserActivityState:(NSUserActivity*)userActivity;
@end

@interface NSUserActivity (KelvaryCompatibility)
@property (readonly, copy) NSString* activityType;
@property (nullable, copy) NSURL* webpageURL;
@end

// GNUstep declares this initialiser on NSURLResponse; Apple on the subclass.
@interface NSHTTPURLResponse (KelvaryCompatibility)
- (nullable instancetype)initWithURL:(NSURL*)url
                          statusCode:(NSInteger)statusCode
                         HTTPVersion:(nullable NSString*)HTTPVersion
                        headerFields:(nullable NSDictionary<NSString*, NSString*>*)headerFields;
@end

NS_ASSUME_NONNULL_END
