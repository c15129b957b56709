#include "GLibMainLoop.h"

#include "CallbackGuard.h"

#include <exception>
#include <optional>

namespace kelvary {

GLibMainLoop::GLibMainLoop(GMainContext* context)
    : m_context(context ? g_main_context_ref(context) : g_main_context_ref_thread_default())
    , m_loop_thread(std::this_thread::get_id())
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
    std::lock_guard lock(m_mutex);
    if (m_shut_down)
        return Error("the run loop no longer takes tasks");
    m_queue.push_back(std::move(task));
    arm_wake_source();
    return {};
}

void GLibMainLoop::arm_wake_source()
{
    if (m_wake_source || m_queue.empty())
        return;
    m_wake_source = g_idle_source_new();
    g_source_set_priority(m_wake_source, G_PRIORITY_DEFAULT);
    g_source_set_callback(m_wake_source, &GLibMainLoop::dispatch, this, nullptr);
    g_source_attach(m_wake_source, m_context);
}

void GLibMainLoop::shut_down()
{
    std::deque<Task> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_shut_down = true;
        dropped.swap(m_queue);
        if (m_wake_source) {
            g_source_destroy(m_wake_source);
            g_source_unref(m_wake_source);
            m_wake_source = nullptr;
        }
    }
    // Dropping a task outside the lock: a waiter learns here that its task will
    // never run, and its own clean-up may post again (and be refused).
    dropped.clear();
}

gboolean GLibMainLoop::dispatch(gpointer self)
{
    // The tasks are caught one by one below; the guard is for the failure
    // hook and the queue's own work, which must not throw into GLib either.
    guard_callback([self] { static_cast<GLibMainLoop*>(self)->run_queued_tasks(); });
    return G_SOURCE_REMOVE;
}

void GLibMainLoop::run_queued_tasks()
{
    std::deque<Task> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queue);
        if (m_wake_source) {
            g_source_unref(m_wake_source);
            m_wake_source = nullptr;
        }
    }
    while (!batch.empty()) {
        auto task = std::move(batch.front());
        batch.pop_front();
        std::optional<Error> failure;
        // No exception may cross back into GLib.
        try {
            task();
        } catch (std::exception const& exception) {
            failure = Error(exception.what());
        } catch (...) {
            failure = Error("a posted task failed");
        }
        if (!failure)
            continue;
        {
            // What is left of the batch goes back to the front of the queue, in
            // order, ahead of anything posted meanwhile.
            std::lock_guard lock(m_mutex);
            if (!m_shut_down) {
                m_queue.insert(m_queue.begin(), std::make_move_iterator(batch.begin()),
                    std::make_move_iterator(batch.end()));
                arm_wake_source();
            }
        }
        batch.clear();
        if (on_task_failed)
            on_task_failed(*failure);
        return;
    }
}

} // namespace kelvary
