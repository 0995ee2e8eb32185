#pragma once

// The older generation of the library's handling of the platform's property tweens, reached only by
// the name "QKTransition-v1" (found under "qklibrary.old.").
//
// Loading it (once per run) keeps the tween service in use under `QK.old` (transitionTo,
// transitionFrom, transitionDissolve, transitionCancel) and installs a recorder in its place for the
// rest of the run (QKTransition::setPlatformTweens), so that every tween started through the
// library is recorded and `cancelAll` cancels them all. The recorder starts each tween through the
// saved operations of `QK.old`.
//
// Weakly held: the tracked list and each table's `transitions` only refer to handles; a handle that
// nothing else holds drops out. Neither is ever emptied: `cancelAll` and `cancelAllTransitions`
// cancel and leave the entries.
//
// Tween slots (`addTransitionControlsToTable`, also a global function and the module's only field):
// the table gets `transitions` (weak) and `startTransition` (key, handle), `cancelTransition` (key),
// `cancelAllTransitions` (). `startTransition` with a handle alone appends it and answers its index;
// with a key it cancels what the key holds, stores the handle there and answers the key.

#include <memory>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKTransitionV1 {

inline constexpr const char* kModuleName = "old.QKTransition-v1";  // under libPath

// Loads the module for this run when it has not loaded: saves the service in use and installs the
// recorder.
void load();

// The recorder's operations. `tracked` true or nil records the handle; anything else does not.
Value to(const Value& target, const TablePtr& params, const Value& tracked = {});
Value from(const Value& target, const TablePtr& params, const Value& tracked = {});
Value dissolve(const Value& out, const Value& in, const Value& time, const Value& delay, const Value& tracked = {});
// Cancels a handle through `QK.old.transitionCancel`; nil is ignored.
void cancel(const Value& handle);
// Cancels every handle of the tracked list; the list is not emptied.
void cancelAll();
// The tracked list (weak values).
TablePtr tracked();

// Gives a table (or object) its tween slots; answers its `transitions`.
TablePtr addTransitionControlsToTable(const Value& object);
Value startTransition(const Value& object, const Value& keyOrHandle, const Value& handle = {});
void cancelTransition(const Value& object, const Value& key);
void cancelAllTransitions(const Value& object);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKTransitionV1
