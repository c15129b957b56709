#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccessAuthority.h"
#include "AppConfig.h"
#include "AssetTable.h"
#include "Error.h"
#include "ProductInfo.h"

namespace kelvary {

// Everything that makes the application what it is, built once on the builder
// thread and handed whole to the shell, which reads it without a lock.
struct AppDescription {
    AppConfig config;
    ProductInfo product;
    std::optional<RgbaImage> default_window_icon;
    std::optional<RgbaImage> app_icon;
    AssetTable assets;
    // Behind a pointer so the description stays movable while the authority
    // keeps its own lock.
    std::unique_ptr<AccessAuthority> authority;
    PageIsolation pattern;
    std::optional<std::vector<std::string>> global_page_scripts;
};

// Builds the description from compiled-in constants, in this order:
// configuration, product information, permission table and authority. The
// first part that fails is the one reported.
[[nodiscard]] ErrorOr<AppDescription> build_app_description(AssetTable assets);

} // namespace kelvary
