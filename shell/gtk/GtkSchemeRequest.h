#pragma once

#include <memory>

#include <webkit/webkit.h>

#include "GObjectPtr.h"
#include "shell/PlatformSchemeRequest.h"

namespace kelvary {

// A WebKitGTK custom-scheme request in the portable form: the one place its
// method, address, headers and body are read, and the one place the portable
// response becomes a WebKitGTK response.
class GtkSchemeRequest final : public PlatformSchemeRequest {
public:
    explicit GtkSchemeRequest(WebKitURISchemeRequest*);

    [[nodiscard]] ErrorOr<void> read_body(std::size_t limit) override;
    void finish(SchemeResponse) override;
    void finish_with_error(std::string_view text) override;

private:
    GObjectPtr<WebKitURISchemeRequest> m_native;
};

} // namespace kelvary
