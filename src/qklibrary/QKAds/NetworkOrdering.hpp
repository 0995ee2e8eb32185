#pragma once

// For one ad type and one screen: the networks sorted by backfill priority and, on demand, an ordered
// list made by a weighted draw of the first network followed by the backfill networks.
//
// A draw: the networks whose weight is above 0 are the candidates, one is drawn in proportion to its
// weight from the engine's random source; it goes first whatever its priority; the others follow in
// ascending backfill priority, those whose priority is 0 or less (or missing) left out. Without a
// candidate the list is the backfill part alone.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk {

using NetworkList = std::vector<NetworkModulePtr>;

class NetworkOrdering {
public:
    // Sorts `networks` by ascending backfill priority (a network without one last).
    NetworkOrdering(std::string networkType, std::string screenName, NetworkList networks);

    const std::string& networkType() const { return networkType_; }
    const std::string& screenName() const { return screenName_; }
    const NetworkList& networks() const { return networks_; }

    // Draws from the networks, keeps the list as the last ordered list and answers it.
    const NetworkList& generateNewOrderedNetworkList();
    // Draws from those networks that are in the set; not kept.
    NetworkList generateOrderedNetworkListWithOnly(const std::set<AdNetworkPtr>& only) const;
    // The last ordered list, drawn first when there is none.
    const NetworkList& getOrderedNetworkList();
    // 1-based position in `networks`, or nothing.
    std::optional<std::size_t> hasNetwork(const AdNetworkPtr& network) const;
    std::optional<double> getNetworkField(const NetworkModulePtr& network, NetworkField field) const;

    // "{ network a:0x..., network b:0x..., }".
    static std::string describe(const NetworkList& list);

private:
    NetworkList draw(NetworkList from) const;

    std::string networkType_;
    std::string screenName_;
    NetworkList networks_;
    std::optional<NetworkList> last_;
};

}  // namespace qk
