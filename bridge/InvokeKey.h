#pragma once

#include <string>
#include <string_view>

namespace kelvary {

// The secret every page call must carry: 16 random bytes in Z85, 20
// characters. Pages learn it only through the scripts the shell installs.
class InvokeKey {
public:
    // Sixteen fresh bytes from the operating system's random source.
    [[nodiscard]] static InvokeKey generate();
    // A key with a known text, for tests and tools.
    [[nodiscard]] static InvokeKey from_text(std::string text) { return InvokeKey {std::move(text)}; }

    [[nodiscard]] std::string const& text() const { return m_text; }

    // Compares in time independent of where the texts differ, so a page cannot
    // learn the key byte by byte from answer timings.
    [[nodiscard]] bool matches(std::string_view candidate) const;

private:
    explicit InvokeKey(std::string text)
        : m_text(std::move(text))
    { }

    std::string m_text;
};

// The key of this process: made on first use, the same for every web view.
[[nodiscard]] InvokeKey const& process_invoke_key();

} // namespace kelvary
