#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "MainLoop.h"
#include "description/Error.h"

namespace kelvary {

// The queue behind a platform's main loop: tasks posted from any thread wait
// here in posting order until the loop's thread runs them. The platform only
// supplies the wake-up of its own run loop; the ordering, the refusal after
// shut-down and the handling of a task that throws are the same everywhere.
class PostedTaskQueue {
public:
    // `wake` makes the platform's run loop call `run_queued()` soon. It is
    // called with the queue's lock held, so it must not post.
    explicit PostedTaskQueue(std::function<void()> wake);
    ~PostedTaskQueue();

    PostedTaskQueue(PostedTaskQueue const&) = delete;
    PostedTaskQueue& operator=(PostedTaskQueue const&) = delete;

    // Queues a task and wakes the loop. Fails once the queue has shut down.
    [[nodiscard]] ErrorOr<void> post(MainLoop::Task);

    // Refuses every later task and drops those not yet run, outside the lock:
    // a waiter learns that its task will never run, and its own clean-up may
    // post again (and be refused).
    void shut_down();

    // Runs the tasks queued so far, in order. When one throws, the tasks
    // behind it go back to the front of the queue, ahead of anything posted
    // meanwhile, the loop is woken for them, and the failure is handed back.
    [[nodiscard]] std::optional<Error> run_queued();

private:
    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::deque<MainLoop::Task> m_queue;
    bool m_shut_down {false};
};

} // namespace kelvary
