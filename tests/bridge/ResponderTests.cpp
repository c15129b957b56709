/*
 * Checks that a Responder delivers at most one Answer to the callback it was built with. Once it
 * has answered, further answers are dropped. A moved-from Responder answers nothing, destroying an
 * unused one sends nothing, and answering from another thread still reaches the callback. Recorder
 * stores every delivered answer so each test can count them.
 */
#include "bridge/Responder.h"

#include <gtest/gtest.h>

#include <thread>

namespace kelvary {
namespace {

struct Recorder {
    std::vector<Answer> answers;
    Responder responder()
    {
        // The lambda captures this, so the Recorder must outlive every Responder it hands out.
        return Responder {[this](Answer answer) { answers.push_back(std::move(answer)); }};
    }
};

TEST(Responder, AnswersAtMostOnce)
{
    Recorder recorder;
    auto responder = recorder.responder();
    EXPECT_TRUE(responder.can_answer());
    std::move(responder).succeed_json("1");
    EXPECT_FALSE(responder.can_answer());
    std::move(responder).fail("again"); // NOLINT(bugprone-use-after-move): answering twice must do nothing
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(std::get<JsonAnswer>(recorder.answers[0]).text, "1");
}

TEST(Responder, MovesItsOneAnswerAlong)
{
    Recorder recorder;
    auto first = recorder.responder();
    auto second = std::move(first);
    // first was emptied by the move, so this answer never reaches the recorder.
    std::move(first).succeed_json("lost"); // NOLINT(bugprone-use-after-move)
    Responder third {[](Answer) {}};
    // Move-assignment replaces third's own no-op callback with the recorder's, so the bytes below
    // are recorded exactly once.
    third = std::move(second);
    std::move(third).succeed_bytes({1, 2});
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(std::get<BytesAnswer>(recorder.answers[0]).bytes, (std::vector<std::uint8_t> {1, 2}));
}

TEST(Responder, DroppedAnswersNothing)
{
    Recorder recorder;
    {
        auto responder = recorder.responder();
    }
    EXPECT_TRUE(recorder.answers.empty());
}

TEST(Responder, AnswersFromAnotherThread)
{
    Recorder recorder;
    // The Responder is moved into the lambda and answers on the worker thread. join finishes that
    // push before the checks read the vector.
    std::thread worker {[responder = recorder.responder()]() mutable { std::move(responder).fail("late"); }};
    worker.join();
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(std::get<FailureAnswer>(recorder.answers[0]).value, "late");
}

} // namespace
} // namespace kelvary
