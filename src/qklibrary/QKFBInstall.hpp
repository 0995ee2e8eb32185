#pragma once

// Registers the app's install with the social network through the maker's native plug-in
// "QKNFacebook" (absent: "Vantor Enterprise: QKNFacebook missing." once, and nothing is sent), with
// `appId` of the game's module QKFBConfig.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKFBInstall {

inline constexpr const char* kModuleName = "QKFBInstall";
inline constexpr const char* kNativeModuleName = "QKNFacebook";
inline constexpr const char* kConfigModule = "QKFBConfig";  // under libConfigPath

void load();
void registerInstall();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKFBInstall
