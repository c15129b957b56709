// Feeds arbitrary patterns and URLs to the URL Pattern engine: the first line
// is the pattern, the rest the URL.

#include "FuzzInput.h"
#include "bridge/UrlPattern.h"

using namespace kelvary;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    auto input = fuzzing::as_text(data, size);
    auto pattern_text = fuzzing::take_line(input);
    if (auto pattern = UrlPattern::parse(pattern_text); !pattern.is_error())
        (void)pattern.value().test(input);
    for (auto options : {PatternComponent::default_options(), PatternComponent::hostname_options(),
             PatternComponent::pathname_options()}) {
        if (auto component = PatternComponent::compile(pattern_text, options); !component.is_error())
            (void)component.value().matches(input);
    }
    return 0;
}
