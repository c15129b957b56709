// Rejected by: macos names
// A macOS 12 answer used outside @available: a Mac running 11 would crash on
// it, so the macOS 11.0 pass must refuse it (check-names reports it too).
#import <WebKit/WebKit.h>

long grant_everything()
{
    return static_cast<long>(WKPermissionDecisionGrant);
}
