/*
 * Runs a lambda through run_on_builder_thread that records, from inside, whether it ran, whether
 * it ran off the calling thread, its stack size and its thread name.
 */
#include "description/ToolkitNames.h"
#include "src/BuilderThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

namespace kelvary {
namespace {

TEST(BuilderThread, RunsWorkOnANamedThreadWithAn8MiBStack)
{
    bool ran = false;
    std::size_t stack_size = 0;
    // A Linux thread name holds at most 15 characters plus a terminator, hence 16 bytes.
    char name[16] = {};
    pthread_t caller = pthread_self();
    bool separate_thread = false;

    // The lambda writes locals captured by reference that are read after the call, so the test
    // depends on the call joining the thread before returning.
    auto result = run_on_builder_thread([&] {
        ran = true;
        separate_thread = !pthread_equal(caller, pthread_self());
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        pthread_getname_np(pthread_self(), name, sizeof name);
    });

    ASSERT_FALSE(result.is_error()) << result.error().message();
    EXPECT_TRUE(ran) << "the thread must have finished before the call returns";
    EXPECT_TRUE(separate_thread);
    // 8 MiB is 8 * 1024 * 1024 = 8388608 bytes.
    EXPECT_EQ(stack_size, 8u * 1024 * 1024);
    EXPECT_EQ(std::string_view {name}, names::builder_thread_name);
}

} // namespace
} // namespace kelvary
