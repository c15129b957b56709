#pragma once

// The compiled-in configuration record. Every setting the application has is a
// typed field here; nothing is read from files, the command line or the
// environment. The values are filled in by `make_app_config()`.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvary {

// The one https address of the service: the main window's first page, the
// development address and the target of the local start page.
inline constexpr char const* service_url = "https://chat.kelvary.com";
inline constexpr char const* bundle_identifier = "com.kelvary.chat";

struct LogicalPosition {
    double x {0};
    double y {0};
    bool operator==(LogicalPosition const&) const = default;
};

struct LogicalSize {
    double width {0};
    double height {0};
    bool operator==(LogicalSize const&) const = default;
};

struct Color {
    std::uint8_t red {0};
    std::uint8_t green {0};
    std::uint8_t blue {0};
    std::uint8_t alpha {255};
    bool operator==(Color const&) const = default;
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

// `preventOverflow`: either a flag or a margin kept free around the window.
using PreventOverflow = std::variant<bool, LogicalSize>;

// An address the web view starts at: an external http(s) address, an address on
// another scheme, or a path inside the application served by the app scheme.
struct ExternalUrl {
    std::string url;
    bool operator==(ExternalUrl const&) const = default;
};
struct AppPath {
    std::string path;
    bool operator==(AppPath const&) const = default;
};
using WebViewUrl = std::variant<ExternalUrl, AppPath>;

struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<Color> color;
};

struct WindowSettings {
    std::string label;
    bool create {true};
    WebViewUrl url {AppPath {"index.html"}};
    std::optional<std::string> userAgent;
    bool dragDropEnabled {true};
    bool center {false};
    std::optional<double> x;
    std::optional<double> y;
    double width {800.0};
    double height {600.0};
    std::optional<double> minWidth;
    std::optional<double> minHeight;
    std::optional<double> maxWidth;
    std::optional<double> maxHeight;
    std::optional<PreventOverflow> preventOverflow;
    bool resizable {true};
    bool maximizable {true};
    bool minimizable {true};
    bool closable {true};
    std::string title;
    bool fullscreen {false};
    bool focus {true};
    bool focusable {true};
    bool transparent {false};
    bool maximized {false};
    bool visible {true};
    bool decorations {true};
    bool alwaysOnBottom {false};
    bool alwaysOnTop {false};
    bool visibleOnAllWorkspaces {false};
    bool contentProtected {false};
    bool skipTaskbar {false};
    std::optional<std::string> windowClassname;
    std::optional<Theme> theme;
    TitleBarStyle titleBarStyle {TitleBarStyle::Visible};
    std::optional<LogicalPosition> trafficLightPosition;
    bool hiddenTitle {false};
    bool acceptFirstMouse {false};
    std::optional<std::string> tabbingIdentifier;
    std::optional<std::string> additionalBrowserArgs;
    bool shadow {true};
    std::optional<WindowEffects> windowEffects;
    bool incognito {false};
    std::optional<std::string> parent;
    std::optional<std::string> proxyUrl;
    bool zoomHotkeysEnabled {false};
    bool browserExtensionsEnabled {false};
    bool useHttpsScheme {false};
    std::optional<bool> devtools;
    std::optional<Color> backgroundColor;
    std::optional<BackgroundThrottling> backgroundThrottling;
    bool javascriptDisabled {false};
    bool allowLinkPreview {true};
    bool disableInputAccessoryView {false};
    std::optional<std::string> dataDirectory;
    std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
    ScrollBarStyle scrollBarStyle {ScrollBarStyle::Default};
};

struct IdentitySection {
    std::optional<std::string> productName;
    std::optional<std::string> version;
    std::string identifier;
    std::optional<std::string> mainBinaryName;
};

// A content security policy: one policy text, or directive name to sources.
using CspPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// Either one flag (set: modification off for every directive) or the list of
// directives whose modification is off.
using DisabledCspModification = std::variant<bool, std::vector<std::string>>;

struct AssetFileAccess {
    bool enabled {false};
    std::vector<std::string> scope;
};

struct PlainPattern { };
struct IsolatedPattern {
    std::string directory;
};
using PageIsolation = std::variant<PlainPattern, IsolatedPattern>;

struct SecuritySection {
    std::optional<CspPolicy> csp;
    std::optional<CspPolicy> devCsp;
    bool freezePrototype {false};
    DisabledCspModification dangerousDisableAssetCspModification {false};
    AssetFileAccess assetProtocol;
    PageIsolation pattern {PlainPattern {}};
    std::vector<std::string> capabilities;
    std::optional<std::vector<std::pair<std::string, std::string>>> headers;
};

struct TrayIconSettings {
    std::string iconPath;
};

struct AppSection {
    std::vector<WindowSettings> windows;
    SecuritySection security;
    bool withGlobalApi {false};
    bool macOSPrivateApi {false};
    std::optional<TrayIconSettings> trayIcon;
};

struct FrontendUrl {
    std::string url;
};
struct FrontendDirectory {
    std::string path;
};
struct FrontendFiles {
    std::vector<std::string> files;
};
using FrontendLocation = std::variant<FrontendUrl, FrontendDirectory, FrontendFiles>;

struct BuildSection {
    std::optional<FrontendLocation> frontendDist;
    std::optional<std::string> devUrl;
};

struct BundleSection {
    std::vector<std::string> icon;
    std::optional<std::string> copyright;
    std::optional<std::string> publisher;
    std::optional<std::string> category;
    std::optional<std::string> shortDescription;
    std::optional<std::string> longDescription;
    std::optional<std::string> homepage;
    std::optional<std::string> license;
};

struct AppConfig {
    IdentitySection identity;
    AppSection app;
    BuildSection build;
    BundleSection bundle;
    std::map<std::string, nlohmann::json> plugins;
};

// The policy sent with every HTML page of the app scheme: 302 characters.
inline constexpr char const* content_security_policy
    = "default-src 'self' https: wss: data: blob:; script-src 'self' 'unsafe-inline' 'unsafe-eval' https:; "
      "style-src 'self' 'unsafe-inline' https:; img-src 'self' data: blob: https: http:; connect-src 'self' "
      "https: wss: ws:; font-src 'self' data: https:; media-src 'self' https: blob:; frame-src 'self' https:";

[[nodiscard]] AppConfig make_app_config();

} // namespace kelvary
