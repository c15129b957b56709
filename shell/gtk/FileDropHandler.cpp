#include "FileDropHandler.h"

#include "CallbackGuard.h"

namespace kelvary {

// One drag over the web view, from enter to drop or leave: the toolkit's
// drop and the read of its file list, around the portable sequence of events.
struct FileDropHandler::Drag {
    GObjectPtr<GdkDrop> drop;
    GObjectPtr<GCancellable> reading;
    DragSequence sequence;

    Drag(GdkDrop* drop, DragSequence::Sink raise)
        : drop(GObjectPtr<GdkDrop>::retain(drop))
        , sequence(std::move(raise))
    { }

    ~Drag()
    {
        // A drop still waiting for its file list is answered now: the drag
        // has been replaced or its handler is going.
        if (sequence.drop_waiting())
            gdk_drop_finish(drop.get(), GDK_ACTION_COPY);
        if (reading)
            g_cancellable_cancel(reading.get());
    }
};

namespace {

struct ReadContext {
    std::weak_ptr<FileDropHandler*> handler;
    std::weak_ptr<void> drag;
};

std::vector<std::string> paths_of(GValue const* value)
{
    std::vector<std::string> paths;
    if (!value || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST))
        return paths;
    auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
    if (!list)
        return paths;
    GSList* files = gdk_file_list_get_files(list);
    for (auto* item = files; item; item = item->next) {
        if (char* path = g_file_get_path(G_FILE(item->data))) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    g_slist_free(files);
    return paths;
}

} // namespace

FileDropHandler::FileDropHandler(WebKitWebView* view, MainLoop& loop, Sink raise)
    : m_loop(loop)
    , m_raise(std::move(raise))
    , m_self(std::make_shared<FileDropHandler*>(this))
{
    auto* target = gtk_drop_target_async_new(nullptr, GDK_ACTION_COPY);
    // The widget takes the controller's floating reference; this one keeps it
    // while this handler lives, whatever happens to the widget.
    m_target = GObjectPtr<GtkEventController>::retain(GTK_EVENT_CONTROLLER(target));
    // Ahead of the web view's own drop target, which never sees the drag.
    gtk_event_controller_set_propagation_phase(m_target.get(), GTK_PHASE_CAPTURE);
    g_signal_connect(target, "accept", G_CALLBACK(&FileDropHandler::accept), this);
    g_signal_connect(target, "drag-enter", G_CALLBACK(&FileDropHandler::drag_enter), this);
    g_signal_connect(target, "drag-motion", G_CALLBACK(&FileDropHandler::drag_motion), this);
    g_signal_connect(target, "drag-leave", G_CALLBACK(&FileDropHandler::drag_leave), this);
    g_signal_connect(target, "drop", G_CALLBACK(&FileDropHandler::drop), this);
    gtk_widget_add_controller(GTK_WIDGET(view), m_target.get());

    // The web view's own drop targets are switched off while this handler
    // lives, so that no motion of a drag reaches them: the page's dragover and
    // drop listeners never fire. (GTK still lets the engine see a drag's
    // entry, so a page's dragenter listener may hear of it.)
    auto controllers = GObjectPtr<GListModel>::adopt(gtk_widget_observe_controllers(GTK_WIDGET(view)));
    for (guint index = 0; index < g_list_model_get_n_items(controllers.get()); ++index) {
        auto controller = GObjectPtr<GtkEventController>::adopt(
            GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers.get(), index)));
        if (controller.get() != m_target.get()
            && (GTK_IS_DROP_TARGET_ASYNC(controller.get()) || GTK_IS_DROP_TARGET(controller.get()))) {
            auto const phase = gtk_event_controller_get_propagation_phase(controller.get());
            gtk_event_controller_set_propagation_phase(controller.get(), GTK_PHASE_NONE);
            m_silenced.emplace_back(std::move(controller), phase);
        }
    }
}

FileDropHandler::~FileDropHandler()
{
    *m_self = nullptr;
    // The drag goes first: a drop it still holds is answered while the
    // target is in place.
    m_drag.reset();
    for (auto const& [controller, phase] : m_silenced)
        gtk_event_controller_set_propagation_phase(controller.get(), phase);
    g_signal_handlers_disconnect_by_data(m_target.get(), this);
    if (auto* widget = gtk_event_controller_get_widget(m_target.get()))
        gtk_widget_remove_controller(widget, m_target.get());
}

gboolean FileDropHandler::accept(GtkDropTargetAsync*, GdkDrop*, gpointer)
{
    return TRUE;
}

void FileDropHandler::begin(GdkDrop* drop)
{
    m_drag = std::make_shared<Drag>(drop, [this](DragEvent event) { post(std::move(event)); });
    auto* formats = gdk_drop_get_formats(drop);
    if (!formats || !gdk_content_formats_contain_gtype(formats, GDK_TYPE_FILE_LIST)) {
        (void)m_drag->sequence.paths_read({});
        return;
    }
    m_drag->reading = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    auto* context = new ReadContext {m_self, m_drag};
    gdk_drop_read_value_async(
        drop, GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, m_drag->reading.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ReadContext> context {static_cast<ReadContext*>(data)};
            GError* error = nullptr;
            auto const* value = gdk_drop_read_value_finish(GDK_DROP(source), result, &error);
            g_clear_error(&error);
            guard_callback([&] {
                auto paths = paths_of(value);
                auto handler = context->handler.lock();
                auto drag = context->drag.lock();
                if (!handler || !*handler || !drag || (*handler)->m_drag != drag)
                    return;
                auto& current = *(*handler)->m_drag;
                if (current.sequence.paths_read(std::move(paths)))
                    gdk_drop_finish(current.drop.get(), GDK_ACTION_COPY);
            });
        },
        context);
}

void FileDropHandler::post(DragEvent event)
{
    // Raised on a later iteration of the loop, like every window event that
    // comes from outside the loop's own work.
    (void)m_loop.post([owner = std::weak_ptr(m_self), event = std::move(event)] {
        if (auto self = owner.lock(); self && *self && (*self)->m_raise)
            (*self)->m_raise(event);
    });
}

GdkDragAction FileDropHandler::drag_enter(
    GtkDropTargetAsync*, GdkDrop* drop, double x, double y, gpointer self)
{
    guard_callback([&] {
        auto& handler = *static_cast<FileDropHandler*>(self);
        handler.begin(drop);
        handler.m_drag->sequence.enter(x, y);
    });
    // Every drag is taken, as a copy: the pointer shows the copy cursor.
    return GDK_ACTION_COPY;
}

GdkDragAction FileDropHandler::drag_motion(GtkDropTargetAsync*, GdkDrop*, double x, double y, gpointer self)
{
    guard_callback([&] {
        if (auto& drag = static_cast<FileDropHandler*>(self)->m_drag)
            drag->sequence.over(x, y);
    });
    // Every drag is taken, as a copy: the pointer shows the copy cursor.
    return GDK_ACTION_COPY;
}

void FileDropHandler::drag_leave(GtkDropTargetAsync*, GdkDrop*, gpointer self)
{
    guard_callback([&] {
        auto& drag = static_cast<FileDropHandler*>(self)->m_drag;
        // A drag whose file list is still being read stays with the handler,
        // its events waiting, until the read ends or another drag begins.
        if (drag && drag->sequence.leave())
            drag.reset();
    });
}

gboolean FileDropHandler::drop(GtkDropTargetAsync*, GdkDrop* drop, double x, double y, gpointer self)
{
    guard_callback([&] {
        auto& handler = *static_cast<FileDropHandler*>(self);
        if (!handler.m_drag || handler.m_drag->drop.get() != drop)
            handler.begin(drop);
        if (handler.m_drag->sequence.drop(x, y))
            gdk_drop_finish(drop, GDK_ACTION_COPY);
    });
    return TRUE;
}

} // namespace kelvary
