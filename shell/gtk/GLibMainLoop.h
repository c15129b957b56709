#pragma once

#include <deque>
#include <mutex>
#include <thread>

#include <glib.h>

#include "shell/MainLoop.h"

namespace kelvary {

// Posted tasks on a GLib main context. Tasks wait in one queue and a single idle
// source drains it, so they run strictly in posting order whatever thread
// posted them; attaching the source is what wakes the sleeping context.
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
    void run_queued_tasks();
    // Called with the mutex held.
    void arm_wake_source();

    GMainContext* m_context {nullptr};
    std::thread::id m_loop_thread;
    std::mutex m_mutex;
    std::deque<Task> m_queue;
    GSource* m_wake_source {nullptr};
    bool m_shut_down {false};
};

} // namespace kelvary
