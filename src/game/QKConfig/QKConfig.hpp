#pragma once

// The library's root configuration, the module "QKConfig" at the root of the module tree. Loading it
// sets the globals `configQK` (the library's configuration table), `QKStore` (the store flags of this
// build) and `QKRequireConfig` (the module loader's aliases), and answers a table holding the three.

#include <string>

#include "platform/Value.hpp"

namespace qk::game::QKConfig {

inline constexpr const char* kModuleName = "QKConfig";

// Fresh tables with this build's values.
TablePtr makeConfigQK();
TablePtr makeStore();
TablePtr makeRequireConfig(const std::string& libPath);

// What loading the module does: sets the three globals and answers {configQK, QKStore, QKRequireConfig}.
Value load();

void defineModule();

}  // namespace qk::game::QKConfig
