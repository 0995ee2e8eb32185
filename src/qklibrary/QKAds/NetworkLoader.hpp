#pragma once

// The network registry: which registry names exist, which network module serves each name and which
// ad types each serves; it loads one instance per name for the whole run, initialises it for an ad
// type and records it among the type's initialised networks.
//
// A registry name may be followed by "-" and digits ("chartboost-2") for a further instance of the
// same network, serving that network's types. Modules are loaded by their path under the library
// path ("qklibrary.QKAds.Modules.QKDummyBanner"); the value found there is a `NetworkModule`, a
// `NetworkModuleFactory` (one instance per name), or a dynamic table (served through
// `TableNetworkModule`; a table with `getInstance` makes one table per name). A module table without
// `getInstance` is one instance for every name that leads to it; its `name` is that of the last load.
//
// The registry holds every instance it handed out for the whole run: nothing here is held weakly.

#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk::NetworkLoader {

inline constexpr const char* kModuleName = "QKAds.NetworkLoader";

struct RegistryEntry {
    const char* name;
    const char* modulePath;  // under the library path
    std::vector<const char*> types;
};
// The fixed table of registry names.
const std::vector<RegistryEntry>& registry();

// The registry name a name stands for ("chartboost" for "chartboost-2"), or nothing.
std::optional<std::string> baseName(const std::string& name);
bool networkExists(const std::string& name);
bool isNetworkOfType(const std::string& name, const std::string& type);
// Raises "NetworkLoader: unknown ad type '<type>'" for a type outside the five.
std::vector<std::string> availableNetworksOfType(const std::string& type);

// The memoised instance; nothing when the module does not load ("NetworkLoader: Failed to load module
// '%s': %s" is printed and the next call tries again).
NetworkModulePtr getInstance(const std::string& name);
void addExtraConfigurationToNetwork(const std::string& name, const std::string& type, const TablePtr& table);

// Registers a network entry for an ad type and answers the instance, or nothing: a disabled entry, a
// name outside the registry or one that does not serve the type answer nothing silently; a module
// that does not load, whose `init` answers false or raises (reported as an unhandled error) prints
// "QKAds :: Warning :: Network '%s': Couldn't load module or failed to initialize.".
NetworkModulePtr initializeNetwork(const Value& entry, const std::string& type, const NetworkCallbacks& callbacks);
bool isInitializedForType(const std::string& name, const std::string& type);
std::vector<NetworkModulePtr> getInitializedNetworkOfType(const std::string& type);
// The instance initialised for the type under that name, or null.
NetworkModulePtr initializedNetwork(const std::string& name, const std::string& type);

// The type-level configuration an entry gives a type: `<type>Weight`, else `weight`, else 0;
// `<type>BackfillPriority`, else `backfillDefault`; `<type>TryNext` when `withTryNext`.
NetworkConfiguration configurationOf(const Value& entry, const std::string& type, double backfillDefault,
                                     bool withTryNext);

void defineModule(const std::string& libPath);

}  // namespace qk::NetworkLoader
