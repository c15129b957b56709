#pragma once

#include <functional>
#include <utility>

#include "bridge/Answer.h"

namespace kelvary {

// Carries the one answer a call gets. It can only be moved, and answering
// consumes it, so no call is answered twice; a responder that is dropped
// without answering answers nothing. It may be moved to and used on any
// thread: the sink it carries is the transport's, and the transport makes sure
// the answer reaches the page from the right thread.
class Responder {
public:
    using Sink = std::function<void(Answer)>;

    explicit Responder(Sink sink)
        : m_sink(std::move(sink))
    { }

    Responder(Responder&& other) noexcept
        : m_sink(std::exchange(other.m_sink, nullptr))
    { }
    Responder& operator=(Responder&& other) noexcept
    {
        m_sink = std::exchange(other.m_sink, nullptr);
        return *this;
    }
    Responder(Responder const&) = delete;
    Responder& operator=(Responder const&) = delete;
    ~Responder() = default;

    // False once it has answered or been moved from.
    [[nodiscard]] bool can_answer() const { return static_cast<bool>(m_sink); }

    void answer(Answer answer) &&
    {
        auto sink = std::exchange(m_sink, nullptr);
        if (sink)
            sink(std::move(answer));
    }
    void succeed_json(std::string text) && { std::move(*this).answer(JsonAnswer {std::move(text)}); }
    void succeed_bytes(std::vector<std::uint8_t> bytes) &&
    {
        std::move(*this).answer(BytesAnswer {std::move(bytes)});
    }
    void fail(nlohmann::json value) && { std::move(*this).answer(FailureAnswer {std::move(value)}); }

private:
    Sink m_sink;
};

} // namespace kelvary
