#include "ShellWebViewFixture.h"

#include "shell/gtk/DocumentMessages.h"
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
    if (m_posted_hook)
        g_signal_remove_emission_hook(
            g_signal_lookup("user-message-received", WEBKIT_TYPE_WEB_VIEW), m_posted_hook);
    m_posted_hook = 0;
    WebViewFixture::TearDown();
}

void ShellWebViewTest::record_channel_messages()
{
    // The page's channel object keeps its own reference to the channel, so
    // what it posts is recorded where the shell receives it: every document
    // message the web view gets, before the shell looks at it.
    m_posted.clear();
    if (m_posted_hook)
        return;
    auto const signal = g_signal_lookup("user-message-received", WEBKIT_TYPE_WEB_VIEW);
    m_posted_hook = g_signal_add_emission_hook(
        signal, 0,
        +[](GSignalInvocationHint*, guint count, GValue const* values, gpointer self) -> gboolean {
            auto& test = *static_cast<ShellWebViewTest*>(self);
            if (count < 2 || g_value_get_object(&values[0]) != test.web_view())
                return TRUE;
            auto* message = WEBKIT_USER_MESSAGE(g_value_get_object(&values[1]));
            auto* parameters = webkit_user_message_get_parameters(message);
            if (g_strcmp0(webkit_user_message_get_name(message), document_messages::posted) == 0 && parameters
                && g_variant_is_of_type(parameters, G_VARIANT_TYPE(document_messages::posted_parameters))) {
                char const* text = nullptr;
                g_variant_get_child(parameters, 0, "&s", &text);
                test.m_posted.push_back(text);
            }
            return TRUE;
        },
        this, nullptr);
}

} // namespace kelvary::testing
