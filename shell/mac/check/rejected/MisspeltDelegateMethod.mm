// Rejected by: names
// A delegate method with a typo compiles, but WebKit never calls it; only the
// name check against Apple's protocol finds it.
#import <WebKit/WebKit.h>

@interface KelvaryMisspeltNavigationDelegate : NSObject <WKNavigationDelegate>
@end

@implementation KelvaryMisspeltNavigationDelegate
- (void)webView:(WKWebView*)webView didFinishNavigaton:(WKNavigation*)navigation
{ }
@end
