#pragma once

// The ready ad objects of one ad type, grouped by network, with observers of additions and removals.
// Each observer is called with the storage and the ad object, in the order it was appended.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qklibrary/QKAds/AdObject.hpp"

namespace qk {

class AdObjectStorage : public Object {
public:
    using Observer = std::function<void(AdObjectStorage&, const TablePtr& adObject)>;

    static std::shared_ptr<AdObjectStorage> new_() { return std::shared_ptr<AdObjectStorage>(new AdObjectStorage()); }
    std::string typeName() const override { return "AdObjectStorage"; }

    static constexpr const char* kModuleName = "QKAds.AdObjectStorage";
    // Registers the module {new ()} under libPath .. "QKAds.AdObjectStorage" unless the name has a
    // definition.
    static void defineModule(const std::string& libPath);

    // `callbacks.add` and `callbacks.remove`: the owner appends its observers here.
    std::vector<Observer>& addCallbacks() { return addCallbacks_; }
    std::vector<Observer>& removeCallbacks() { return removeCallbacks_; }

    // The network's set, created empty on first use.
    std::set<TablePtr>& getStorageForNetwork(const AdNetworkPtr& network);
    // Into the set of its `network`, then every add observer.
    void add(const TablePtr& adObject);
    // Out of the set of its `network`, then every remove observer (also when it was not stored).
    void remove(const TablePtr& adObject);
    bool isNetworkEmpty(const AdNetworkPtr& network) const;
    bool isEmpty() const;
    // Those networks of the list that hold at least one ad object.
    std::set<AdNetworkPtr> getNetworksSetWithStorageFromArray(const std::vector<AdNetworkPtr>& networks) const;

private:
    AdObjectStorage() = default;
    static AdNetworkPtr requireNetwork(const TablePtr& adObject);
    void notify(std::vector<Observer> observers, const TablePtr& adObject);

    std::map<AdNetworkPtr, std::set<TablePtr>> storage_;
    std::vector<Observer> addCallbacks_;
    std::vector<Observer> removeCallbacks_;
};

using AdObjectStoragePtr = std::shared_ptr<AdObjectStorage>;

}  // namespace qk
