#include "GLibMainLoop.h"

#include "CallbackGuard.h"

namespace kelvary {

GLibMainLoop::GLibMainLoop(GMainContext* context)
    : m_context(context ? g_main_context_ref(context) : g_main_context_ref_thread_default())
    , m_loop_thread(std::this_thread::get_id())
    , m_queue([this] { arm_wake_source(); })
{ }

GLibMainLoop::~GLibMainLoop()
{
    shut_down();
    g_main_context_unref(m_context);
}

bool GLibMainLoop::is_loop_thread() const
{
    return std::this_thread::get_id() == m_loop_thread;
}

ErrorOr<void> GLibMainLoop::post(Task task)
{
    return m_queue.post(std::move(task));
}

void GLibMainLoop::arm_wake_source()
{
    std::lock_guard lock(m_source_mutex);
    if (m_wake_source)
        return;
    m_wake_source = g_idle_source_new();
    g_source_set_priority(m_wake_source, G_PRIORITY_DEFAULT);
    g_source_set_callback(m_wake_source, &GLibMainLoop::dispatch, this, nullptr);
    g_source_attach(m_wake_source, m_context);
}

void GLibMainLoop::shut_down()
{
    // The queue refuses posts from here on, so nothing arms the source again.
    m_queue.shut_down();
    std::lock_guard lock(m_source_mutex);
    if (m_wake_source) {
        g_source_destroy(m_wake_source);
        g_source_unref(m_wake_source);
        m_wake_source = nullptr;
    }
}

gboolean GLibMainLoop::dispatch(gpointer self)
{
    // The tasks are caught one by one in the queue; the guard is for the
    // failure hook, which must not throw into GLib either.
    guard_callback([self] {
        auto& loop = *static_cast<GLibMainLoop*>(self);
        {
            // This source is done once it returns; a post from now on arms a
            // new one.
            std::lock_guard lock(loop.m_source_mutex);
            if (loop.m_wake_source) {
                g_source_unref(loop.m_wake_source);
                loop.m_wake_source = nullptr;
            }
        }
        if (auto failure = loop.m_queue.run_queued(); failure && loop.on_task_failed)
            loop.on_task_failed(*failure);
    });
    return G_SOURCE_REMOVE;
}

} // namespace kelvary
