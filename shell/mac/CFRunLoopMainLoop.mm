#include "CFRunLoopMainLoop.h"

#include "CallbackGuard.h"

namespace kelvary {

CFRunLoopMainLoop::CFRunLoopMainLoop()
    : m_loop_thread(std::this_thread::get_id())
    , m_run_loop(CFRunLoopGetMain())
    , m_queue([this] { wake(); })
{
    CFRunLoopSourceContext source_context {};
    source_context.info = this;
    source_context.perform = &CFRunLoopMainLoop::perform;
    m_source = CFRunLoopSourceCreate(nullptr, 0, &source_context);
    // The common modes include the ones AppKit runs in while a menu is open or
    // a window is being resized, so posted tasks keep running then too.
    CFRunLoopAddSource(m_run_loop, m_source, kCFRunLoopCommonModes);

    CFRunLoopObserverContext observer_context {};
    observer_context.info = this;
    m_observer
        = CFRunLoopObserverCreate(nullptr, kCFRunLoopAfterWaiting | kCFRunLoopBeforeWaiting | kCFRunLoopEntry,
            true, 0, &CFRunLoopMainLoop::observe, &observer_context);
    CFRunLoopAddObserver(m_run_loop, m_observer, kCFRunLoopCommonModes);
}

CFRunLoopMainLoop::~CFRunLoopMainLoop()
{
    // Nobody can signal the source once the queue refuses posts.
    m_queue.shut_down();
    CFRunLoopObserverInvalidate(m_observer);
    CFRelease(m_observer);
    CFRunLoopSourceInvalidate(m_source);
    CFRelease(m_source);
}

bool CFRunLoopMainLoop::is_loop_thread() const
{
    return std::this_thread::get_id() == m_loop_thread;
}

ErrorOr<void> CFRunLoopMainLoop::post(Task task)
{
    return m_queue.post(std::move(task));
}

void CFRunLoopMainLoop::shut_down()
{
    m_queue.shut_down();
}

void CFRunLoopMainLoop::wake()
{
    // Signalling marks the source ready; the wake-up ends the run loop's sleep
    // at once, which a signal from another thread alone does not do.
    CFRunLoopSourceSignal(m_source);
    CFRunLoopWakeUp(m_run_loop);
}

void CFRunLoopMainLoop::perform(void* self)
{
    guard_callback([self] {
        auto& loop = *static_cast<CFRunLoopMainLoop*>(self);
        if (auto failure = loop.m_queue.run_queued(); failure && loop.on_task_failed)
            loop.on_task_failed(*failure);
    });
}

void CFRunLoopMainLoop::observe(CFRunLoopObserverRef, CFRunLoopActivity activity, void* self)
{
    guard_callback([activity, self] {
        auto& loop = *static_cast<CFRunLoopMainLoop*>(self);
        if (activity == kCFRunLoopBeforeWaiting) {
            if (loop.on_iteration_ends)
                loop.on_iteration_ends();
        } else if (loop.on_iteration_begins) {
            loop.on_iteration_begins();
        }
    });
}

} // namespace kelvary
