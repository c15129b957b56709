#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kelvary {

// A failure carried as a value. The text is what a user or a log would read;
// `debug()` is the form a fatal report quotes.
class Error {
public:
    explicit Error(std::string message)
        : m_message(std::move(message))
    { }

    [[nodiscard]] std::string const& message() const { return m_message; }
    [[nodiscard]] std::string debug() const { return "Error(\"" + m_message + "\")"; }

private:
    std::string m_message;
};

// Either a value or an Error. Callers must look at it: ignoring a result that can
// fail is a compile error under -Werror.
template <typename T> class [[nodiscard]] ErrorOr {
public:
    ErrorOr(T value)
        : m_storage(std::move(value))
    { }
    ErrorOr(Error error)
        : m_storage(std::move(error))
    { }

    [[nodiscard]] bool is_error() const { return std::holds_alternative<Error>(m_storage); }
    [[nodiscard]] Error const& error() const { return std::get<Error>(m_storage); }
    [[nodiscard]] T& value() { return std::get<T>(m_storage); }
    [[nodiscard]] T const& value() const { return std::get<T>(m_storage); }
    [[nodiscard]] T release_value() { return std::move(std::get<T>(m_storage)); }

private:
    std::variant<T, Error> m_storage;
};

template <> class [[nodiscard]] ErrorOr<void> {
public:
    ErrorOr() = default;
    ErrorOr(Error error)
        : m_error(std::move(error))
        , m_failed(true)
    { }

    [[nodiscard]] bool is_error() const { return m_failed; }
    [[nodiscard]] Error const& error() const { return m_error; }
    // Nothing to hand over; present so that `TRY` reads the same for both.
    void release_value() { }

private:
    Error m_error {""};
    bool m_failed {false};
};

} // namespace kelvary
