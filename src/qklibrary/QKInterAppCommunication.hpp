#pragma once

// Opens another of the maker's apps through its app link with a signed payload naming this app
// {bundleId, appName, data}, or, when no app takes the link, that app's store page. An app is a
// descriptor {scheme, appleID, nookAppEAN, bundleID} or a key of the game's module
// QKInterAppCommunicationConfig (under libConfigPath; absent counts as empty).
//
// `redirectTo` logs "qk_cross" {qk_cross_schema, qk_cross_has_app}; when the link did not open it
// also sends the hit "QK-Cross Promotion" / "Will open app : <this app's name>" and opens the store
// page. A key the configuration lacks does nothing.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKInterAppCommunication {

inline constexpr const char* kModuleName = "QKInterAppCommunication";
inline constexpr const char* kConfigModule = "QKInterAppCommunicationConfig";  // under libConfigPath

// The descriptor, or nil.
Value resolve(const Value& app);
// Answers whether the link opened.
bool redirectTo(const Value& app, const Value& data = {}, const Value& options = {});
bool isInstalled(const Value& app);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKInterAppCommunication
