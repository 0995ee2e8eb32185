#pragma once

// The Parse back-end client for a game: loading the module prepares the client plug-in
// "plugin.parse" from the game's QKParseConfig and answers it with a few additions. Without the
// plug-in the client is the substitute DummyQKParse, whose `Cloud.run` and `User.logInWithFacebook`
// fail 500 ms later (the `error` callback with an empty table) and whose `User.current` answers
// nothing; loading over it skips the calls it lacks and installs the additions all the same.
//
// Loading, in order: the plug-in (or "QKParse: plugin.parse is unavaiable, using DummyQKParse" and
// the substitute); the social client QKFB; the configuration, whose `userVersion` must be a number
// ("QKParse :: ERROR :: Bad QKParseConfig.userVersion, expected number, got <type> instead.");
// `ErrorCodes`; the local datastore (`enableLocalDatastore`); `init` (appId, clientKey, serverUrl);
// automatic users (`enableAutomaticUser`); in a safe call, the current installation, checked to be
// an object, saved; on iOS and Android a listener of "notification" events that sets a non-empty
// `token` on the installation and saves it; the additions.
//
// The credentials and the endpoint are settings of the build: `appId`, `clientKey` and `serverUrl`
// of QKParseConfig when it gives them as texts, else `parseAppId`, `parseClientKey` and
// `parseServerUrl` of the build settings (QKBuildSettings.json). They are handed to the client and
// never written to the log.
//
// Additions: `callCallback` (name, callbacks), `combineCallbacks` (first, second), `Query.findAll`
// {query, step = 100, callbacks}, `Object.createProxy` (object), `Object.createTableProxy` (table),
// and, when the client lacks them, `FacebookUtils` {isLinked -> false, unlink and logIn failing 500 ms
// later} and `User.logInWithFacebook` (as that `logIn`). A callbacks table {success, error} may lack
// either; an absent one does nothing.
//
// `findAll` asks pages of `step` results (limit step, skip offset) until one has fewer than step,
// then calls `success` with every result in order; a page's error goes to `error` and ends the walk.
// A `step` that is no whole number from 1 raises "QKParse: findAll - `step` must be a whole number
// from 1, got <value>" before anything is asked (0 would ask for empty pages for ever).

#include <string>

#include "platform/Value.hpp"

namespace qk::QKParse {

inline constexpr const char* kModuleName = "QKParse";
inline constexpr const char* kDummyModuleName = "DummyQKParse";
inline constexpr const char* kPluginName = "plugin.parse";
inline constexpr const char* kConfigModule = "QKParseConfig";  // under libConfigPath
inline constexpr double kDummyFailureDelayMs = 500;
inline constexpr double kDefaultStep = 100;

// The error codes installed as `ErrorCodes`.
TablePtr errorCodes();

// The substitute client.
TablePtr makeDummy();

// Loading: the prepared client (the plug-in's, or the substitute).
Value load();

// The additions, also reachable alone.
Function callCallback(const Value& name, const Value& callbacks);
TablePtr combineCallbacks(const Value& first, const Value& second);
void findAll(const Value& options);
TablePtr createProxy(const Value& object);
TablePtr createTableProxy(const Value& table);

// Registers libPath .. "QKParse" (loading it runs `load`) and libPath .. "DummyQKParse".
void defineModule(const std::string& libPath);

}  // namespace qk::QKParse
