#pragma once

// The version of the app's stored data. At every start `init` moves it forward to the version the
// build expects, through the numbered fixtures of the game's module QKVersionConfig {version,
// fixtures, initialSetup}: fixture n brings the data from version n - 1 to n, and the version is
// stored after each one, so a migration that stops at a failing fixture starts again there next
// launch. A fresh install runs `initialSetup` instead. `init` also reports the first install
// ("QK-General", "Install") and each update ("QK-General", "Update") to analytics and records the
// install time.
//
// A data version is a whole number from 0 up. A stored value that is anything else (a fraction, a
// negative or text) is reported once per run and read as no version, so the launch runs the initial
// setup and stores the configured version over it. The walk to a newer version costs one step per
// fixture, however far apart the versions are; a target that is not finite raises.
//
// Settings: "QKVersionNumber" (the data version), "kLoggedVersion", "kAppInstallTime",
// "kAppInstallLocalDateTime". A fixture or setup entry is a function, or a table {module, load} /
// {module, init} naming a function of a module. A fixture answers true when it succeeded.

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKVersion {

inline constexpr const char* kModuleName = "QKVersion";
inline constexpr const char* kConfigModule = "QKVersionConfig";  // under libConfigPath
inline constexpr const char* kVersionNumberKey = "QKVersionNumber";
inline constexpr const char* kLoggedVersionKey = "kLoggedVersion";
inline constexpr const char* kInstallTimeKey = "kAppInstallTime";
inline constexpr const char* kInstallLocalDateTimeKey = "kAppInstallLocalDateTime";
inline constexpr const char* kLocalDateTimeFormat = "%Y-%m-%d %H:%M:%S %Z";

// Loads QKVersionConfig and the settings store and sets the global kQKVersionNumber.
void load();

// True when a data version was stored already (the app ran before).
bool init();
void forwardToVersion(double target);
bool canForwardToVersion(double version);
Value loadFixture(const Value& fixture);
// The stored data version, or nothing (also for a stored value that is no version).
Value getVersion();
// Asserts a number, then writes and saves it.
void setVersion(const Value& version);
bool isFirstSession();
Value getInstallTime();
Value getInstallLocalDateTime();

// The module table; registered under libPath .. "QKVersion".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKVersion
