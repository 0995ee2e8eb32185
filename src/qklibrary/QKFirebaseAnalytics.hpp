#pragma once

// The analytics module "firebase" over the Firebase analytics plug-in "plugin.firebase_analytics",
// with user properties, the user id and the instance id. Active only in builds with the feature
// "firebase": loading it then loads the plug-in (a silent substitute when it is missing), calls its
// `init`, adds the module to the analytics facade and, in debug builds, sets the user id "test-user".
// Without the feature nothing is added, `setUserId` and `setUserProperty` do nothing after their
// checks and `getInstanceId` answers an empty text.
//
// Firebase's limits: event names of at most 32 characters, parameter keys of at most 24 (after the
// prefixes "qk_", "qad_", "current_" and "delta_" at the start of a key are shortened, in that order,
// to "q", "qad", "c_" and "d_"), texts of at most 36; a longer text keeps its first and last halves.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKFirebaseAnalytics {

inline constexpr const char* kModuleName = "QKFirebaseAnalytics";
inline constexpr const char* kName = "firebase";
inline constexpr const char* kPluginName = "plugin.firebase_analytics";
inline constexpr std::size_t kEventNameLimit = 32;
inline constexpr std::size_t kKeyLimit = 24;
inline constexpr std::size_t kValueLimit = 36;

void load();
// Whether the build has the feature (and so the plug-in).
bool isActive();

// The shortened parameter key (before the 24-character cut).
std::string shortenKey(const std::string& key);

// The plug-in's `logEvent` with the name and the shortened parameters (nothing for none).
void track(const std::string& name, const TablePtr& parameters);
// Raises "Trying to push an invalid value type to Firebase" for a value that is no text, number or nil.
void setUserProperty(const std::string& name, const Value& value);
// Raises "Firebase userId must be a string" for an id that is no text.
void setUserId(const Value& id);
std::string getInstanceId();

// The module table {name, track, setUserProperty, setUserId, getInstanceId}, the same table the
// facade holds; registered under libPath .. "QKFirebaseAnalytics".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKFirebaseAnalytics
