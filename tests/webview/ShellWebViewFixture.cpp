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
    // The same step the shell takes between making a web view and its first
    // load, so what is tested here is what the application attaches.
    auto prepared = prepare_web_view_before_first_load(
        web_view(), attributes, WebViewServices {*m_description, *m_bridge, m_loop});
    ASSERT_FALSE(prepared.is_error()) << prepared.error().message();
    m_attachment = WebViewAttachment::of(web_view());
    ASSERT_NE(m_attachment, nullptr);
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
    js("(() => { window.posted = []; const channel = window.webkit.messageHandlers."
        + std::string(names::message_channel)
        + "; const post = channel.postMessage.bind(channel);"
          " channel.postMessage = (message) => { window.posted.push(message); return post(message); }; })()");
}

} // namespace kelvary::testing
