#include "ShellWebViewFixture.h"

#include "tests/bridge/TestSupport.h"

namespace kelvary::testing {

namespace {

// The assets outlive every description made from them.
AssetTable local_assets()
{
    static auto* const assets = [] {
        auto* made = new testing_support::TestAssets;
        made->add_page("/index.html", page_recording_globals("local page"));
        return made;
    }();
    return assets->table();
}

} // namespace

ShellWebViewTest::ShellWebViewTest()
    : m_loop(g_main_context_default())
{ }

ShellWebViewTest::~ShellWebViewTest() = default;

void ShellWebViewTest::SetUp()
{
    WebViewFixture::SetUp();
    if (HasFatalFailure())
        return;
    auto description = build_app_description(local_assets());
    ASSERT_FALSE(description.is_error()) << description.error().message();
    m_description = std::make_unique<AppDescription>(description.release_value());
    m_bridge = std::make_unique<Bridge>(*m_description->authority);

    WebViewAttributes attributes;
    attributes.label = "main";
    attributes.url = service_url();
    auto attached = WebViewAttachment::attach(web_view(), attributes, *m_description, *m_bridge, m_loop);
    ASSERT_FALSE(attached.is_error()) << attached.error().message();
    m_attachment = attached.value();
}

void ShellWebViewTest::TearDown()
{
    // The web view, and the attachment with it, goes before the bridge and
    // the description it refers to.
    m_attachment = nullptr;
    WebViewFixture::TearDown();
}

void ShellWebViewTest::record_channel_messages()
{
    // The page's channel object keeps its own reference to the channel, so
    // what it posts is recorded where the shell receives it.
    m_posted.clear();
    auto* manager = webkit_web_view_get_user_content_manager(web_view());
    g_signal_connect(manager, ("script-message-received::" + std::string(names::message_channel)).c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, gpointer self) {
            char* text = jsc_value_to_string(value);
            static_cast<ShellWebViewTest*>(self)->m_posted.push_back(text ? text : "");
            g_free(text);
        }),
        this);
}

} // namespace kelvary::testing
