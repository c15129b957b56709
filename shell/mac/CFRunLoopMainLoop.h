#pragma once

#include <functional>
#include <thread>

#include <CoreFoundation/CoreFoundation.h>

#include "shell/MainLoop.h"
#include "shell/PostedTaskQueue.h"

namespace kelvary {

// Posted tasks on the main thread's Core Foundation run loop, which AppKit's
// event loop runs on. A version-0 run loop source is signalled by every post
// and drains the queue in posting order; observers around each iteration let
// the application act when an event is about to be handled and when the loop
// is about to sleep. The loop never polls: between events it sleeps in the
// run loop until the system or a post wakes it.
class CFRunLoopMainLoop final : public MainLoop {
public:
    // Made on the main thread, which becomes the loop's thread.
    CFRunLoopMainLoop();
    ~CFRunLoopMainLoop() override;

    CFRunLoopMainLoop(CFRunLoopMainLoop const&) = delete;
    CFRunLoopMainLoop& operator=(CFRunLoopMainLoop const&) = delete;

    [[nodiscard]] bool is_loop_thread() const override;
    [[nodiscard]] ErrorOr<void> post(Task) override;
    void shut_down() override;

    // The run loop woke, or entered, and is about to handle what arrived.
    std::function<void()> on_iteration_begins;
    // The run loop handled everything that was there and is about to sleep.
    std::function<void()> on_iteration_ends;

private:
    static void perform(void* self);
    static void observe(CFRunLoopObserverRef, CFRunLoopActivity, void* self);
    void wake();

    std::thread::id m_loop_thread;
    CFRunLoopRef m_run_loop {nullptr};
    CFRunLoopSourceRef m_source {nullptr};
    CFRunLoopObserverRef m_observer {nullptr};
    PostedTaskQueue m_queue;
};

} // namespace kelvary
