// The part of Apple's WebKit API the macOS backend uses, declared from Apple's
// public documentation (developer.apple.com/documentation/webkit) for the type
// check on Debian, which has no WebKit for Cocoa. Every name, enum value and
// macOS version here is checked against Apple's own by check-names; members
// newer than the deployment target carry their API_AVAILABLE like Apple's.
#pragma once

#import <AppKit/AppKit.h>

// Every pointer declared before NS_ASSUME_NONNULL_END counts as nonnull unless it is marked
// nullable or null_unspecified, so the type check reports passing nil where WebKit expects an
// object.
NS_ASSUME_NONNULL_BEGIN

@class WKWebView;
// These forward declarations let the protocols and properties below name the classes before their
// interfaces appear; WKDownload, for one, is used by the navigation delegate before it is
// declared.
@class WKFrameInfo;
@class WKNavigation;
@class WKDownload;

// The five named kinds take the values 0 through 4 in order, and WKNavigationTypeOther is -1, so
// code switching on navigationType must not assume the value is non-negative.
typedef NS_ENUM(NSInteger, WKNavigationType) {
    WKNavigationTypeLinkActivated,
    WKNavigationTypeFormSubmitted,
    WKNavigationTypeBackForward,
    WKNavigationTypeReload,
    WKNavigationTypeFormResubmitted,
    WKNavigationTypeOther = -1,
};

// Cancel is 0 and Allow is 1; Download, value 2, exists only from macOS 11.3, so a build for an
// older target must guard its use with an availability check.
typedef NS_ENUM(NSInteger, WKNavigationActionPolicy) {
    WKNavigationActionPolicyCancel,
    WKNavigationActionPolicyAllow,
    WKNavigationActionPolicyDownload API_AVAILABLE(macos(11.3)),
};

// Has the same values as the action policy, Cancel 0, Allow 1 and Download 2 from macOS 11.3, and
// is what the handler of decidePolicyForNavigationResponse takes.
typedef NS_ENUM(NSInteger, WKNavigationResponsePolicy) {
    WKNavigationResponsePolicyCancel,
    WKNavigationResponsePolicyAllow,
    WKNavigationResponsePolicyDownload API_AVAILABLE(macos(11.3)),
};

// AtDocumentStart (0) runs the script before the page's own content, and AtDocumentEnd (1) runs it
// once the document has finished loading.
typedef NS_ENUM(NSInteger, WKUserScriptInjectionTime) {
    WKUserScriptInjectionTimeAtDocumentStart,
    WKUserScriptInjectionTimeAtDocumentEnd,
};

// These are bit flags: Audio is 1 and Video is 2, so both together are 3. All sets every bit of
// NSUInteger, and None (0) lets any media play without a user gesture.
typedef NS_OPTIONS(NSUInteger, WKAudiovisualMediaTypes) {
    WKAudiovisualMediaTypeNone = 0,
    WKAudiovisualMediaTypeAudio = 1 << 0,
    WKAudiovisualMediaTypeVideo = 1 << 1,
    WKAudiovisualMediaTypeAll = NSUIntegerMax,
};

// The values 0 to 2 are what the decisionHandler of the media capture request takes; the whole
// type exists only from macOS 12.0, like the delegate method that uses it.
typedef NS_ENUM(NSInteger, WKPermissionDecision) {
    WKPermissionDecisionPrompt,
    WKPermissionDecisionGrant,
    WKPermissionDecisionDeny,
} API_AVAILABLE(macos(12.0));

// The devices a capture request asks for: 0 is the camera, 1 the microphone and 2 both.
typedef NS_ENUM(NSInteger, WKMediaCaptureType) {
    WKMediaCaptureTypeCamera,
    WKMediaCaptureTypeMicrophone,
    WKMediaCaptureTypeCameraAndMicrophone,
} API_AVAILABLE(macos(12.0));

// The protocol, host and port together identify where a media capture request comes from.
@interface WKSecurityOrigin : NSObject
@property (nonatomic, readonly, copy) NSString* protocol;
@property (nonatomic, readonly, copy) NSString* host;
@property (nonatomic, readonly) NSInteger port;
@end

@interface WKFrameInfo : NSObject <NSCopying>
@property (nonatomic, readonly, getter=isMainFrame) BOOL mainFrame;
// The request that loaded this frame, from which its URL can be read.
@property (nonatomic, readonly, copy) NSURLRequest* request;
@property (nonatomic, readonly) WKSecurityOrigin* securityOrigin;
@end

@interface WKNavigation : NSObject
@end

@interface WKWindowFeatures : NSObject
@end

@interface WKNavigationAction : NSObject
@property (nonatomic, readonly, copy) WKFrameInfo* sourceFrame;
// This is nil when the navigation would open a new window, which is the case the UI delegate's
// createWebViewWithConfiguration receives.
@property (nullable, nonatomic, readonly, copy) WKFrameInfo* targetFrame;
@property (nonatomic, readonly) WKNavigationType navigationType;
@property (nonatomic, readonly, copy) NSURLRequest* request;
// Reports whether the page marked this navigation as a download; it exists only from macOS 11.3.
@property (nonatomic, readonly) BOOL shouldPerformDownload API_AVAILABLE(macos(11.3));
@end

@interface WKNavigationResponse : NSObject
@property (nonatomic, readonly, getter=isForMainFrame) BOOL forMainFrame;
@property (nonatomic, readonly, copy) NSURLResponse* response;
// When this is NO the view cannot display the response's MIME type, which is the usual reason for
// answering with Cancel or Download.
@property (nonatomic, readonly) BOOL canShowMIMEType;
@end

@interface WKOpenPanelParameters : NSObject
@property (nonatomic, readonly) BOOL allowsDirectories API_AVAILABLE(macos(10.13.4));
@property (nonatomic, readonly) BOOL allowsMultipleSelection;
@end

@interface WKPreferences : NSObject <NSSecureCoding>
@property (nonatomic) BOOL tabFocusesLinks API_AVAILABLE(macos(10.12.4));
@end

@interface WKUserScript : NSObject <NSCopying>
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly;
@end

@interface WKScriptMessage : NSObject
@property (nonatomic, readonly, copy) id body;
// This is weak and nullable, so it can be nil once the view that sent the message is gone.
@property (nullable, nonatomic, readonly, weak) WKWebView* webView;
@property (nonatomic, readonly, copy) WKFrameInfo* frameInfo;
@property (nonatomic, readonly, copy) NSString* name;
@end

@class WKUserContentController;

// A handler added under a name receives each window.webkit.messageHandlers.<name>.postMessage call
// from the page.
@protocol WKScriptMessageHandler <NSObject>
@required
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message;
@end

@interface WKUserContentController : NSObject <NSSecureCoding>
- (void)addUserScript:(WKUserScript*)userScript;
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler name:(NSString*)name;
- (void)removeScriptMessageHandlerForName:(NSString*)name;
@end

@interface WKWebsiteDataStore : NSObject <NSSecureCoding>
+ (WKWebsiteDataStore*)defaultDataStore;
@end

@protocol WKURLSchemeTask <NSObject>
@property (nonatomic, readonly, copy) NSURLRequest* request;
- (void)didReceiveResponse:(NSURLResponse*)response;
- (void)didReceiveData:(NSData*)data;
- (void)didFinish;
- (void)didFailWithError:(NSError*)error;
@end

@protocol WKURLSchemeHandler <NSObject>
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
@end

@interface WKWebViewConfiguration : NSObject <NSSecureCoding, NSCopying>
@property (nonatomic, strong) WKWebsiteDataStore* websiteDataStore;
@property (nonatomic, strong) WKUserContentController* userContentController;
@property (nonatomic, strong) WKPreferences* preferences;
// Holds the WKAudiovisualMediaTypes flags above; None lets pages autoplay audio and video.
@property (nonatomic) WKAudiovisualMediaTypes mediaTypesRequiringUserActionForPlayback;
- (void)setURLSchemeHandler:(nullable id<WKURLSchemeHandler>)urlSchemeHandler
               forURLScheme:(NSString*)urlScheme;
@end

@protocol WKNavigationDelegate <NSObject>
@optional
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler;
- (void)webView:(WKWebView*)webView didCommitNavigation:(null_unspecified WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView didFinishNavigation:(null_unspecified WKNavigation*)navigation;
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView;
- (void)webView:(WKWebView*)webView
     navigationAction:(WKNavigationAction*)navigationAction
    didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3));
- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)navigationResponse
     didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3));
@end

@protocol WKUIDelegate <NSObject>
@optional
- (nullable WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures;
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* _Nullable URLs))completionHandler;
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    API_AVAILABLE(macos(12.0));
@end

API_AVAILABLE(macos(11.3))
@interface WKDownload : NSObject <NSProgressReporting>
- (void)cancel:(void (^_Nullable)(NSData* _Nullable resumeData))completionHandler;
@end

@interface WKWebView : NSView
@property (nonatomic, readonly, copy) WKWebViewConfiguration* configuration;
// Both delegates are weak, so the view does not keep them alive, and the owner must hold a strong
// reference for as long as the view may call them.
@property (nullable, nonatomic, weak) id<WKNavigationDelegate> navigationDelegate;
@property (nullable, nonatomic, weak) id<WKUIDelegate> UIDelegate;
// This is nil until a load has begun.
@property (nullable, nonatomic, readonly, copy) NSURL* URL;
@property (nonatomic) BOOL allowsBackForwardNavigationGestures;
@property (nonatomic) BOOL allowsLinkPreview;
// Only from macOS 13.3; before that, no such property exists to make the view inspectable.
@property (nonatomic, getter=isInspectable) BOOL inspectable API_AVAILABLE(macos(13.3));
- (instancetype)initWithFrame:(CGRect)frame
                configuration:(WKWebViewConfiguration*)configuration NS_DESIGNATED_INITIALIZER;
- (nullable WKNavigation*)loadRequest:(NSURLRequest*)request;
- (void)evaluateJavaScript:(NSString*)javaScriptString
         completionHandler:
             (void (^_Nullable)(_Nullable id result, NSError* _Nullable error))completionHandler;
- (nullable WKNavigation*)goBack;
- (nullable WKNavigation*)goForward;
@end

NS_ASSUME_NONNULL_END
