#include "WebViewSettings.h"

#include "RenderingSetup.h"

namespace kelvary {

WebKitSettings* make_web_view_settings(WebViewAttributes const& attributes)
{
    auto* settings = webkit_settings_new();
    // The inspector is not part of this build: without developer extras the
    // context menu has no inspection entry and no shortcut opens it.
    webkit_settings_set_enable_developer_extras(settings, attributes.developer_tools);
    webkit_settings_set_enable_javascript(settings, attributes.javascript_enabled);
    webkit_settings_set_media_playback_requires_user_gesture(settings, !attributes.media_autoplay);
    webkit_settings_set_enable_tabs_to_links(settings, attributes.tab_moves_between_links);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, attributes.swipe_navigation);
    if (attributes.user_agent)
        webkit_settings_set_user_agent(settings, attributes.user_agent->c_str());
    apply_rendering_path(settings);
    return settings;
}

WebKitWebsitePolicies* make_website_policies(WebViewAttributes const& attributes)
{
    auto autoplay = attributes.media_autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND;
    return webkit_website_policies_new_with_policies("autoplay", autoplay, nullptr);
}

} // namespace kelvary
