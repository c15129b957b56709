#pragma once

#include <mutex>
#include <thread>

#include <glib.h>

#include "shell/MainLoop.h"
#include "shell/PostedTaskQueue.h"

namespace kelvary {

// Posted tasks on a GLib main context. Tasks wait in the shared posted-task
// queue and a single idle source drains it, so they run strictly in posting
// order whatever thread posted them; attaching the source is what wakes the
// sleeping context.
class GLibMainLoop final : public MainLoop {
public:
    // The calling thread becomes the loop's thread. Without a context the
    // thread-default one is used.
    explicit GLibMainLoop(GMainContext* context = nullptr);
    ~GLibMainLoop() override;

    GLibMainLoop(GLibMainLoop const&) = delete;
    GLibMainLoop& operator=(GLibMainLoop const&) = delete;

    [[nodiscard]] bool is_loop_thread() const override;
    [[nodiscard]] ErrorOr<void> post(Task) override;
    void shut_down() override;

private:
    static gboolean dispatch(gpointer self);
    void arm_wake_source();

    GMainContext* m_context {nullptr};
    std::thread::id m_loop_thread;
    // Guards the wake source only; the queue has its own lock, which is held
    // when it asks for a wake-up, so this one is always taken second.
    std::mutex m_source_mutex;
    GSource* m_wake_source {nullptr};
    PostedTaskQueue m_queue;
};

} // namespace kelvary
