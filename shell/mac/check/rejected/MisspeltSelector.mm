// Rejected by: gnustep macos names
// A message AppKit does not have (the real one ends in "Apps:"): under ARC
// clang refuses a message no visible interface declares.
#import <AppKit/AppKit.h>

void bring_forward()
{
    [NSApp activateIgnoringOtherApp:YES];
}
