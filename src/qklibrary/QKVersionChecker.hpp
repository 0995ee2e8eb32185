#pragma once

// The update gate: when remote configuration asks for a newer build ("MinimumVersionCode" above the
// build's `versionCode`), the blocked-version content is shown on a content stack of its own, above
// every other content, and sends the user to the store. It keeps no state: each call reads remote
// configuration afresh.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKVersionChecker {

inline constexpr const char* kModuleName = "QKVersionChecker";
inline constexpr const char* kContentStackModule = "QKContentStack";
inline constexpr const char* kBlockedVersionContentModule =
    "QKContents.QKContentBlockedVersion.QKContentBlockedVersion";
inline constexpr const char* kMinimumVersionCodeKey = "MinimumVersionCode";
inline constexpr const char* kDoesntCloseKey = "VersionBlockerPopupDoesntClose";

// "MinimumVersionCode" of remote configuration; 0 when it cannot be read as a number.
double getMinimumVersionCode();
// True when the minimum is at most the build's `versionCode`. Raises when the build settings have no
// numeric `versionCode`.
bool validateAppVersion();
// A new started content stack with the blocked-version content pushed and started on it, given
// {callback, finishStack = true, canClose = not "VersionBlockerPopupDoesntClose"}. The content calls
// the callback with "later" or "update" when it closes. Answers the stack.
Value showBlockedVersionPopup(const Value& callback = {});

// The module table; registered under libPath .. "QKVersionChecker".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKVersionChecker
