/*
 * Tests GLibMainLoop on a private GMainContext that the test's own thread iterates, so that thread
 * plays the loop thread throughout. Other threads hand in work with post, which only queues it, or
 * post_and_wait, which blocks until the loop has run the task and returns its value or its
 * exception as an error. The tests check that queued tasks run on the iterating thread in posting
 * order, that shut_down ends pending and later waits with errors, and that a throwing posted task
 * goes to on_task_failed without stopping the tasks queued behind it. The fixture builds the loop
 * on the context and releases the loop before it drops its own reference to the context.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "shell/gtk/GLibMainLoop.h"

using namespace kelvary;

namespace {

// A private GLib context driven by the test's own thread, which is the loop's
// thread. Every wait is bounded, so a lost wake-up fails instead of hanging.
class GLibMainLoopTest : public testing::Test {
protected:
    GLibMainLoopTest()
        : m_context(g_main_context_new())
        , m_loop(std::make_unique<GLibMainLoop>(m_context))
    { }
    // The loop is released first, while the context it was built on still holds the fixture's
    // reference.
    ~GLibMainLoopTest() override
    {
        m_loop.reset();
        g_main_context_unref(m_context);
    }

    // Iterates the context on the calling thread until the condition holds, returning false once
    // ten seconds pass.
    template <typename Condition> bool iterate_until(Condition condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Sleeps until a posted task wakes the context, or a short while.
            auto* timeout = g_timeout_source_new(50);
            // A fresh 50 ms timeout is attached each round so the blocking iteration returns even
            // when nothing is posted and the deadline gets checked; it is destroyed and
            // unreferenced afterwards so sources do not pile up on the context.
            g_source_set_callback(
                timeout, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
            g_source_attach(timeout, m_context);
            g_main_context_iteration(m_context, TRUE);
            g_source_destroy(timeout);
            g_source_unref(timeout);
        }
        return true;
    }

    GMainContext* m_context;
    std::unique_ptr<GLibMainLoop> m_loop;
};

} // namespace

TEST_F(GLibMainLoopTest, TasksFromManyThreadsRunOnTheLoopThreadInPostingOrder)
{
    constexpr int thread_count = 6;
    constexpr int tasks_per_thread = 300;
    // Taken on the test thread, which is the one that iterates the context.
    auto const loop_thread = std::this_thread::get_id();

    // Posting under one lock fixes a global posting order to compare against.
    std::mutex posting;
    std::vector<int> posted;
    std::vector<int> ran;
    std::atomic<int> off_thread_runs {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < tasks_per_thread; ++i) {
                std::lock_guard lock(posting);
                // Tickets are unique across threads: thread 2's sixth task gets 2 * 300 + 5 = 605.
                int ticket = t * tasks_per_thread + i;
                posted.push_back(ticket);
                ASSERT_FALSE(m_loop
                                 ->post([&, ticket] {
                                     if (std::this_thread::get_id() != loop_thread)
                                         ++off_thread_runs;
                                     // ran is only touched by tasks, which run on the loop thread,
                                     // so it needs no lock; off_thread_runs is atomic because it
                                     // counts runs that land elsewhere.
                                     ran.push_back(ticket);
                                 })
                                 .is_error());
            }
        });
    }
    // Waits for all 6 * 300 = 1800 tasks before joining the posting threads.
    ASSERT_TRUE(iterate_until([&] { return ran.size() == thread_count * tasks_per_thread; }));
    for (auto& thread : threads)
        thread.join();
    // Each ticket goes into posted under the same lock as its post call, so equal vectors mean the
    // loop kept the order of posting.
    EXPECT_EQ(ran, posted);
    EXPECT_EQ(off_thread_runs, 0);
}

TEST_F(GLibMainLoopTest, PostAndWaitHandsTheResultBackToTheCaller)
{
    auto const loop_thread = std::this_thread::get_id();
    std::vector<ErrorOr<std::thread::id>> results;
    std::mutex results_lock;
    std::vector<std::thread> threads;
    // Each of the four threads blocks in post_and_wait until the test thread iterates the context
    // and runs its task.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            auto result = m_loop->post_and_wait([] { return std::this_thread::get_id(); });
            std::lock_guard lock(results_lock);
            results.push_back(std::move(result));
        });
    }
    ASSERT_TRUE(iterate_until([&] {
        std::lock_guard lock(results_lock);
        return results.size() == 4;
    }));
    for (auto& thread : threads)
        thread.join();
    for (auto const& result : results) {
        ASSERT_FALSE(result.is_error()) << result.error().message();
        // Every task reports the loop thread's id, so the value was produced there and handed back
        // to the blocked caller.
        EXPECT_EQ(result.value(), loop_thread);
    }

    // On the loop's own thread the task runs at once, without a trip round the loop.
    auto direct = m_loop->post_and_wait([] { return 42; });
    ASSERT_FALSE(direct.is_error());
    EXPECT_EQ(direct.value(), 42);
}

TEST_F(GLibMainLoopTest, WaitersGetAnErrorInsteadOfHangingOnceTheLoopShutsDown)
{
    std::atomic<bool> waiting_done {false};
    std::optional<std::string> failure;
    std::thread waiter([&] {
        auto result = m_loop->post_and_wait([] { return 1; });
        if (result.is_error())
            failure = result.error().message();
        waiting_done = true;
    });
    // The task is queued but the loop is never iterated: shutting down drops it.
    while (!waiting_done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Shutting down on every round covers a waiter that queues its task before or after the
        // first call; the context is never iterated, so the waiter can only be released through
        // shutdown.
        m_loop->shut_down();
    }
    waiter.join();
    ASSERT_TRUE(failure);

    // After shutdown a plain post reports an error at once.
    EXPECT_TRUE(m_loop->post([] {}).is_error());
    // Run from another thread because on the loop thread post_and_wait runs the task directly and
    // would not exercise the queued path.
    std::thread late([&] { EXPECT_TRUE(m_loop->post_and_wait([] { return 2; }).is_error()); });
    late.join();
}

TEST_F(GLibMainLoopTest, AFailingTaskIsReportedAndLaterTasksStillRunInOrder)
{
    std::vector<std::string> failures;
    // Only errors from plain posts reach this handler: the post_and_wait task's exception goes
    // back to its caller, so failures ends up holding just "task broke".
    m_loop->on_task_failed = [&](Error const& error) { failures.push_back(error.message()); };
    std::vector<int> ran;
    ASSERT_FALSE(m_loop->post([&] { ran.push_back(1); }).is_error());
    ASSERT_FALSE(m_loop->post([] { throw std::runtime_error("task broke"); }).is_error());
    ASSERT_FALSE(m_loop->post([&] { ran.push_back(3); }).is_error());

    std::atomic<bool> waited {false};
    std::thread waiter([&] {
        auto result = m_loop->post_and_wait([]() -> int { throw std::runtime_error("waited task broke"); });
        ASSERT_TRUE(result.is_error());
        EXPECT_EQ(result.error().message(), "waited task broke");
        waited = true;
    });
    // ran reaches two entries, 1 and 3, because the throwing task in between records nothing.
    ASSERT_TRUE(iterate_until([&] { return ran.size() == 2 && waited; }));
    waiter.join();
    EXPECT_EQ(ran, (std::vector {1, 3}));
    EXPECT_EQ(failures, (std::vector<std::string> {"task broke"}));
}
