#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "GObjectPtr.h"
#include "PageEvaluator.h"

namespace kelvary {

// The mouse's back and forward buttons (GDK buttons 8 and 9) over a web view.
// A gesture ahead of the web view's own handling claims their presses and
// releases, so the engine never acts on them; the page gets a synthetic
// "mousedown" or "mouseup" instead (shell/ExtraMouseButton.h), and a release
// that no listener cancelled goes back or forward. Other buttons pass to the
// web view unchanged.
class ExtraButtonNavigation {
public:
    ExtraButtonNavigation(WebKitWebView*, PageEvaluator&);
    ~ExtraButtonNavigation();
    ExtraButtonNavigation(ExtraButtonNavigation const&) = delete;
    ExtraButtonNavigation& operator=(ExtraButtonNavigation const&) = delete;

private:
    static void pressed(GtkGestureClick*, int presses, double x, double y, gpointer self);
    static void released(GtkGestureClick*, int presses, double x, double y, gpointer self);
    void handle(GtkGestureClick*, bool press, int presses, double x, double y);

    WebKitWebView* m_view;
    PageEvaluator& m_evaluator;
    GObjectPtr<GtkEventController> m_gesture;
    // The back and forward buttons held down, in the page's bit order; GDK
    // reports only the first five buttons in its modifier state.
    unsigned m_extra_buttons_held {0};
};

} // namespace kelvary
