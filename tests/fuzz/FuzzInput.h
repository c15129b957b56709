#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/SchemeTypes.h"

namespace kelvary::fuzzing {

inline std::string_view as_text(std::uint8_t const* data, std::size_t size)
{
    return {reinterpret_cast<char const*>(data), size};
}

// Takes the text up to the next line feed off the front of `input`.
inline std::string_view take_line(std::string_view& input)
{
    auto end = input.find('\n');
    auto line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

// Reads a request written like HTTP: the URL line, the method line, one
// "Name: value" line per header, an empty line, then the body.
inline SchemeRequest request_from(std::string_view input)
{
    SchemeRequest request;
    request.url = take_line(input);
    request.method = take_line(input);
    while (!input.empty()) {
        auto line = take_line(input);
        if (line.empty())
            break;
        auto colon = line.find(": ");
        if (colon == std::string_view::npos)
            request.headers.emplace_back(std::string {line}, std::string {});
        else
            request.headers.emplace_back(
                std::string {line.substr(0, colon)}, std::string {line.substr(colon + 2)});
    }
    request.body = to_bytes(input);
    return request;
}

// Stops the run as a crash, so the fuzzer keeps the input that broke a rule.
inline void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace kelvary::fuzzing
