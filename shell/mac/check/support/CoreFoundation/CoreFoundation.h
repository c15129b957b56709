// The part of Core Foundation's run loop API the macOS backend uses, declared
// from Apple's documentation of CFRunLoop, CFRunLoopSource and
// CFRunLoopObserver, so the type check sees the same signatures the Mac build
// compiles against. Debian has no Core Foundation headers.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Boolean is a single byte holding 0 or 1, which is what the equal callback must return.
typedef unsigned char Boolean;
typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef double CFTimeInterval;
typedef const void* CFTypeRef;
// The CF types are pointers to opaque structs that are never dereferenced, only passed back to the
// functions below.
typedef const struct __CFString* CFStringRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
typedef struct __CFRunLoopObserver* CFRunLoopObserverRef;
typedef CFStringRef CFRunLoopMode;

typedef CFOptionFlags CFRunLoopActivity;
// Bits 0, 1, 2, 5, 6 and 7 give 1, 2, 4, 32, 64 and 128; an observer created for
// BeforeWaiting|AfterWaiting passes 96 and is called with one of those bits as activity.
enum {
    kCFRunLoopEntry = (1UL << 0),
    kCFRunLoopBeforeTimers = (1UL << 1),
    kCFRunLoopBeforeSources = (1UL << 2),
    kCFRunLoopBeforeWaiting = (1UL << 5),
    kCFRunLoopAfterWaiting = (1UL << 6),
    kCFRunLoopExit = (1UL << 7),
    kCFRunLoopAllActivities = 0x0FFFFFFFU
};

// With version 0, perform runs on the run loop's thread after the source is signalled; info is
// handed unchanged to every callback.
typedef struct {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
    Boolean (*equal)(const void* info1, const void* info2);
    unsigned long (*hash)(const void* info);
    void (*schedule)(void* info, CFRunLoopRef rl, CFRunLoopMode mode);
    void (*cancel)(void* info, CFRunLoopRef rl, CFRunLoopMode mode);
    void (*perform)(void* info);
} CFRunLoopSourceContext;

typedef struct {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
} CFRunLoopObserverContext;

typedef void (*CFRunLoopObserverCallBack)(
    CFRunLoopObserverRef observer, CFRunLoopActivity activity, void* info);

// Adding a source or observer under this mode keeps it active in every mode marked common, not
// just the default one.
extern const CFRunLoopMode kCFRunLoopCommonModes;

CFRunLoopRef CFRunLoopGetMain(void);
CFRunLoopRef CFRunLoopGetCurrent(void);
void CFRunLoopWakeUp(CFRunLoopRef rl);
void CFRunLoopStop(CFRunLoopRef rl);
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
void CFRunLoopAddObserver(CFRunLoopRef rl, CFRunLoopObserverRef observer, CFRunLoopMode mode);
CFRunLoopSourceRef CFRunLoopSourceCreate(
    CFAllocatorRef allocator, CFIndex order, CFRunLoopSourceContext* context);
// Signalling only marks the source; a loop that is asleep does not run perform until
// CFRunLoopWakeUp is called on it.
void CFRunLoopSourceSignal(CFRunLoopSourceRef source);
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
// When repeats is 0, the observer fires once and is then invalidated.
CFRunLoopObserverRef CFRunLoopObserverCreate(CFAllocatorRef allocator, CFOptionFlags activities,
    Boolean repeats, CFIndex order, CFRunLoopObserverCallBack callout, CFRunLoopObserverContext* context);
// Invalidating stops further callouts but does not free the object; CFRelease still has to follow.
void CFRunLoopObserverInvalidate(CFRunLoopObserverRef observer);
void CFRelease(CFTypeRef cf);

#ifdef __cplusplus
}
#endif
