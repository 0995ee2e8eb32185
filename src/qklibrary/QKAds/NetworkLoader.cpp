/*
 * Turns a registry name into a live network module and tracks which modules have been initialised
 * for which ad type. A name is first reduced to its registry entry, the entry's module is required
 * and turned into a `NetworkModule`, and the result is memoised under the full name.
 * `initializeNetwork` builds on that path: it checks the entry, runs the module's `init`, stores
 * the type's configuration and only then records the instance, so the three lookups of initialised
 * networks see nothing that failed half-way. All the maps live in one state object reached through
 * the current loop. `defineModule` puts the same functions behind a dynamic table, checking
 * argument types on the way in.
 */
#include "qklibrary/QKAds/NetworkLoader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::NetworkLoader {

namespace {

using namespace AdConstants::networkTypes;

// What one run has loaded and initialised; nothing is ever removed.
struct State {
    explicit State(Loop&) {}
    // Keyed by the full name, so "chartboost" and "chartboost-2" have an entry each although both
    // load the same module path.
    std::map<std::string, NetworkModulePtr> instances;
    // One adapter per module table, so that two names of one table share its instance.
    std::map<const void*, NetworkModulePtr> adapters;
    // Ad type first, then full name. One instance appears under several types when it was
    // initialised for each of them.
    std::map<std::string, std::map<std::string, NetworkModulePtr>> initialized;
};

// Fetched from the current loop at each call instead of being kept in a static, so what is loaded
// belongs to that loop.
State& state() { return *kernel::perLoop<State>(kernel::loop()); }

// Empty text is no number, and the plain range test keeps the answer independent of the locale and
// well defined for negative `char` values.
bool isDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pointer leads into the static registry table, so it stays valid for the rest of the program.
// Null means that the name, with or without a numeric suffix, is not registered.
const RegistryEntry* entryOf(const std::string& name) {
    const auto base = baseName(name);
    if (!base) return nullptr;
    for (const auto& entry : registry()) {
        if (*base == entry.name) return &entry;
    }
    return nullptr;
}

// The table's address can serve as the key because the adapter holds the table: while the entry
// exists the address cannot be reused by another table. The reference into the map lets the first
// call fill the slot in place.
NetworkModulePtr adapterFor(const TablePtr& table) {
    auto& adapter = state().adapters[table.get()];
    if (!adapter) adapter = std::make_shared<TableNetworkModule>(table);
    return adapter;
}

// The instance a module's value gives for a name.
NetworkModulePtr instanceFrom(const Value& module, const std::string& name) {
    // The native forms are tried before the dynamic one. Null from here makes `getInstance` report
    // a load failure.
    if (auto network = module.as<NetworkModule>()) return network;
    if (auto factory = module.as<NetworkModuleFactory>()) return factory->getInstance(name);
    if (module.isTable()) {
        const Value getInstance = module["getInstance"];
        if (getInstance.isFunction()) {
            // Called as a method, with the module itself first and the full name second, so a
            // module can tell "chartboost" from "chartboost-2". Just the first result counts.
            const Value instance = arg(getInstance.asFunction()({module, name}), 0);
            if (auto network = instance.as<NetworkModule>()) return network;
            // If `getInstance` answers the same table for two names, both share one adapter, since
            // the adapter is found by table and not by name.
            if (instance.isTable()) return adapterFor(instance.asTable());
            return nullptr;
        }
        return adapterFor(module.asTable());
    }
    return nullptr;
}

// Must list the same types the registry table uses: a type added there but not here would make
// `availableNetworksOfType` raise.
bool isKnownType(const std::string& type) {
    return type == banner || type == interstitial || type == incentivizedInterstitial || type == moreGames ||
           type == native;
}

}  // namespace

// Built on the first call and unchanged afterwards, which is what lets `entryOf` hand out pointers
// into it. The order of the rows is also the order of the names `availableNetworksOfType` answers.
const std::vector<RegistryEntry>& registry() {
    static const std::vector<RegistryEntry> table = {
        {"dummyInterstitial", "QKAds.Modules.QKDummyInterstitial", {interstitial}},
        {"dummyBanner", "QKAds.Modules.QKDummyBanner", {banner}},
        {"dummyIncentivizedInterstitial", "QKAds.Modules.QKDummyIncentivizedInterstitial", {incentivizedInterstitial}},
        {"chartboost", "QKNatives.QKChartboost", {interstitial, incentivizedInterstitial, moreGames}},
        {"mopub", "QKNatives.QKMoPub", {banner, interstitial, incentivizedInterstitial}},
        {"vungle", "QKNatives.QKVungle", {interstitial, incentivizedInterstitial}},
        {"applovin", "QKNatives.QKAppLovin", {interstitial, incentivizedInterstitial}},
        {"inmobi", "QKNatives.QKInMobi", {banner, interstitial}},
        {"adx", "QKNatives.QKAdX", {banner, interstitial}},
        {"mobilecore", "QKNatives.QKMobileCore", {interstitial}},
        {"startapp", "QKNatives.QKStartApp", {banner, interstitial}},
        {"amazon", "QKNatives.QKAmazonAds", {banner}},
        {"leadbolt", "QKPluginWrappers.QKLeadbolt", {interstitial}},
        {"vmax", "QKNatives.QKVmax", {banner, interstitial}},
        {"adcolony", "QKNatives.QKAdcolony", {interstitial, incentivizedInterstitial}},
        {"pubnative", "QKPluginWrappers.QKPubNative", {native}},
        {"supersonic", "QKNatives.QKSupersonic", {interstitial, incentivizedInterstitial}},
        {"mediabrix", "QKAds.Modules.QKMediaBrix", {interstitial, incentivizedInterstitial}},
        {"smaato", "QKNatives.QKSmaato", {banner, interstitial}},
    };
    return table;
}

std::optional<std::string> baseName(const std::string& name) {
    for (const auto& entry : registry()) {
        const std::string base = entry.name;
        if (name == base) return base;
        // The size test demands at least one character after the dash. For "chartboost-2" the base
        // has 10 characters and the name 12, so 12 > 11 holds, position 10 is the dash and "2" is
        // left for the digit test. "chartboost-" has 11 and is refused, and "chartboost-a" fails
        // on its suffix. As no registry name contains a dash, at most one row can match.
        if (name.size() > base.size() + 1 && name.compare(0, base.size(), base) == 0 && name[base.size()] == '-' &&
            isDigits(name.substr(base.size() + 1)))
            return base;
    }
    return std::nullopt;
}

bool networkExists(const std::string& name) { return entryOf(name) != nullptr; }

bool isNetworkOfType(const std::string& name, const std::string& type) {
    const auto* entry = entryOf(name);
    if (!entry) return false;
    // `type` is a `std::string`, so this compares the text and not the pointers of the table's
    // literals.
    return std::any_of(entry->types.begin(), entry->types.end(), [&](const char* t) { return type == t; });
}

std::vector<std::string> availableNetworksOfType(const std::string& type) {
    if (!isKnownType(type)) throw Error(fmt::format("NetworkLoader: unknown ad type '{}'", type));
    std::vector<std::string> names;
    for (const auto& entry : registry()) {
        if (isNetworkOfType(entry.name, type)) names.push_back(entry.name);
    }
    return names;
}

// Loading is lazy: the first request for a name runs the module's code, later ones are a map
// lookup. An unregistered name answers null without a warning, unlike a module that fails to load.
NetworkModulePtr getInstance(const std::string& name) {
    auto& s = state();
    if (const auto found = s.instances.find(name); found != s.instances.end()) return found->second;
    const auto* entry = entryOf(name);
    if (!entry) return nullptr;
    const std::string path = QKGlobals::libPath() + entry->modulePath;
    NetworkModulePtr instance;
    try {
        const Value module = QKRequire::require(path);
        instance = instanceFrom(module, name);
        // Thrown inside the `try` so that a value of the wrong kind ends in the same warning as a
        // module that raises.
        if (!instance) throw Error("the module is no network module");
    } catch (const std::exception& e) {
        logWarning(fmt::format("NetworkLoader: Failed to load module '{}': {}", path, e.what()));
        return nullptr;
    }
    instance->setName(name);
    // Stored last, after every step that can fail, so a failed load leaves no entry behind to be
    // found by the next call.
    s.instances[name] = instance;
    return instance;
}

// Loads the network if it is not loaded yet. Keys are merged into the type's existing extra table:
// a key given again replaces its old value, and keys not mentioned stay.
void addExtraConfigurationToNetwork(const std::string& name, const std::string& type, const TablePtr& table) {
    const auto instance = getInstance(name);
    if (!instance || !table) return;
    const TablePtr extra = instance->extraConfig(type);
    table->forEach([&](const Value& key, const Value& value) {
        extra->set(key, value);
        return true;
    });
}

NetworkConfiguration configurationOf(const Value& entry, const std::string& type, double backfillDefault,
                                     bool withTryNext) {
    NetworkConfiguration c;
    const Value typeWeight = entry[type + "Weight"];
    // The type's own weight wins whenever it is a number, zero included: an entry with `weight` 5
    // and `<type>Weight` 0 gives 0, not 5.
    c.weight = typeWeight.isNumber() ? typeWeight.asNumber() : entry["weight"].numberOr(0);
    c.backfillPriority = entry[type + "BackfillPriority"].numberOr(backfillDefault);
    if (withTryNext) {
        const Value tryNext = entry[type + "TryNext"];
        // Otherwise the field stays empty, so a lookup can tell "no delay configured" from a delay
        // of 0.
        if (tryNext.isNumber()) c.tryNextTime = tryNext.asNumber();
    }
    return c;
}

NetworkModulePtr initializeNetwork(const Value& entry, const std::string& type, const NetworkCallbacks& callbacks) {
    if (!entry.isTable() || !entry["enabled"].truthy() || !entry["name"].isString()) return nullptr;
    const std::string name = entry["name"].asString();
    if (!networkExists(name) || !isNetworkOfType(name, type)) return nullptr;
    NetworkModulePtr initialized;
    // An exception from the module must not stop the caller from setting up its other networks, so
    // all module code runs in here. Success is signalled through `initialized`, which is assigned
    // last: any early return or exception leaves it null.
    QKUtil::safeCall([&]() -> Values {
        const auto instance = getInstance(name);
        if (!instance) return {};
        NetworkCallbacks given = callbacks;
        // The type argument overrides whatever type the callbacks carried, so a module files them
        // under the type being initialised.
        given.type = type;
        if (!instance->init(entry["networkParams"], given)) return {};
        // Needs both the module's support and an entry value equal to `true`; another truthy value
        // such as 1 or a string is not enough.
        if (instance->offers(NetworkModule::Operation::simulateAutoCache) &&
            entry[type + "SimulateAutoCache"] == Value(true))
            instance->simulateAutoCache(type);
        instance->addConfiguration(type, configurationOf(entry, type, AdConstants::kDefaultBackfillPriority, true));
        initialized = instance;
        return {};
    });
    if (!initialized) {
        logWarning(
            fmt::format("QKAds :: Warning :: Network '{}': Couldn't load module or failed to initialize.", name));
        return nullptr;
    }
    // Recorded under the name used in the entry, suffix included. Initialising the same pair again
    // replaces the record instead of adding a second one.
    state().initialized[type][name] = initialized;
    return initialized;
}

bool isInitializedForType(const std::string& name, const std::string& type) {
    const auto& byType = state().initialized;
    const auto found = byType.find(type);
    return found != byType.end() && found->second.count(name) > 0;
}

// The list follows the map's order, by name, not the order of initialisation or any weight;
// callers that need priorities must sort. It is a copy, so it can be walked while further networks
// are initialised.
std::vector<NetworkModulePtr> getInitializedNetworkOfType(const std::string& type) {
    std::vector<NetworkModulePtr> list;
    const auto& byType = state().initialized;
    if (const auto found = byType.find(type); found != byType.end()) {
        for (const auto& [name, instance] : found->second) list.push_back(instance);
    }
    return list;
}

// Matches the full name exactly: a type initialised with "chartboost-2" alone has nothing under
// "chartboost". It never loads a module, unlike `getInstance`.
NetworkModulePtr initializedNetwork(const std::string& name, const std::string& type) {
    const auto& byType = state().initialized;
    const auto found = byType.find(type);
    if (found == byType.end()) return nullptr;
    const auto instance = found->second.find(name);
    return instance == found->second.end() ? nullptr : instance->second;
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({
            {"networkExists", Function::fromValue([](const Values& a) {
                 // The type test comes first because a dynamic caller may pass anything; a value
                 // that is no string answers false instead of being converted.
                 return Value(arg(a, 0).isString() && networkExists(arg(a, 0).asString()));
             })},
            {"isNetworkOfType", Function::fromValue([](const Values& a) {
                 return Value(arg(a, 0).isString() && arg(a, 1).isString() &&
                              isNetworkOfType(arg(a, 0).asString(), arg(a, 1).asString()));
             })},
            {"availableNetworksOfType", Function::fromValue([](const Values& a) {
                 auto list = Table::make();
                 for (const auto& name : availableNetworksOfType(arg(a, 0).stringOr(""))) list->append(name);
                 return Value(list);
             })},
            {"getInstance", Function::fromValue([](const Values& a) {
                 const auto instance = arg(a, 0).isString() ? getInstance(arg(a, 0).asString()) : nullptr;
                 return instance ? Value(instance) : Value();
             })},
            {"isInitializedForType", Function::fromValue([](const Values& a) {
                 return Value(isInitializedForType(arg(a, 0).stringOr(""), arg(a, 1).stringOr("")));
             })},
            {"initializeNetwork", Function::fromValue([](const Values& a) {
                 const std::string type = arg(a, 1).stringOr("");
                 // The dynamic caller passes the functions of this one type directly, while
                 // `fromTable` expects them under a type key, so they are wrapped in a one-key
                 // table first.
                 const auto callbacks = NetworkCallbacks::fromTable(Table::make({{type, arg(a, 2)}}), type);
                 const auto instance = initializeNetwork(arg(a, 0), type, callbacks);
                 return instance ? Value(instance) : Value();
             })},
        }));
    });
}

}  // namespace qk::NetworkLoader
