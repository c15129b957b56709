#pragma once

#import <Foundation/Foundation.h>

namespace kelvary {

// Tests of the values WebKit hands over from pages. isKindOfClass: belongs to
// the NSObject protocol, which the Apple name index does not list, so these
// tests live here, once, where both type checks still see them.

inline bool is_string(id value)
{
    return [value isKindOfClass:[NSString class]];
}

// A script's result is true only as a boolean true.
inline bool is_true(id value)
{
    return [value isKindOfClass:[NSNumber class]] && [static_cast<NSNumber*>(value) boolValue];
}

} // namespace kelvary
