/*
 * Acts on the program's windows as an outside X client would. It lists the root's children, reads
 * each window's PID, title and size hints, and polls until a given process shows a viewable window
 * with a given title. It can also send the window manager's close request, resize a window, and
 * map a window of its own on top to compare stacking order. Windows it creates are kept in
 * m_own_windows and destroyed along with the display connection when the client is destroyed.
 */
#include "XClient.h"

#include <algorithm>
#include <thread>

#include <X11/Xatom.h>

namespace kelvary::testing {

// A null name opens the display named by DISPLAY; m_display stays null when that fails, which
// connected() reports. The error handler installed below is process-wide, not tied to this
// connection.
XClient::XClient()
    : m_display(XOpenDisplay(nullptr))
{
    // The program's windows may vanish at any moment, which is what the tests
    // wait for; a request about a window that is gone must not end the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XClient::~XClient()
{
    // A failed connection has nothing to destroy or close.
    if (!m_display)
        return;
    // Only windows this client created are destroyed; the program's windows are left alone.
    for (auto window : m_own_windows)
        XDestroyWindow(m_display, window);
    XCloseDisplay(m_display);
}

// Asks for one 32-bit unit at offset 0, typed CARDINAL. A failed request or a reply without data
// gives nullopt; a reply of another count or format also gives nullopt, but its data is still
// freed.
std::optional<long> XClient::cardinal_property(Window window, char const* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    auto atom = XInternAtom(m_display, name, False);
    if (XGetWindowProperty(
            m_display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<long> value;
    // Xlib hands format-32 data back as an array of C long even on 64-bit hosts, so it is read as
    // long.
    if (count == 1 && format == 32)
        value = *reinterpret_cast<long*>(data);
    XFree(data);
    return value;
}

// Reads _NET_WM_NAME as UTF8_STRING, up to 1024 32-bit units, and copies count items as bytes. A
// window without that property gives an empty title.
std::string XClient::title_of(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    auto name = XInternAtom(m_display, "_NET_WM_NAME", False);
    auto utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    std::string title;
    if (XGetWindowProperty(
            m_display, window, name, 0, 1024, False, utf8, &type, &format, &count, &remaining, &data)
            == Success
        && data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

std::vector<Window> XClient::top_level_windows()
{
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Syncing first makes the tree reflect every request sent so far, such as a window just mapped
    // or raised.
    XSync(m_display, False);
    // XQueryTree lists the children in stacking order, bottom first; is_above depends on that
    // order.
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root_return, &parent, &children, &count))
        return {};
    // Copies the list out before freeing the server's allocation; with zero children the range is
    // empty.
    std::vector<Window> windows(children, children + count);
    if (children)
        XFree(children);
    return windows;
}

std::vector<Window> XClient::windows_of(pid_t pid, std::string const& title)
{
    std::vector<Window> found;
    for (auto window : top_level_windows()) {
        XWindowAttributes attributes;
        // Skips unmapped windows and windows that are already gone; the silent error handler keeps
        // a window that vanished since the tree query from ending the test.
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        // A window without _NET_WM_PID gives nullopt, which never equals a pid, so such a window
        // is skipped.
        if (cardinal_property(window, "_NET_WM_PID") != pid || title_of(window) != title)
            continue;
        found.push_back(window);
    }
    return found;
}

std::optional<Window> XClient::wait_for_window(
    pid_t pid, std::string const& title, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls every 50 ms until the deadline and returns the first match in bottom-first order.
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto windows = windows_of(pid, title); !windows.empty())
            return windows.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// Fields stay zero or empty when the window can't be read. Minimum and maximum sizes are set only
// when the WM_NORMAL_HINTS flags say the program supplied them.
WindowInfo XClient::describe(Window window)
{
    WindowInfo info;
    info.id = window;
    info.title = title_of(window);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, window, &attributes)) {
        info.width = attributes.width;
        info.height = attributes.height;
    }
    XSizeHints hints {};
    long supplied = 0;
    if (XGetWMNormalHints(m_display, window, &hints, &supplied)) {
        if (hints.flags & PMinSize)
            info.min_size = std::pair {hints.min_width, hints.min_height};
        if (hints.flags & PMaxSize)
            info.max_size = std::pair {hints.max_width, hints.max_height};
    }
    return info;
}

// Builds the WM_PROTOCOLS client message carrying WM_DELETE_WINDOW and a current-time stamp. Sent
// with an empty event mask, it goes to the client that created the window. The request is flushed
// but not synced, so the call returns before the program reacts.
void XClient::request_close(Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

void XClient::resize(Window window, int width, int height)
{
    // XSync waits only until the server has applied the resize; the program may react to it later.
    XResizeWindow(m_display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(m_display, False);
}

Window XClient::create_window_on_top()
{
    auto root = DefaultRootWindow(m_display);
    // The window is 400 by 300 at the root's origin. It is raised as it is mapped and synced so
    // that the next tree query shows it on top, and it is recorded so that the destructor removes
    // it.
    auto window = XCreateSimpleWindow(m_display, root, 0, 0, 400, 300, 0, 0, 0);
    XMapRaised(m_display, window);
    XSync(m_display, False);
    m_own_windows.push_back(window);
    return window;
}

bool XClient::is_above(Window upper, Window lower)
{
    // Both windows must be direct children of the root. A later index in the bottom-first list is
    // higher in the stack, so positions 3 and 1 mean upper is above lower.
    auto windows = top_level_windows();
    auto upper_at = std::find(windows.begin(), windows.end(), upper);
    auto lower_at = std::find(windows.begin(), windows.end(), lower);
    return upper_at != windows.end() && lower_at != windows.end() && upper_at > lower_at;
}

} // namespace kelvary::testing
