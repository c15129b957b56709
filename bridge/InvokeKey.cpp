#include "bridge/InvokeKey.h"

#include <array>

#include "bridge/RandomSource.h"
#include "bridge/Z85.h"

namespace kelvary {

InvokeKey InvokeKey::generate()
{
    std::array<std::uint8_t, 16> bytes {};
    fill_random_or_die(bytes);
    return InvokeKey {*z85_encode(bytes)};
}

bool InvokeKey::matches(std::string_view candidate) const
{
    // The length of the key is public (always 20), so only the bytes need the
    // constant-time treatment.
    if (candidate.size() != m_text.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < m_text.size(); ++i)
        difference |= static_cast<unsigned char>(m_text[i] ^ candidate[i]);
    // Keep the compiler from turning the loop into an early-exit comparison.
    volatile unsigned char result = difference;
    return result == 0;
}

InvokeKey const& process_invoke_key()
{
    static InvokeKey const key = InvokeKey::generate();
    return key;
}

} // namespace kelvary
