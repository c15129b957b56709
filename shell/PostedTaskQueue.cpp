/*
 * Hands tasks from any thread to the loop's thread through a mutex-guarded deque. Each method
 * swaps the deque out under the lock and works on its copy unlocked, so a task that runs or is
 * destroyed may post again.
 */
#include "PostedTaskQueue.h"

#include <exception>
#include <iterator>

namespace kelvary {

PostedTaskQueue::PostedTaskQueue(std::function<void()> wake)
    : m_wake(std::move(wake))
{ }

PostedTaskQueue::~PostedTaskQueue()
{
    shut_down();
}

ErrorOr<void> PostedTaskQueue::post(MainLoop::Task task)
{
    std::lock_guard lock(m_mutex);
    if (m_shut_down)
        return Error("the run loop no longer takes tasks");
    m_queue.push_back(std::move(task));
    if (m_wake)
        m_wake();
    return {};
}

void PostedTaskQueue::shut_down()
{
    std::deque<MainLoop::Task> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_shut_down = true;
        dropped.swap(m_queue);
    }
    // The dropped tasks are destroyed here, after the lock is released, so a task whose destructor
    // posts is refused rather than relocking the held mutex.
    dropped.clear();
}

std::optional<Error> PostedTaskQueue::run_queued()
{
    std::deque<MainLoop::Task> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queue);
    }
    while (!batch.empty()) {
        auto task = std::move(batch.front());
        batch.pop_front();
        std::optional<Error> failure;
        // No exception may cross back into the platform's run loop.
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
            std::lock_guard lock(m_mutex);
            if (!m_shut_down) {
                // The tasks behind the failed one go back ahead of anything posted meanwhile;
                // after shut-down they are dropped with the batch below instead.
                m_queue.insert(m_queue.begin(), std::make_move_iterator(batch.begin()),
                    std::make_move_iterator(batch.end()));
                if (!m_queue.empty() && m_wake)
                    m_wake();
            }
        }
        batch.clear();
        return failure;
    }
    return std::nullopt;
}

} // namespace kelvary
