#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "GObjectPtr.h"
#include "shell/DragEvent.h"
#include "shell/DragSequence.h"
#include "shell/MainLoop.h"

namespace kelvary {

// Takes every drag that crosses a web view away from the page: the page's own
// drag-over and drop listeners never fire, the pointer shows the copy cursor,
// and the shell raises its own enter, over, drop and leave events instead.
// A drop target ahead of the web view's own (in the capture phase) accepts any
// drag, with files or without; dropped files are read as a file list.
class FileDropHandler {
public:
    // Each event is posted to the loop and reaches `raise` on a later
    // iteration, in order.
    using Sink = std::function<void(DragEvent const&)>;

    FileDropHandler(WebKitWebView*, MainLoop&, Sink raise);
    ~FileDropHandler();
    FileDropHandler(FileDropHandler const&) = delete;
    FileDropHandler& operator=(FileDropHandler const&) = delete;

private:
    struct Drag;

    static gboolean accept(GtkDropTargetAsync*, GdkDrop*, gpointer self);
    static GdkDragAction drag_enter(GtkDropTargetAsync*, GdkDrop*, double x, double y, gpointer self);
    static GdkDragAction drag_motion(GtkDropTargetAsync*, GdkDrop*, double x, double y, gpointer self);
    static void drag_leave(GtkDropTargetAsync*, GdkDrop*, gpointer self);
    static gboolean drop(GtkDropTargetAsync*, GdkDrop*, double x, double y, gpointer self);

    void begin(GdkDrop*);
    void post(DragEvent);

    MainLoop& m_loop;
    Sink m_raise;
    GObjectPtr<GtkEventController> m_target;
    // The web view's own drop targets, off while this handler lives, with
    // the phase each had.
    std::vector<std::pair<GObjectPtr<GtkEventController>, GtkPropagationPhase>> m_silenced;
    std::shared_ptr<Drag> m_drag;
    std::shared_ptr<FileDropHandler*> m_self;
};

} // namespace kelvary
