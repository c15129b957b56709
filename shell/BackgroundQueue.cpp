#include "shell/BackgroundQueue.h"

namespace kelvary {

BackgroundQueue::~BackgroundQueue()
{
    std::deque<Task> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_tasks);
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    // The dropped tasks go here, on the thread that owned the queue, not on
    // the queue's own thread.
}

void BackgroundQueue::enqueue(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void BackgroundQueue::run()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_stopping)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        try {
            task();
        } catch (...) {
            // The task's own outcome is its business; the queue serves the
            // next one.
        }
    }
}

} // namespace kelvary
