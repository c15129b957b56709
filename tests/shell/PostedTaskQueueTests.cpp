/*
 * Exercises PostedTaskQueue through QueueLoop, with the test's thread running the loop while other
 * threads post. The tests cover order across threads, post_and_wait from another thread and from
 * the loop thread itself, shutdown while a waiter blocks, and a task that throws. run_until runs
 * queued tasks until its condition holds or its bounded wait times out, so each check asserts on
 * its result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "QueueLoop.h"

using namespace kelvary;
using kelvary::testing::QueueLoop;

TEST(PostedTaskQueue, TasksFromManyThreadsRunOnTheLoopThreadInPostingOrder)
{
    QueueLoop loop;
    constexpr int thread_count = 6;
    constexpr int tasks_per_thread = 300;
    auto const loop_thread = std::this_thread::get_id();
    std::mutex posting;
    std::vector<int> posted;
    std::vector<int> ran;
    std::atomic<int> off_thread_runs {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < tasks_per_thread; ++i) {
                // The lock spans both recording the ticket and posting it, so posted lists tickets
                // in the exact order the queue received them, which ran must match.
                std::lock_guard lock(posting);
                int ticket = t * tasks_per_thread + i;
                posted.push_back(ticket);
                ASSERT_FALSE(loop.post([&, ticket] {
                                     // ran is touched only from the loop thread, and this counter
                                     // proves it.
                                     if (std::this_thread::get_id() != loop_thread)
                                         ++off_thread_runs;
                                     ran.push_back(ticket);
                                 })
                                 .is_error());
            }
        });
    }
    ASSERT_TRUE(loop.run_until([&] { return ran.size() == thread_count * tasks_per_thread; }));
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(ran, posted);
    EXPECT_EQ(off_thread_runs, 0);
}

TEST(PostedTaskQueue, PostAndWaitHandsBackTheResultAndRunsAtOnceOnTheLoopThread)
{
    QueueLoop loop;
    std::optional<ErrorOr<std::thread::id>> result;
    std::atomic<bool> ran {false};
    std::thread caller([&] {
        result = loop.post_and_wait([&] {
            ran = true;
            return std::this_thread::get_id();
        });
    });
    // Until the task has run: the caller may have posted before the loop looks.
    ASSERT_TRUE(loop.run_until([&] { return ran.load(); }));
    caller.join();
    ASSERT_TRUE(result && !result->is_error());
    EXPECT_EQ(result->value(), std::this_thread::get_id());

    auto const wakes = loop.wake_count();
    // On the loop thread, post_and_wait runs the task at once: wake_count stays the same, so
    // nothing was posted.
    auto direct = loop.post_and_wait([] { return 42; });
    ASSERT_FALSE(direct.is_error());
    EXPECT_EQ(direct.value(), 42);
    EXPECT_EQ(loop.wake_count(), wakes);
}

TEST(PostedTaskQueue, WaitersGetAnErrorOnceTheLoopShutsDownAndLaterPostsAreRefused)
{
    QueueLoop loop;
    std::atomic<bool> done {false};
    std::optional<std::string> failure;
    std::thread waiter([&] {
        auto result = loop.post_and_wait([] { return 1; });
        if (result.is_error())
            failure = result.error().message();
        done = true;
    });
    // The loop never runs the task: shutting down drops it and frees the waiter.
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.shut_down();
    }
    waiter.join();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(loop.post([] {}).is_error());
}

TEST(PostedTaskQueue, AFailingTaskIsReportedAndTheTasksBehindItStillRunInOrder)
{
    QueueLoop loop;
    std::vector<std::string> failures;
    loop.on_task_failed = [&](Error const& error) { failures.push_back(error.message()); };
    std::vector<int> ran;
    ASSERT_FALSE(loop.post([&] { ran.push_back(1); }).is_error());
    ASSERT_FALSE(loop.post([] { throw std::runtime_error("task broke"); }).is_error());
    ASSERT_FALSE(loop.post([&] { ran.push_back(3); }).is_error());
    // The throwing task's message reaches on_task_failed, and task 3 behind it still runs, so ran
    // reaches size 2 as {1, 3}.
    ASSERT_TRUE(loop.run_until([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector {1, 3}));
    EXPECT_EQ(failures, (std::vector<std::string> {"task broke"}));
}
