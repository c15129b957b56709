#pragma once

// A main loop as a platform builds one on the posted-task queue, for tests
// of the queue and of what posts to a loop.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/PostedTaskQueue.h"

namespace kelvary::testing {

// A main loop as a platform builds one on the queue: the test's thread is the
// loop's thread, and the wake-up is a flag it sleeps on, as a run loop sleeps
// until its source is signalled. Every wait is bounded, so a lost wake-up
// fails instead of hanging.
class QueueLoop final : public MainLoop {
public:
    QueueLoop()
        : m_thread(std::this_thread::get_id())
        , m_queue([this] { wake(); })
    { }

    [[nodiscard]] bool is_loop_thread() const override { return std::this_thread::get_id() == m_thread; }
    [[nodiscard]] ErrorOr<void> post(Task task) override { return m_queue.post(std::move(task)); }
    void shut_down() override { m_queue.shut_down(); }

    template <typename Condition> bool run_until(Condition condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            {
                std::unique_lock lock(m_wake_mutex);
                if (!m_wake_condition.wait_until(lock, deadline, [this] { return m_woken; }))
                    return false;
                m_woken = false;
            }
            if (auto failure = m_queue.run_queued(); failure && on_task_failed)
                on_task_failed(*failure);
        }
        return true;
    }

    // Runs what has been posted so far, and what those tasks post, without
    // waiting for more.
    void run_posted()
    {
        for (;;) {
            {
                std::lock_guard lock(m_wake_mutex);
                if (!m_woken)
                    return;
                m_woken = false;
            }
            if (auto failure = m_queue.run_queued(); failure && on_task_failed)
                on_task_failed(*failure);
        }
    }

    // Waits until `count` tasks have been posted in all, from any thread.
    [[nodiscard]] bool wait_for_posts(int count)
    {
        std::unique_lock lock(m_wake_mutex);
        return m_wake_condition.wait_for(lock, std::chrono::seconds(10), [&] { return m_wakes >= count; });
    }

    int wake_count() const { return m_wakes; }

private:
    void wake()
    {
        ++m_wakes;
        std::lock_guard lock(m_wake_mutex);
        m_woken = true;
        m_wake_condition.notify_one();
    }

    std::thread::id m_thread;
    std::mutex m_wake_mutex;
    std::condition_variable m_wake_condition;
    bool m_woken {false};
    std::atomic<int> m_wakes {0};
    PostedTaskQueue m_queue;
};

} // namespace kelvary::testing
