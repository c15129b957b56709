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
