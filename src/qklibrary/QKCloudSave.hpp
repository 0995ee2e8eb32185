#pragma once

// Cloud save: backs the save archive (QKSaveArchive) up to the backend of the build
// (CloudSaveBackend.hpp) and brings it back.
//
// `init` (config) runs once per run: it needs QKSaveArchive ("QKSaveArchive must exist", and the
// game's QKSaveArchiveConfig), fills `periodicSaveIntervalInMilliseconds` (300000) and
// `skipPeriodicCommit`, picks the backend and, when the setting "QKCloudSavePeriodicCommitEnabled"
// (default false) is on and the commit is not skipped, starts the periodic commit: at once, or on the
// Google store once {"QKGameNetwork", "Connected"} is signalled ({"QKGameNetwork", "Error"} ends the
// wait and nothing starts in this run).
//
// `commit` notifies {"kQKCommitDataToDisk"} first, so that the archive holds the current settings,
// then hands the backend the archive of the tracked files. The periodic commit commits at once and
// then every interval; when cloud save is not available it switches itself off (the setting is
// stored false) and notifies {"QKCloudSave", "PeriodicSaveFailed"}.
//
// `restore` (options {onConfirmationRequested, onLoadFailure, onArchiveIncompatible, onDataFailure,
// disableLogDataFailure}) sends the hit ("QK-Cloud Save", "Restore Request"), shows the activity
// indicator and loads; when the backend answers, the indicator goes and:
// - a damaged archive: ("QK-Cloud Save", "Decode Archive Failure") and "Cloud Save decode archive
//   failed: %s" to the error sink (unless `disableLogDataFailure`), then `onDataFailure` ();
// - files of a data version the app can move forward to: ("QK-Cloud Save", "Restore Has Data"),
//   then `onConfirmationRequested` {onAccept, gameInformation}; `onAccept` sends ("QK-Cloud Save",
//   "Restore Apply") and restores the files, which ends the app. A restore that cannot write every
//   file keeps the old ones, reports "Cloud Save restore write failed: %s", calls `onDataFailure` ()
//   and the app keeps running;
// - a newer header, no contents version (or one that is no number), a newer data version:
//   ("QK-Cloud Save", "Restore Invalid Data"), "Cloud Save restore with invalid data",
//   `onArchiveIncompatible` ();
// - no success or no data: ("QK-Cloud Save", "Restore Load Failure"), "Cloud Save restore load
//   failed", `onLoadFailure` ().
// The missing dialogues are native alerts of localised texts; in the confirmation only the first
// button accepts, and the second button or closing it does nothing.
//
// Misuse raises: "QKCloudSave not initialized", "Attempting to commit when cloud save is not
// available", "Attempting to restore when cloud save is not available", "Key must be in
// QKCloudSave.Strings".

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKCloudSave {

inline constexpr const char* kModuleName = "QKCloudSave";
inline constexpr const char* kPeriodicCommitSetting = "QKCloudSavePeriodicCommitEnabled";
inline constexpr double kDefaultPeriodicSaveInterval = 300000;
inline constexpr const char* kHitCategory = "QK-Cloud Save";
inline constexpr const char* kUnavailableReasons = "UnavailableReasons";

struct Config {
    double periodicSaveIntervalInMilliseconds = kDefaultPeriodicSaveInterval;
    bool skipPeriodicCommit = false;
    // Raises "QKCloudSave: `<field>` must be ..." for a field of the wrong kind; the interval must
    // be a number above 0.
    static Config fromValue(const Value& config);
};

struct RestoreOptions {
    Function onConfirmationRequested;  // ({onAccept, gameInformation})
    Function onLoadFailure;
    Function onArchiveIncompatible;
    Function onDataFailure;
    bool disableLogDataFailure = false;
    static RestoreOptions fromValue(const Value& options);
};

void init(const Config& config = {});
void commit();
void restore(RestoreOptions options = {});
bool isAvailableForThisPlatform();
bool isCurrentlyAvailable();
void setPeriodicCommitEnabled(bool flag);
bool getPeriodicCommitEnabled();
// Whether the periodic timer runs now.
bool isPeriodicCommitRunning();
std::optional<std::string> getBackendName();
std::optional<std::string> getStringFor(const std::string& key);

// The module table {init, commit, restore, isAvailableForThisPlatform, isCurrentlyAvailable,
// setPeriodicCommitEnabled, getPeriodicCommitEnabled, getBackendName, getStringFor, Strings};
// registered under libPath .. "QKCloudSave".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKCloudSave
