// The portable decisions behind the web view's policies, without a display.

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/DragEvent.h"
#include "shell/DragSequence.h"
#include "shell/ExtraMouseButton.h"
#include "shell/MediaCaptureQuestion.h"
#include "shell/PendingEvaluations.h"
#include "shell/WebViewPolicy.h"

namespace kelvary {
namespace {

// Each case's question holds a flag, the address and a second flag. The cases show that the first
// flag set always cancels, as a download would. The last flag cleared keeps the families from
// being asked, so their objection is skipped.
TEST(NavigationDecision, OnlyADownloadTheBridgeSchemeOrAFamilysObjectionStopsANavigation)
{
    // This family objects only to addresses ending in "/objected". The silent one never objects.
    NavigationObjection const objects
        = [](std::string_view address) { return address.ends_with("/objected"); };
    NavigationObjection const silent = [](std::string_view) { return false; };
    // The silent family comes first, so one family's silence must not stop a later family's
    // objection from cancelling.
    NavigationObjection const families[] = {silent, objects};
    struct Case {
        NavigationQuestion question;
        PolicyVerdict verdict;
    };
    Case const cases[] = {
        {{false, "https://other.example/page", true}, PolicyVerdict::Allow},
        {{false, "about:blank", true}, PolicyVerdict::Allow},
        {{true, "https://chat.kelvary.com/file.zip", true}, PolicyVerdict::Cancel},
        {{true, "not a url", true}, PolicyVerdict::Cancel},
        // An address that is no URL is allowed before anyone is asked.
        {{false, "not a url", true}, PolicyVerdict::Allow},
        {{false, "https://a.example/objected", true}, PolicyVerdict::Cancel},
        // A web view the shell does not know yet asks no family.
        {{false, "https://a.example/objected", false}, PolicyVerdict::Allow},
        // The bridge scheme never carries a document, whoever asks and
        // whatever the address looks like; the app scheme does.
        {{false, "ipc://localhost/", true}, PolicyVerdict::Cancel},
        {{false, "IPC://localhost/plugin%3Awebview%7Cprint", false}, PolicyVerdict::Cancel},
        {{false, "ipc:nothing", true}, PolicyVerdict::Cancel},
        {{false, "casement://localhost/", true}, PolicyVerdict::Allow},
        {{false, "ipcx://localhost/", true}, PolicyVerdict::Allow},
    };
    // SCOPED_TRACE tags any failure with the address of the case being checked.
    for (auto const& test : cases) {
        SCOPED_TRACE(std::string(test.question.address));
        EXPECT_EQ(decide_navigation(test.question, families), test.verdict);
    }
    // Without families, as in this system, only downloads and the bridge
    // scheme are refused.
    EXPECT_EQ(decide_navigation({false, "https://a.example/objected", true}), PolicyVerdict::Allow);
    EXPECT_EQ(decide_navigation({false, "ipc://localhost/", true}), PolicyVerdict::Cancel);
}

// The argument says whether the engine can show the response's type. Nothing it can't show is kept
// as a download either.
TEST(ResponseDecision, ATypeTheEngineCannotShowIsNeitherShownNorSaved)
{
    EXPECT_EQ(decide_response(true), PolicyVerdict::Allow);
    EXPECT_EQ(decide_response(false), PolicyVerdict::Cancel);
}

TEST(WindowDownloadAndDialogAnswers, NothingOpensNothingIsSavedAndDialogsAreDismissed)
{
    // New windows and downloads are refused unconditionally, with no input to weigh.
    EXPECT_EQ(decide_new_window(), PolicyVerdict::Cancel);
    EXPECT_EQ(decide_download(), PolicyVerdict::Cancel);
    struct Case {
        ScriptDialogKind kind;
        // nullopt means the dialog kind carries no yes-or-no answer, as for an alert or a prompt.
        std::optional<bool> confirmed;
    };
    Case const cases[] = {
        {ScriptDialogKind::Alert, std::nullopt},
        {ScriptDialogKind::Prompt, std::nullopt},
        // A confirmation is declined, but leaving a page is never held back.
        {ScriptDialogKind::Confirm, false},
        {ScriptDialogKind::BeforeUnloadConfirm, true},
    };
    for (auto const& test : cases) {
        // The kind is traced as its integer value because the enum has no text form here.
        SCOPED_TRACE(static_cast<int>(test.kind));
        EXPECT_EQ(dismissed_dialog_confirmation(test.kind), test.confirmed);
    }
}

// The devices are camera, microphone and screen, in the order the expected sentences show. Once
// the screen is asked for, the sentence names only screen sharing, even with the camera and
// microphone also set.
TEST(MediaCaptureQuestion, NamesTheOriginAndWhatItWantsWithScreenSharingFirst)
{
    struct Case {
        char const* origin;
        MediaCaptureDevices devices;
        char const* question;
    };
    Case const cases[] = {
        {"https://a.example", {true, true, false},
            "https://a.example wants to use your camera and microphone."},
        {"https://a.example", {true, false, false}, "https://a.example wants to use your camera."},
        {"https://a.example", {false, true, false}, "https://a.example wants to use your microphone."},
        {"https://a.example", {true, true, true}, "https://a.example wants to share your screen."},
        // An origin that cannot be told is not shown as one.
        {"null", {false, true, false}, "This page wants to use your microphone."},
        {"", {true, false, false}, "This page wants to use your camera."},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.question);
        EXPECT_EQ(media_capture_question(test.origin, test.devices), test.question);
    }
}

TEST(MediaCaptureDecision, OnlyTheServicesOwnOriginIsGrantedWithoutAsking)
{
    // The service origin is the exact string a grant is compared against.
    std::string const service = "https://chat.kelvary.com";
    struct Case {
        char const* origin;
        MediaCaptureVerdict verdict;
    };
    // Only an exact match is granted. A different scheme, an explicit port or a subdomain each
    // fall back to asking the user.
    Case const cases[] = {
        {"https://chat.kelvary.com", MediaCaptureVerdict::Grant},
        {"http://chat.kelvary.com", MediaCaptureVerdict::AskUser},
        {"https://chat.kelvary.com:8443", MediaCaptureVerdict::AskUser},
        {"https://evil.chat.kelvary.com", MediaCaptureVerdict::AskUser},
        {"casement://localhost", MediaCaptureVerdict::AskUser},
        {"null", MediaCaptureVerdict::AskUser},
        {"", MediaCaptureVerdict::AskUser},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.origin);
        EXPECT_EQ(decide_media_capture(test.origin, service), test.verdict);
    }
    // An opaque "null" origin is never granted, even when the service string itself is "null".
    EXPECT_EQ(decide_media_capture("null", "null"), MediaCaptureVerdict::AskUser);
}

// defer returns true while scripts are still being held. take_at_commit hands them back in the
// order they came and ends the holding.
TEST(PendingEvaluations, ScriptsWaitForTheFirstCommitInOrderThenRunAtOnce)
{
    PendingEvaluations pending;
    EXPECT_TRUE(pending.defer("first"));
    EXPECT_TRUE(pending.defer("second"));
    EXPECT_EQ(pending.take_at_commit(), (std::vector<std::string> {"first", "second"}));
    EXPECT_FALSE(pending.exists());
    // After the first commit the list is gone for good.
    EXPECT_FALSE(pending.defer("third"));
    EXPECT_TRUE(pending.take_at_commit().empty());
}

// Four threads defer 500 scripts each, 2000 in all, while the commit happens at an unknown point
// among them.
TEST(PendingEvaluations, ACommitWhileOtherThreadsAskLosesNoScript)
{
    PendingEvaluations pending;
    // Atomic because all four threads count the scripts they were told to run themselves.
    std::atomic<int> ran_at_once {0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                if (!pending.defer("script"))
                    ++ran_at_once;
            }
        });
    }
    // The commit runs while the threads may still be deferring. Each script must land either in
    // kept or in ran_at_once, never in both and never in neither.
    auto const kept = pending.take_at_commit();
    // Joining first makes ran_at_once final before the sum is checked.
    for (auto& thread : threads)
        thread.join();
    // For example, if the commit caught 1234 deferred scripts, the threads must report the other
    // 766 as run at once.
    EXPECT_EQ(static_cast<int>(kept.size()) + ran_at_once.load(), 2000);
}

TEST(ExtraMouseButton, OnlyAnUncancelledReleaseMovesInTheHistory)
{
    struct Case {
        ExtraButtonAction action;
        int button;
        // This is the flag passed to history_step_after as whether the page left the event
        // uncancelled.
        bool not_cancelled;
        HistoryStep step;
    };
    Case const cases[] = {
        {ExtraButtonAction::Release, back_button, true, HistoryStep::Back},
        {ExtraButtonAction::Release, forward_button, true, HistoryStep::Forward},
        {ExtraButtonAction::Release, back_button, false, HistoryStep::Stay},
        {ExtraButtonAction::Press, back_button, true, HistoryStep::Stay},
        {ExtraButtonAction::Press, forward_button, true, HistoryStep::Stay},
    };
    for (auto const& test : cases) {
        // The event is default-constructed and only its action and button are set, as the decision
        // reads no more.
        ExtraButtonEvent event;
        event.action = test.action;
        event.button = test.button;
        EXPECT_EQ(history_step_after(event, test.not_cancelled), test.step);
    }
}

TEST(DragEvent, PositionsAreCutToWholePoints)
{
    // Positions are truncated, not rounded: 10.9 becomes 10 and 799.99 becomes 799.
    EXPECT_EQ(drag_position(10.9, 0.2), (DragPosition {10, 0}));
    EXPECT_EQ(drag_position(0.0, 799.99), (DragPosition {0, 799}));
}

// A drag as one text per event: the kind's letter, then the paths it carries.
std::string drag_text(std::vector<DragEvent> const& events)
{
    // Trace from the first drag test: an enter carrying /tmp/a and /tmp/b at 1,2 becomes
    // "E:/tmp/a:/tmp/b@1,2 ". Each event ends with a space.
    std::string text;
    for (auto const& event : events) {
        // Indexing "EODL" assumes the kinds enter, over, drop and leave have the values 0 to 3 in
        // that order.
        text += "EODL"[static_cast<int>(event.kind)];
        for (auto const& path : event.paths)
            text += ":" + path;
        // Events without a position, such as a leave, get no "@" part.
        if (event.position)
            text += "@" + std::to_string(event.position->x) + "," + std::to_string(event.position->y);
        text += ' ';
    }
    return text;
}

TEST(DragSequence, EventsWaitForThePathsAndOnlyEnterAndDropCarryThem)
{
    std::vector<DragEvent> raised;
    // Every event the sequence raises is collected in raised, in order.
    DragSequence drag {[&](DragEvent event) { raised.push_back(std::move(event)); }};
    // The fractional enter position shows up as 1,2 in the text, so the drag truncates it.
    drag.enter(1.5, 2.5);
    drag.over(3, 4);
    EXPECT_TRUE(raised.empty()) << "nothing goes out before the paths are known";
    // The drop is held for the paths: the source may stop offering its data
    // once the drop is finished.
    EXPECT_FALSE(drag.drop(5, 6));
    EXPECT_TRUE(drag.drop_waiting());
    // true means this report released the waiting drop. The held enter and over go out first.
    EXPECT_TRUE(drag.paths_read({"/tmp/a", "/tmp/b"}));
    EXPECT_FALSE(drag.drop_waiting());
    // The pointer leaving after a drop ends the drag without a leave event.
    EXPECT_TRUE(drag.leave());
    // Only the enter and the drop carry paths; the over carries none.
    EXPECT_EQ(drag_text(raised), "E:/tmp/a:/tmp/b@1,2 O@3,4 D:/tmp/a:/tmp/b@5,6 ");
    // A late second report of the paths changes nothing.
    EXPECT_FALSE(drag.paths_read({"/tmp/c"}));
    EXPECT_EQ(raised.size(), 3U);
}

TEST(DragSequence, ADragWithoutFilesThatLeavesGetsALeaveAndEndsOnlyOnceItsPathsAreKnown)
{
    std::vector<DragEvent> raised;
    DragSequence known {[&](DragEvent event) { raised.push_back(std::move(event)); }};
    // Paths reported before the enter, even none, make later events go out at once. false means no
    // drop was waiting.
    EXPECT_FALSE(known.paths_read({}));
    known.enter(0, 0);
    // true ends the drag. Without a drop, the leave is raised as an event.
    EXPECT_TRUE(known.leave());
    EXPECT_EQ(drag_text(raised), "E@0,0 L ");

    raised.clear();
    DragSequence reading {[&](DragEvent event) { raised.push_back(std::move(event)); }};
    reading.enter(0, 0);
    // Still reading: the drag is not over, its events wait.
    EXPECT_FALSE(reading.leave());
    EXPECT_TRUE(raised.empty());
    EXPECT_FALSE(reading.paths_read({"/x"})) << "no drop was waiting";
    // The held enter and leave go out only now, with the enter carrying the path read late.
    EXPECT_EQ(drag_text(raised), "E:/x@0,0 L ");
}

} // namespace
} // namespace kelvary
