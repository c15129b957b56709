#include "description/AppConfig.h"

namespace kelvary {

namespace {

WindowSettings make_main_window()
{
    WindowSettings window;
    window.label = "main";
    window.url = ExternalUrl {service_url};
    window.width = 1200.0;
    window.height = 800.0;
    window.minWidth = 900.0;
    window.minHeight = 600.0;
    window.title = "Kelvary";
    // Every other field keeps the default that WindowSettings declares: the main
    // window is a plain, resizable, decorated window showing the service.
    return window;
}

} // namespace

AppConfig make_app_config()
{
    AppConfig config;

    config.identity.productName = "Kelvary";
    config.identity.version = "0.1.1";
    config.identity.identifier = bundle_identifier;

    config.app.windows.push_back(make_main_window());
    config.app.security.csp = CspPolicy {std::string {content_security_policy}};

    // The page sources live next to this directory. Only the kind of location
    // matters while running: a directory means pages are served by the app
    // scheme, not by a development server.
    config.build.frontendDist = FrontendDirectory {"../frontend"};
    config.build.devUrl = service_url;

    config.bundle.icon = {
        "icons/32x32.png",
        "icons/128x128.png",
        "icons/128x128@2x.png",
        "icons/icon.icns",
        "icons/icon.ico",
    };

    return config;
}

} // namespace kelvary
