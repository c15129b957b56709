#include "FileDropHandler.h"

#include "shell/CallbackGuard.h"

namespace kelvary {

// One drag over the web view, from enter to drop or leave.
struct FileDropHandler::Drag {
    GdkDrop* drop {nullptr};
    // Known once the drag's file list has been read; empty for drags that
    // carry no files.
    std::optional<std::vector<std::string>> paths;
    std::vector<DragEvent> waiting;
    bool dropped {false};
    // The drop waits for its answer until the file list has been read: the
    // source may stop offering its data once the drop is finished.
    bool finish_pending {false};
    GCancellable* reading {nullptr};

    explicit Drag(GdkDrop* drop)
        : drop(GDK_DROP(g_object_ref(drop)))
    { }

    ~Drag()
    {
        if (finish_pending)
            gdk_drop_finish(drop, GDK_ACTION_COPY);
        g_object_unref(drop);
        if (reading) {
            g_cancellable_cancel(reading);
            g_object_unref(reading);
        }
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

DragEvent event_at(DragEventKind kind, double x, double y)
{
    DragEvent event;
    event.kind = kind;
    event.position = drag_position(x, y);
    return event;
}

} // namespace

FileDropHandler::FileDropHandler(WebKitWebView* view, MainLoop& loop, Sink raise)
    : m_loop(loop)
    , m_raise(std::move(raise))
    , m_self(std::make_shared<FileDropHandler*>(this))
{
    auto* target = gtk_drop_target_async_new(nullptr, GDK_ACTION_COPY);
    m_target = GTK_EVENT_CONTROLLER(target);
    // Ahead of the web view's own drop target, which never sees the drag.
    gtk_event_controller_set_propagation_phase(m_target, GTK_PHASE_CAPTURE);
    g_signal_connect(target, "accept", G_CALLBACK(&FileDropHandler::accept), this);
    g_signal_connect(target, "drag-enter", G_CALLBACK(&FileDropHandler::drag_enter), this);
    g_signal_connect(target, "drag-motion", G_CALLBACK(&FileDropHandler::drag_motion), this);
    g_signal_connect(target, "drag-leave", G_CALLBACK(&FileDropHandler::drag_leave), this);
    g_signal_connect(target, "drop", G_CALLBACK(&FileDropHandler::drop), this);
    // The widget takes the controller's reference; one more keeps it while
    // this handler lives, whatever happens to the widget.
    g_object_ref(m_target);
    gtk_widget_add_controller(GTK_WIDGET(view), m_target);

    // The web view's own drop targets are switched off while this handler
    // lives, so that no motion of a drag reaches them: the page's dragover and
    // drop listeners never fire. (GTK still lets the engine see a drag's
    // entry, so a page's dragenter listener may hear of it.)
    auto* controllers = gtk_widget_observe_controllers(GTK_WIDGET(view));
    for (guint index = 0; index < g_list_model_get_n_items(controllers); ++index) {
        auto* controller = GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, index));
        if (controller != m_target
            && (GTK_IS_DROP_TARGET_ASYNC(controller) || GTK_IS_DROP_TARGET(controller))) {
            m_silenced.emplace_back(controller, gtk_event_controller_get_propagation_phase(controller));
            gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_NONE);
        } else {
            g_object_unref(controller);
        }
    }
    g_object_unref(controllers);
}

FileDropHandler::~FileDropHandler()
{
    *m_self = nullptr;
    for (auto [controller, phase] : m_silenced) {
        gtk_event_controller_set_propagation_phase(controller, phase);
        g_object_unref(controller);
    }
    g_signal_handlers_disconnect_by_data(m_target, this);
    if (gtk_event_controller_get_widget(m_target))
        gtk_widget_remove_controller(gtk_event_controller_get_widget(m_target), m_target);
    g_object_unref(m_target);
}

gboolean FileDropHandler::accept(GtkDropTargetAsync*, GdkDrop*, gpointer)
{
    return TRUE;
}

void FileDropHandler::begin(GdkDrop* drop)
{
    m_drag = std::make_shared<Drag>(drop);
    auto* formats = gdk_drop_get_formats(drop);
    if (!formats || !gdk_content_formats_contain_gtype(formats, GDK_TYPE_FILE_LIST)) {
        m_drag->paths.emplace();
        return;
    }
    m_drag->reading = g_cancellable_new();
    auto* context = new ReadContext {m_self, m_drag};
    gdk_drop_read_value_async(
        drop, GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, m_drag->reading,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ReadContext> context {static_cast<ReadContext*>(data)};
            GError* error = nullptr;
            auto const* value = gdk_drop_read_value_finish(GDK_DROP(source), result, &error);
            auto paths = paths_of(value);
            g_clear_error(&error);
            auto handler = context->handler.lock();
            auto drag = context->drag.lock();
            if (!handler || !*handler || !drag || (*handler)->m_drag != drag)
                return;
            (*handler)->m_drag->paths = std::move(paths);
            (*handler)->flush();
        },
        context);
}

void FileDropHandler::queue(DragEvent event)
{
    if (!m_drag)
        return;
    m_drag->waiting.push_back(std::move(event));
    flush();
}

void FileDropHandler::flush()
{
    if (!m_drag || !m_drag->paths)
        return;
    auto waiting = std::move(m_drag->waiting);
    m_drag->waiting.clear();
    for (auto& event : waiting) {
        if (event.kind == DragEventKind::Enter || event.kind == DragEventKind::Drop)
            event.paths = *m_drag->paths;
        post(std::move(event));
    }
    if (m_drag->finish_pending) {
        m_drag->finish_pending = false;
        gdk_drop_finish(m_drag->drop, GDK_ACTION_COPY);
    }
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
        handler.queue(event_at(DragEventKind::Enter, x, y));
    });
    // Every drag is taken, as a copy: the pointer shows the copy cursor.
    return GDK_ACTION_COPY;
}

GdkDragAction FileDropHandler::drag_motion(GtkDropTargetAsync*, GdkDrop*, double x, double y, gpointer self)
{
    guard_callback([&] { static_cast<FileDropHandler*>(self)->queue(event_at(DragEventKind::Over, x, y)); });
    // Every drag is taken, as a copy: the pointer shows the copy cursor.
    return GDK_ACTION_COPY;
}

void FileDropHandler::drag_leave(GtkDropTargetAsync*, GdkDrop*, gpointer self)
{
    guard_callback([&] {
        auto& handler = *static_cast<FileDropHandler*>(self);
        if (!handler.m_drag)
            return;
        // GTK reports the pointer leaving after a drop as well; the drag ended
        // with the drop then, and only a drag that left without dropping gets a
        // leave event.
        if (!handler.m_drag->dropped) {
            DragEvent leave;
            leave.kind = DragEventKind::Leave;
            handler.queue(std::move(leave));
        }
        // A drag whose file list is still being read keeps its events until the
        // read ends; the drag itself lives on in the read.
        if (handler.m_drag->paths)
            handler.m_drag.reset();
    });
}

gboolean FileDropHandler::drop(GtkDropTargetAsync*, GdkDrop* drop, double x, double y, gpointer self)
{
    guard_callback([&] {
        auto& handler = *static_cast<FileDropHandler*>(self);
        if (!handler.m_drag || handler.m_drag->drop != drop)
            handler.begin(drop);
        handler.m_drag->dropped = true;
        handler.m_drag->finish_pending = true;
        handler.queue(event_at(DragEventKind::Drop, x, y));
    });
    return TRUE;
}

} // namespace kelvary
