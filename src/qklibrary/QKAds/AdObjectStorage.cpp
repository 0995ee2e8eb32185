/*
 * Keeps ad objects in one set per network, found through the network each object names. Adding and
 * removing change the set first and then run the observers, so these see the new state. An
 * object's network must stay the same while it is stored, or remove looks in another set.
 */
#include "qklibrary/QKAds/AdObjectStorage.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

AdNetworkPtr AdObjectStorage::requireNetwork(const TablePtr& adObject) {
    const auto network = AdObject::networkOf(adObject);
    if (!network) {
        throw Error("AdObjectStorage: an ad object must name its network");
    }
    return network;
}

std::set<TablePtr>& AdObjectStorage::getStorageForNetwork(const AdNetworkPtr& network) { return storage_[network]; }

// Observers run on a copy of the list, so one may append or remove observers while it runs.
void AdObjectStorage::notify(std::vector<Observer> observers, const TablePtr& adObject) {
    for (const auto& observer : observers) {
        observer(*this, adObject);
    }
}

void AdObjectStorage::add(const TablePtr& adObject) {
    // Adding an object twice keeps one entry but runs the observers again.
    getStorageForNetwork(requireNetwork(adObject)).insert(adObject);
    notify(addCallbacks_, adObject);
}

void AdObjectStorage::remove(const TablePtr& adObject) {
    getStorageForNetwork(requireNetwork(adObject)).erase(adObject);
    notify(removeCallbacks_, adObject);
}

bool AdObjectStorage::isNetworkEmpty(const AdNetworkPtr& network) const {
    // Looked up with find, so asking about an unknown network creates no entry.
    const auto found = storage_.find(network);
    return found == storage_.end() || found->second.empty();
}

bool AdObjectStorage::isEmpty() const {
    // Removal leaves empty sets behind, so each set is checked, not the map's size.
    for (const auto& [network, ads] : storage_) {
        if (!ads.empty()) return false;
    }
    return true;
}

std::set<AdNetworkPtr> AdObjectStorage::getNetworksSetWithStorageFromArray(
    const std::vector<AdNetworkPtr>& networks) const {
    // A network listed twice appears once, and the list's order is not kept.
    std::set<AdNetworkPtr> holding;
    for (const auto& network : networks) {
        if (!isNetworkEmpty(network)) holding.insert(network);
    }
    return holding;
}

void AdObjectStorage::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values&) { return Value(new_()); })}}));
    });
}

}  // namespace qk
