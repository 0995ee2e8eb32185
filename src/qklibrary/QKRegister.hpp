#pragma once

// Reports the app's installation to the social network through the Facebook plug-in
// ("plugin.facebook.v4"): `register` calls the plug-in's `publishInstall` with no arguments on a
// 0 ms delayed call when the plug-in can be loaded, and does nothing otherwise.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKRegister {

inline constexpr const char* kModuleName = "QKRegister";

void register_();

// The module table {register}.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKRegister
