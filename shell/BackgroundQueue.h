#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kelvary {

// One thread of its own that runs tasks one after another, in the order they
// were queued, so long work stays off the main thread. The thread starts with
// the first task, so a queue that is never used costs no thread. A task that
// throws is dropped and the queue goes on. Going away, the queue waits for the
// task that is running and drops those still waiting.
class BackgroundQueue {
public:
    using Task = std::function<void()>;

    BackgroundQueue() = default;
    ~BackgroundQueue();

    BackgroundQueue(BackgroundQueue const&) = delete;
    BackgroundQueue& operator=(BackgroundQueue const&) = delete;

    void enqueue(Task);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping {false};
    std::thread m_thread;
};

} // namespace kelvary
