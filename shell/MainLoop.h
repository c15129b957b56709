#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include "description/Error.h"

namespace kelvary {

// The main thread's run loop as other threads see it. Any thread may post a task;
// the loop wakes and runs queued tasks on the main thread in the order they were
// posted. A caller that needs the result blocks in `post_and_wait()` until the
// loop has run the task; on the main thread itself the task runs at once.
class MainLoop {
public:
    using Task = std::function<void()>;

    virtual ~MainLoop() = default;

    [[nodiscard]] virtual bool is_loop_thread() const = 0;

    // Queues a task. Fails once the loop has been shut down.
    [[nodiscard]] virtual ErrorOr<void> post(Task) = 0;

    // Stops taking tasks and drops those not yet run, so nobody waits forever on
    // a loop that will not run again.
    virtual void shut_down() = 0;

    // A posted task threw. Called on the loop's thread; the loop goes on with
    // the next task unless the hook stops it.
    std::function<void(Error const&)> on_task_failed;

    // Runs `callable` on the loop and hands back its result, or an error when the
    // loop refused or dropped the task or the task threw.
    template <typename Callable>
    [[nodiscard]] ErrorOr<std::invoke_result_t<Callable>> post_and_wait(Callable callable);
};

template <typename Callable>
ErrorOr<std::invoke_result_t<Callable>> MainLoop::post_and_wait(Callable callable)
{
    using Result = std::invoke_result_t<Callable>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(callable));
    auto future = task->get_future();
    if (is_loop_thread()) {
        (*task)();
    } else {
        // The queue holds the only reference, so a task dropped unrun breaks the
        // promise and wakes the waiter below.
        auto posted = post([task = std::move(task)] { (*task)(); });
        if (posted.is_error())
            return posted.error();
    }
    try {
        if constexpr (std::is_void_v<Result>) {
            future.get();
            return {};
        } else {
            return future.get();
        }
    } catch (std::future_error const&) {
        // The task was dropped unrun: the loop shut down first.
        return Error("the run loop stopped before the task ran");
    } catch (std::exception const& exception) {
        return Error(exception.what());
    } catch (...) {
        return Error("the task failed");
    }
}

} // namespace kelvary
