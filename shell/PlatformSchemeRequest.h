#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bridge/SchemeTypes.h"
#include "description/Error.h"

namespace kelvary {

// One custom-scheme request as the web view delivered it, waiting for its
// answer. The platform fills in the method, address and headers when it hands
// the request over; the body is read only when asked for, so a request can be
// judged by its headers before any of its body is taken in. Main thread only:
// the owner hops there before finishing.
class PlatformSchemeRequest {
public:
    virtual ~PlatformSchemeRequest() = default;

    // The method, address and headers; the body stays empty until
    // `read_body()` puts it here. The owner may move them out once it has
    // read the body: finishing never needs them.
    [[nodiscard]] SchemeRequest& request() { return m_request; }

    // Reads the whole body into `request().body`, refusing one of more than
    // `limit` bytes.
    [[nodiscard]] virtual ErrorOr<void> read_body(std::size_t limit) = 0;

    // Hands the response to the web view. Called at most once, like
    // `finish_with_error()`.
    virtual void finish(SchemeResponse) = 0;
    // Ends the request as a failed load: the page sees a network error.
    virtual void finish_with_error(std::string_view text) = 0;

protected:
    SchemeRequest m_request;
};

} // namespace kelvary
