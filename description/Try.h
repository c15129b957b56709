#pragma once

#include "description/Error.h"

// Evaluates an expression that gives an `ErrorOr`. On failure the enclosing
// function returns the error at once; otherwise the whole expression stands
// for the value (nothing for `ErrorOr<void>`). It replaces the hand-written
// "look at the result, return its error" step, so a function reads as the
// steps it takes. It uses a statement expression, which GCC and Clang both
// accept, because a plain function cannot return from its caller.
#define TRY(...)                                                                                             \
    ({                                                                                                       \
        auto&& kelvary_try_result = (__VA_ARGS__);                                                           \
        if (kelvary_try_result.is_error()) [[unlikely]]                                                      \
            return kelvary_try_result.error();                                                               \
        kelvary_try_result.release_value();                                                                  \
    })
