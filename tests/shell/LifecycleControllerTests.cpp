/*
 * Drives LifecycleController through launch, window creation and destruction, quit and reopen with
 * every hook replaced by a recorder, then checks the raised events, the hook call counts and the
 * state. RecordingLifecycle wires the hooks in its constructor. launch_with_windows uses the call
 * order the tests rely on: loop_started, then launch_finished, then window_created for each id.
 * The exit steps are observed through the release and discard counters, and several tests check
 * that these run once whichever way the process ends. LoopControl is checked on its own for how a
 * decided exit survives the reset made before each event.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/LifecycleController.h"

using namespace kelvary;

namespace {

// A controller wired to record what it raises and asks for.
struct RecordingLifecycle {
    // Its hooks capture this, so a copied or moved RecordingLifecycle would leave them recording
    // into the original object.
    LifecycleController controller;
    // Every event passed to on_event, in the order raised, so a test can compare whole sequences
    // and index into them.
    std::vector<LifecycleEvent> events;
    // Each counter tallies one hook; release_calls and discard_calls together show whether, and
    // how often, the exit steps ran.
    int create_calls {0};
    int stop_calls {0};
    int release_calls {0};
    int discard_calls {0};
    // When set, on_create_windows returns this error instead of succeeding, which is how a test
    // makes window creation fail at launch.
    std::optional<Error> create_failure;

    RecordingLifecycle()
    {
        controller.on_event = [this](LifecycleEvent const& event) { events.push_back(event); };
        controller.on_create_windows = [this]() -> ErrorOr<void> {
            ++create_calls;
            // Returning the stored error yields a failed ErrorOr<void>; the empty braces below
            // mean success.
            if (create_failure)
                return *create_failure;
            return {};
        };
        controller.on_stop_loop = [this] { ++stop_calls; };
        controller.on_release_resources = [this] { ++release_calls; };
        controller.on_discard_event_handler = [this] { ++discard_calls; };
    }

    // ASSERT_FALSE in a void helper only returns from the helper on failure. Labels are "w" plus
    // the id, so window 2 gets "w2", which the event checks compare.
    void launch_with_windows(std::initializer_list<WindowId> windows)
    {
        controller.loop_started();
        ASSERT_FALSE(controller.launch_finished().is_error());
        for (auto window : windows)
            controller.window_created(window, "w" + std::to_string(window));
    }

    std::size_t count(LifecycleEventKind kind) const
    {
        std::size_t found = 0;
        for (auto const& event : events)
            found += event.kind == kind ? 1 : 0;
        return found;
    }
};

} // namespace

TEST(LifecycleController, ClosingTheLastWindowStopsTheLoopAndExitsWithZero)
{
    RecordingLifecycle lifecycle;
    lifecycle.launch_with_windows({1, 2});

    // Closing and destroying window 1 each raise a Window event, but with window 2 still live,
    // neither stops the loop nor requests exit.
    lifecycle.controller.window_close_requested(1);
    lifecycle.controller.window_destroyed(1);
    EXPECT_EQ(lifecycle.stop_calls, 0) << "a window is still open";
    EXPECT_EQ(lifecycle.count(LifecycleEventKind::ExitRequested), 0u);

    // Destroying the last live window stops the loop once and moves to Stopping; the exit steps
    // wait for loop_returned, which then yields 0 and State::Exited.
    lifecycle.controller.window_destroyed(2);
    EXPECT_EQ(lifecycle.stop_calls, 1);
    EXPECT_EQ(lifecycle.controller.state(), LifecycleController::State::Stopping);
    EXPECT_TRUE(lifecycle.controller.loop_control().should_exit());
    EXPECT_EQ(lifecycle.release_calls, 0) << "the exit steps wait for the loop to return";

    EXPECT_EQ(lifecycle.controller.loop_returned(), 0);
    EXPECT_EQ(lifecycle.controller.state(), LifecycleController::State::Exited);

    std::vector<LifecycleEventKind> kinds;
    for (auto const& event : lifecycle.events)
        kinds.push_back(event.kind);
    using enum LifecycleEventKind;
    // Ready from launch, three Window events (close request and destroy of 1, destroy of 2),
    // ExitRequested when the last window goes, and Exit once the loop returns; window_created
    // itself raises nothing.
    EXPECT_EQ(kinds, (std::vector {Ready, Window, Window, Window, ExitRequested, Exit}));
    EXPECT_EQ(lifecycle.events[1].window_event, WindowEventKind::CloseRequested);
    EXPECT_EQ(lifecycle.events[1].window_label, "w1");
    EXPECT_EQ(lifecycle.events[3].window_event, WindowEventKind::Destroyed);
    EXPECT_EQ(lifecycle.events[3].window_label, "w2");
    EXPECT_EQ(lifecycle.release_calls, 1);
    EXPECT_EQ(lifecycle.discard_calls, 1);
}

TEST(LifecycleController, AWindowDestroyedTwiceChangesNothing)
{
    RecordingLifecycle lifecycle;
    lifecycle.launch_with_windows({7, 8});
    lifecycle.controller.window_destroyed(7);
    auto events_before = lifecycle.events.size();

    // A repeated destroy, an unknown id and a close request for an already destroyed window are
    // all ignored: no events, window 8 still counted, the loop not stopped.
    lifecycle.controller.window_destroyed(7);
    lifecycle.controller.window_destroyed(42);
    lifecycle.controller.window_close_requested(7);

    EXPECT_EQ(lifecycle.events.size(), events_before);
    EXPECT_EQ(lifecycle.controller.live_window_count(), 1u);
    EXPECT_EQ(lifecycle.stop_calls, 0);
}

TEST(LifecycleController, QuitRunsTheExitStepsAtOnceWithoutClosingAnything)
{
    RecordingLifecycle lifecycle;
    lifecycle.launch_with_windows({1});

    // terminate runs the exit steps at once and returns 0 without closing windows or raising
    // ExitRequested, so the one window is still counted live.
    EXPECT_EQ(lifecycle.controller.terminate(), 0);
    EXPECT_EQ(lifecycle.count(LifecycleEventKind::Window), 0u)
        << "no close request, no window destroyed first";
    EXPECT_EQ(lifecycle.count(LifecycleEventKind::ExitRequested), 0u);
    EXPECT_EQ(lifecycle.count(LifecycleEventKind::Exit), 1u);
    EXPECT_EQ(lifecycle.controller.live_window_count(), 1u);

    // The toolkit may tear the window down afterwards; that starts no second exit.
    lifecycle.controller.window_destroyed(1);
    // After terminate, neither the late destroy nor loop_returned stops the loop or raises a
    // second Exit, and loop_returned still gives 0.
    EXPECT_EQ(lifecycle.stop_calls, 0);
    EXPECT_EQ(lifecycle.controller.loop_returned(), 0);
    EXPECT_EQ(lifecycle.count(LifecycleEventKind::Exit), 1u);
}

TEST(LifecycleController, TheExitStepsRunOnceWhicheverWayTheProcessEnds)
{
    RecordingLifecycle lifecycle;
    lifecycle.launch_with_windows({1});
    lifecycle.controller.window_destroyed(1);

    // Each of the three calls returns 0, but the counts below show release and discard ran only on
    // the first.
    EXPECT_EQ(lifecycle.controller.loop_returned(), 0);
    EXPECT_EQ(lifecycle.controller.terminate(), 0);
    EXPECT_EQ(lifecycle.controller.loop_returned(), 0);

    EXPECT_EQ(lifecycle.count(LifecycleEventKind::Exit), 1u);
    EXPECT_EQ(lifecycle.release_calls, 1);
    EXPECT_EQ(lifecycle.discard_calls, 1);
}

TEST(LifecycleController, AFailureCreatingTheWindowsComesBackWithoutTheExitSteps)
{
    RecordingLifecycle lifecycle;
    lifecycle.create_failure = Error("no window for you");
    // create_failure is set before launch_finished, so the only on_create_windows call fails; its
    // error comes back unchanged, the state is not Running and no exit steps ran.
    lifecycle.controller.loop_started();

    auto launched = lifecycle.controller.launch_finished();
    ASSERT_TRUE(launched.is_error());
    EXPECT_EQ(launched.error().message(), "no window for you");
    EXPECT_NE(lifecycle.controller.state(), LifecycleController::State::Running);
    EXPECT_FALSE(lifecycle.controller.exit_steps_ran());
    EXPECT_EQ(lifecycle.release_calls, 0);
}

TEST(LifecycleController, ReadyIsRaisedOnceAndReopenCreatesNothing)
{
    RecordingLifecycle lifecycle;
    lifecycle.launch_with_windows({1});
    // A second launch_finished also succeeds but raises no second Ready and does not call
    // on_create_windows again.
    ASSERT_FALSE(lifecycle.controller.launch_finished().is_error());
    EXPECT_EQ(lifecycle.count(LifecycleEventKind::Ready), 1u);

    // reopen answers with the visibility it is given, raises one Reopen event per call and creates
    // no window.
    for (bool visible : {true, false})
        EXPECT_EQ(lifecycle.controller.reopen(visible), visible);
    EXPECT_EQ(lifecycle.create_calls, 1);
    EXPECT_EQ(lifecycle.count(LifecycleEventKind::Reopen), 2u);
    EXPECT_EQ(lifecycle.controller.live_window_count(), 1u);
}

TEST(LoopControl, ACleanExitOnceDecidedSurvivesTheResetBeforeEachEvent)
{
    struct Case {
        std::optional<int> exit;
        bool exits_after_reset;
    };
    // Three cases: no exit, exit 0 and exit 3. Only the clean exit 0 is still seen by should_exit
    // after reset_before_event; exit_status reads 0 after the reset in all three.
    for (auto [exit, exits_after_reset] : {Case {std::nullopt, false}, Case {0, true}, Case {3, false}}) {
        LoopControl control;
        if (exit)
            control.set_exit(*exit);
        control.reset_before_event();
        EXPECT_EQ(control.should_exit(), exits_after_reset) << "exit status " << exit.value_or(-1);
        EXPECT_EQ(control.exit_status(), 0);
    }
}
