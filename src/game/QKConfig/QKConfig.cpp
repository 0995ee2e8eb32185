#include "game/QKConfig/QKConfig.hpp"

#include "game/QKConfig/BuildAccounts.hpp"
#include "platform/Engine.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game::QKConfig {

TablePtr makeConfigQK() {
    // `debug` is on in the shipped configuration; `nookAppEAN`, `libFolder` and `forceImmersive`
    // stay unset, so their readers take their defaults, and so does `debugTools` unless the command
    // line asked for the developer tools.
    TablePtr config = Table::make({
        {"debug", true},
        {"appstoreID", BuildAccounts::kAppstoreId},
        {"androidBundle", BuildAccounts::kAndroidBundle},
        {"libPath", "qklibrary."},
        {"libConfigPath", "QKConfig."},
        {"libAssetsFolder", "qklibrary/QKAssets/"},
    });
    if (Engine::exists() && Engine::current().options().debugTools) config->set("debugTools", true);
    return config;
}

TablePtr makeStore() { return Table::make({{"apple", true}, {"google", false}, {"amazon", false}}); }

TablePtr makeRequireConfig(const std::string& libPath) {
    return Table::make({{"widget", Value(libPath + "widgetLibrary.widget")}});
}

Value load() {
    TablePtr config = makeConfigQK();
    TablePtr store = makeStore();
    TablePtr aliases = makeRequireConfig(config->get("libPath").asString());
    QKGlobals::setConfigQK(config);
    QKGlobals::setQKStore(store);
    QKGlobals::setQKRequireConfig(aliases);
    return Value(Table::make({{"configQK", config}, {"QKStore", store}, {"QKRequireConfig", aliases}}));
}

void defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) { return load(); });
}

}  // namespace qk::game::QKConfig
