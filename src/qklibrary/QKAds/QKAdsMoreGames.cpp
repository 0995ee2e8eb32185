/*
 * Keeps the networks that can show a more-games offer and draws one of them by weight each time an
 * offer is requested. addNetwork initialises an instance, gives it its weight and stores it only
 * if it reported ready; the other functions read that stored list. Availability, drawing and
 * caching use the same test, a weight above 0, so they agree on which networks count.
 */
#include "qklibrary/QKAds/QKAdsMoreGames.hpp"

#include <fmt/format.h>

#include <vector>

#include "platform/Engine.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKAds/NetworkLoader.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKMath.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKAdsMoreGames {

namespace {

using AdConstants::networkTypes::moreGames;

struct State {
    explicit State(Loop&) {}
    std::vector<std::pair<std::string, NetworkModulePtr>> networks;
};

State& state() { return *kernel::perLoop<State>(kernel::loop()); }

// A network without a configured weight counts as 0 and is therefore left out everywhere.
double weightOf(const NetworkModulePtr& network) {
    return network->getConfigurationField(moreGames, std::string(kScreen), NetworkField::weight).value_or(0);
}

// Falls back to the key itself when the translation is not a string, so the alert still has some
// text.
std::string localised(const char* key) {
    const Value text = QKI18n::t(Value(key));
    return text.isString() ? text.asString() : key;
}

// Both endings post the closed notification, so a listener waiting for the offer to end is
// released after a failure too.
NetworkCallbacks callbacks() {
    NetworkCallbacks c;
    c.type = moreGames;
    c.close = [] { AdSupport::notify(AdConstants::kMoreGamesClosedNotification); };
    c.fail = [] {
        AdSupport::notify(AdConstants::kMoreGamesClosedNotification);
        Engine::current().native().alerts().show(localised("QKMoreGames Title"),
                                                 localised("QK Generic Request Error Description"),
                                                 {localised("QK Generic Confirm")}, nullptr);
    };
    return c;
}

}  // namespace

bool hasMoreGamesNetwork() {
    for (const auto& [name, network] : state().networks) {
        if (weightOf(network) > 0) return true;
    }
    return false;
}

void showMoreGames() {
    const auto& networks = state().networks;
    std::vector<QKMath::Weighted> weights;
    // The list index serves as the value to draw. With weights 0, 3 and 1 the candidates are index
    // 1 with weight 3 and index 2 with weight 1, drawn in three and one of four cases.
    for (std::size_t i = 0; i < networks.size(); ++i) {
        const double weight = weightOf(networks[i].second);
        if (weight > 0) weights.push_back({static_cast<double>(i), weight});
    }
    const auto drawn = QKMath::drawNumberFromDistribution(weights);
    // Nothing is drawn without candidates, and the call ends without an offer or a notification.
    if (!drawn) return;
    for (std::size_t i = 0; i < networks.size(); ++i) {
        // Exact comparison of doubles works here because the drawn value was made from the same
        // integer index.
        if (static_cast<double>(i) != *drawn) continue;
        const auto network = networks[i].second;
        QKUtil::safeCall([&]() -> Values {
            network->showMoreGames();
            return {};
        });
    }
}

void addNetwork(const Value& entry) {
    if (!entry.isTable() || !entry["enabled"].truthy() || !entry["name"].isString()) return;
    const std::string name = entry["name"].asString();
    if (!NetworkLoader::networkExists(name) || !NetworkLoader::isNetworkOfType(name, moreGames)) return;
    // Set only after the instance is stored, so a missing instance, a failed init and an error
    // stopped by safeCall all lead to the one warning below.
    bool kept = false;
    QKUtil::safeCall([&]() -> Values {
        const auto instance = NetworkLoader::getInstance(name);
        if (!instance) return {};
        const bool ready = instance->init(entry["networkParams"], callbacks());
        // The more-games weight is its own: `weight` is not consulted.
        instance->addConfiguration(
            moreGames, NetworkConfiguration{entry["moreGamesWeight"].numberOr(1), std::nullopt, std::nullopt});
        // The weight was added before this point, so a stored network already has one when it is
        // first looked up.
        if (ready) {
            state().networks.emplace_back(name, instance);
            kept = true;
        }
        return {};
    });
    if (!kept)
        AdSupport::print(
            fmt::format("QKAds :: Warning :: Network '{}': Couldn't load module or failed to initialize.", name));
}

void setConfiguration(const Value& config) {
    // Only the boolean true switches caching on; a string or a number does not.
    if (config["cache"] != Value(true)) return;
    AdSupport::after(config["delayCacheFor"].numberOr(0), [] {
        QKUtil::safeCall([]() -> Values {
            // The list is read when the delay has run, not when it is set. applyDocument depends
            // on this, as it applies the configuration before it adds the networks.
            for (const auto& [name, network] : state().networks) {
                if (weightOf(network) > 0) network->enableMoreGamesCache();
            }
            return {};
        });
    });
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({
            {"hasMoreGamesNetwork", Function::fromValue([](const Values&) { return Value(hasMoreGamesNetwork()); })},
            {"showMoreGames", Function::fromVoid([](const Values&) { showMoreGames(); })},
            {"addNetwork", Function::fromVoid([](const Values& a) { addNetwork(arg(a, 0)); })},
            {"setConfiguration", Function::fromVoid([](const Values& a) { setConfiguration(arg(a, 0)); })},
        }));
    });
}

}  // namespace qk::QKAdsMoreGames
