// The queue that keeps long work off the main thread.

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "shell/BackgroundQueue.h"

namespace kelvary {
namespace {

// The middle task throws between two that record their turn; only the last one sets the promise,
// so reaching it proves the queue outlived the exception.
TEST(BackgroundQueue, RunsTasksInOrderOnItsOwnThreadPastOneThatThrows)
{
    BackgroundQueue queue;
    std::vector<int> order;
    std::thread::id ran_on;
    std::promise<void> done;
    queue.enqueue([&] { order.push_back(1); });
    queue.enqueue([] { throw std::runtime_error("a task that fails"); });
    queue.enqueue([&] {
        order.push_back(2);
        ran_on = std::this_thread::get_id();
        done.set_value();
    });
    // Bounded at ten seconds, so a stalled queue fails instead of hanging; once the future is
    // ready, the writes made before set_value are visible to this thread.
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<int> {1, 2}));
    // The thread that ran the tasks differs from the test thread that queued them.
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(BackgroundQueue, GoingAwayWaitsForTheRunningTaskAndDropsTheWaitingOnes)
{
    std::promise<void> started;
    std::promise<void> release;
    bool running_finished = false;
    bool waiting_ran = false;
    std::thread releaser;
    {
        BackgroundQueue queue;
        queue.enqueue([&] {
            started.set_value();
            release.get_future().wait();
            running_finished = true;
        });
        queue.enqueue([&] { waiting_ran = true; });
        // Waiting here makes sure the first task is running, not just queued, before the block
        // ends and the queue is destroyed.
        started.get_future().wait();
        // Let the running task end only once the queue is being destroyed.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release.set_value();
        });
    }
    // The releaser holds release by reference, so it is joined before the test reads the flags; by
    // then the queue's destructor has returned.
    releaser.join();
    EXPECT_TRUE(running_finished);
    // The second task was still waiting when the queue went, so it never ran.
    EXPECT_FALSE(waiting_ran);
}

} // namespace
} // namespace kelvary
