// The web process half of the message channel. WebKitGTK tells the shell
// nothing about which document posted a script message, so each document gets
// its own sender function here, made when its window object is set up, which
// knows the document's address and whether it is the top-level one. The page's
// channel object takes that function before any page script runs. An answer
// runs only in the document that asked, and only while it is still its
// frame's document; otherwise it is dropped.

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <webkit/webkit-web-process-extension.h>

#include "bridge/SchemeTransport.h"
#include "description/ToolkitNames.h"
#include "shell/gtk/CallbackGuard.h"
#include "shell/gtk/DocumentMessages.h"

namespace {

using namespace kelvary;

// The document a sender function or an answer belongs to. A frame's documents
// are told apart by a number that grows with each new window object.
struct Document {
    guint64 page_id {0};
    guint64 frame_id {0};
    guint64 number {0};
    std::string address;
    bool top_level {false};
    // The frame, for as long as it lives.
    std::shared_ptr<GWeakRef> frame;
};

std::shared_ptr<GWeakRef> weak_frame(WebKitFrame* frame)
{
    auto* reference = new GWeakRef;
    g_weak_ref_init(reference, frame);
    return std::shared_ptr<GWeakRef>(reference, [](GWeakRef* held) {
        g_weak_ref_clear(held);
        delete held;
    });
}

WebKitWebProcessExtension* extension_of_process = nullptr;

// The number of each frame's current document. Everything here runs on the web
// process's main thread.
std::map<guint64, guint64>& current_documents()
{
    static std::map<guint64, guint64> documents;
    return documents;
}

bool is_current(Document const& document)
{
    auto found = current_documents().find(document.frame_id);
    return found != current_documents().end() && found->second == document.number;
}

void answer_document(WebKitWebPage* page, GAsyncResult* result, Document const& document)
{
    GError* error = nullptr;
    auto* reply = webkit_web_page_send_message_to_view_finish(page, result, &error);
    if (!reply) {
        g_clear_error(&error);
        return;
    }
    auto* parameters = webkit_user_message_get_parameters(reply);
    // The answer runs in the frame that asked, if it still lives and still
    // shows the document that asked.
    auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(document.frame.get()));
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(document_messages::answer_parameters))
        && frame && is_current(document)) {
        auto* context = webkit_frame_get_js_context(frame);
        if (auto* outcome = jsc_context_evaluate(context, g_variant_get_string(parameters, nullptr), -1))
            g_object_unref(outcome);
        g_object_unref(context);
    }
    if (frame)
        g_object_unref(frame);
    g_object_unref(reply);
}

void run_answer(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Document> document {static_cast<Document*>(data)};
    guard_callback([&] { answer_document(WEBKIT_WEB_PAGE(source), result, *document); });
}

void send_to_shell(char const* text, Document const& document)
{
    // A text no call can need is not worth carrying to the shell.
    if (!text || std::strlen(text) > largest_call_body || !extension_of_process)
        return;
    auto* page = webkit_web_process_extension_get_page(extension_of_process, document.page_id);
    if (!page)
        return;
    auto* message = webkit_user_message_new(document_messages::posted,
        g_variant_new(document_messages::posted_parameters, text, document.address.c_str(),
            static_cast<gboolean>(document.top_level)));
    webkit_web_page_send_message_to_view(page, message, nullptr, &run_answer, new Document(document));
}

void post(char const* text, gpointer data)
{
    guard_callback([&] { send_to_shell(text, *static_cast<Document const*>(data)); });
}

void give_sender(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame)
{
    auto const frame_id = webkit_frame_get_id(frame);
    auto* uri = webkit_frame_get_uri(frame);
    auto* document = new Document {webkit_web_page_get_id(page), frame_id, ++current_documents()[frame_id],
        uri ? uri : "", webkit_frame_is_main_frame(frame) != FALSE, weak_frame(frame)};
    auto* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* sender = jsc_value_new_function(
        context, nullptr, G_CALLBACK(&post), document,
        [](gpointer data) { delete static_cast<Document*>(data); }, G_TYPE_NONE, 1, G_TYPE_STRING);
    auto* global = jsc_context_get_global_object(context);
    std::string const name {names::document_sender};
    jsc_value_object_define_property_data(global, name.c_str(), JSC_VALUE_PROPERTY_CONFIGURABLE, sender);
    g_object_unref(global);
    g_object_unref(sender);
    g_object_unref(context);
}

void window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer)
{
    guard_callback([&] { give_sender(world, page, frame); });
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension)
{
    extension_of_process = extension;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
        G_CALLBACK(&window_object_cleared), nullptr);
}
