#include "ExtraButtonNavigation.h"

#include <optional>

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include "CallbackGuard.h"
#include "shell/ExtraMouseButton.h"

namespace kelvary {

namespace {

// GDK numbers the back and forward buttons 8 and 9.
constexpr guint gdk_back_button = 8;
constexpr guint gdk_forward_button = 9;

std::optional<int> page_button_for(guint gdk_button)
{
    if (gdk_button == gdk_back_button)
        return back_button;
    if (gdk_button == gdk_forward_button)
        return forward_button;
    return std::nullopt;
}

// The first three buttons as GDK's modifier state holds them, in the page's
// bit order: main, secondary, middle.
unsigned held_standard_buttons(GdkModifierType state)
{
    unsigned buttons = 0;
    if (state & GDK_BUTTON1_MASK)
        buttons |= 1U << 0;
    if (state & GDK_BUTTON3_MASK)
        buttons |= 1U << 1;
    if (state & GDK_BUTTON2_MASK)
        buttons |= 1U << 2;
    return buttons;
}

// The window's top left corner on the screen. Only X11 tells a program where
// its windows are; elsewhere the corner counts as the screen's origin.
std::pair<int, int> window_screen_origin(GtkWidget* widget)
{
#ifdef GDK_WINDOWING_X11
    auto* native = gtk_widget_get_native(widget);
    auto* surface = native ? gtk_native_get_surface(native) : nullptr;
    if (surface && GDK_IS_X11_SURFACE(surface)) {
        auto* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
        int x = 0;
        int y = 0;
        Window child = 0;
        if (XTranslateCoordinates(
                display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display), 0, 0, &x, &y, &child))
            return {x, y};
    }
#else
    (void)widget;
#endif
    return {0, 0};
}

} // namespace

ExtraButtonNavigation::ExtraButtonNavigation(WebKitWebView* view, PageEvaluator& evaluator)
    : m_view(view)
    , m_evaluator(evaluator)
{
    auto* gesture = gtk_gesture_click_new();
    // Every button is looked at, but only the back and forward buttons are
    // claimed; the rest are let go at once and reach the web view.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), 0);
    // The widget takes the gesture's own reference; this one keeps it while
    // the navigation lives, whatever happens to the widget.
    m_gesture = GObjectPtr<GtkEventController>::retain(GTK_EVENT_CONTROLLER(gesture));
    gtk_event_controller_set_propagation_phase(m_gesture.get(), GTK_PHASE_CAPTURE);
    g_signal_connect(gesture, "pressed", G_CALLBACK(&ExtraButtonNavigation::pressed), this);
    g_signal_connect(gesture, "released", G_CALLBACK(&ExtraButtonNavigation::released), this);
    gtk_widget_add_controller(GTK_WIDGET(view), m_gesture.get());
}

ExtraButtonNavigation::~ExtraButtonNavigation()
{
    g_signal_handlers_disconnect_by_data(m_gesture.get(), this);
    if (auto* widget = gtk_event_controller_get_widget(m_gesture.get()))
        gtk_widget_remove_controller(widget, m_gesture.get());
}

void ExtraButtonNavigation::pressed(GtkGestureClick* gesture, int presses, double x, double y, gpointer self)
{
    guard_callback([&] { static_cast<ExtraButtonNavigation*>(self)->handle(gesture, true, presses, x, y); });
}

void ExtraButtonNavigation::released(GtkGestureClick* gesture, int presses, double x, double y, gpointer self)
{
    guard_callback([&] { static_cast<ExtraButtonNavigation*>(self)->handle(gesture, false, presses, x, y); });
}

void ExtraButtonNavigation::handle(GtkGestureClick* gesture, bool press, int presses, double x, double y)
{
    auto const gdk_button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    auto const button = page_button_for(gdk_button);
    if (!button) {
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    if (press)
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);

    unsigned const bit = 1U << *button;
    if (press)
        m_extra_buttons_held |= bit;
    else
        m_extra_buttons_held &= ~bit;

    auto const state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(gesture));
    auto const [screen_x, screen_y] = window_screen_origin(GTK_WIDGET(m_view));
    ExtraButtonEvent event;
    event.action = press ? ExtraButtonAction::Press : ExtraButtonAction::Release;
    event.button = *button;
    event.buttons = held_standard_buttons(state) | m_extra_buttons_held;
    event.x = static_cast<int>(x);
    event.y = static_cast<int>(y);
    event.window_screen_x = screen_x;
    event.window_screen_y = screen_y;
    event.click_count = presses;
    event.control = (state & GDK_CONTROL_MASK) != 0;
    event.command = (state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0;
    event.shift = (state & GDK_SHIFT_MASK) != 0;
    event.option = (state & GDK_ALT_MASK) != 0;

    auto script = extra_button_script(event);
    if (press) {
        m_evaluator.evaluate(std::move(script));
        return;
    }
    auto* view = m_view;
    m_evaluator.evaluate_with_result(std::move(script), [view, event](JSCValue* result) {
        auto const step = history_step_after(event, jsc_value_to_boolean(result));
        if (step == HistoryStep::Back)
            webkit_web_view_go_back(view);
        else if (step == HistoryStep::Forward)
            webkit_web_view_go_forward(view);
    });
}

} // namespace kelvary
