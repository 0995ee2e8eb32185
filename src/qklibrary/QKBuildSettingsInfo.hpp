#pragma once

// Which build this is: the build settings file "QKBuildSettings.json" of the read-only resources,
// one JSON object written by the build, read once per run. A missing, unreadable or undecodable
// file (or one that is no object) leaves the module without a value: `get` answers null and the
// failure goes to the error sink with a message that names the file and the reason; callers that
// must go on substitute their defaults. Loaded by name (libPath .. "QKBuildSettingsInfo") the module
// is the decoded object with the method `usesFeature`, and its absence is a load failure.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"

namespace qk::QKBuildSettingsInfo {

inline constexpr const char* kFileName = "QKBuildSettings.json";
inline constexpr const char* kModuleName = "QKBuildSettingsInfo";

struct BuildSettings {
    // The decoded object as it is, with `usesFeature` added.
    TablePtr table;

    std::string appName;
    std::string buildName;
    std::string bundleId;
    std::string version;
    // `versionCode` as written: a number or a numeric text.
    Value versionCode;
    std::string firebaseProjectId;
    std::optional<std::string> parseEnvironment;
    std::vector<std::string> usesFeatures;

    // `versionCode` as a number; nothing when it is missing or no numeric text.
    std::optional<double> versionCodeNumber() const;
    // True when `usesFeatures` holds the feature ("firebase", "push", "icloud",
    // "googleplaygameservices_savedgames"); false without the list.
    bool usesFeature(std::string_view feature) const;
};

// Decodes the file's text; nothing and the reason in `error` when it is no JSON object.
std::optional<BuildSettings> parse(std::string_view text, std::string* error = nullptr);

// The build settings of this run, or null (reported once per run).
std::shared_ptr<const BuildSettings> get();

// Defines the module's run-time name (libPath .. "QKBuildSettingsInfo") in the registry.
void defineModule(const std::string& libPath);

}  // namespace qk::QKBuildSettingsInfo
