/*
 * Sorts the networks once, at construction, and then builds each ordered list by a draw on a copy,
 * so the sorted member is not changed afterwards. generateNewOrderedNetworkList stores its result
 * and hands out a reference to the stored list, which getOrderedNetworkList reuses until the next
 * new draw. The list made for a restricted set goes straight to the caller and leaves the stored
 * one as it was.
 */
#include "qklibrary/QKAds/NetworkOrdering.hpp"

#include <algorithm>

#include "qklibrary/QKMath.hpp"

namespace qk {

NetworkOrdering::NetworkOrdering(std::string networkType, std::string screenName, NetworkList networks)
    : networkType_(std::move(networkType)), screenName_(std::move(screenName)), networks_(std::move(networks)) {
    std::stable_sort(networks_.begin(), networks_.end(), [this](const NetworkModulePtr& a, const NetworkModulePtr& b) {
        const auto pa = getNetworkField(a, NetworkField::backfillPriority);
        const auto pb = getNetworkField(b, NetworkField::backfillPriority);
        // A missing priority on the left is never less, so two networks without one compare as
        // equal and the stable sort keeps their incoming order: 3, none, 1 becomes 1, 3, none.
        if (!pa) return false;
        if (!pb) return true;
        return *pa < *pb;
    });
}

std::optional<double> NetworkOrdering::getNetworkField(const NetworkModulePtr& network, NetworkField field) const {
    return network->getConfigurationField(networkType_, screenName_, field);
}

NetworkList NetworkOrdering::draw(NetworkList list) const {
    std::vector<QKMath::Weighted> candidates;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const double weight = getNetworkField(list[i], NetworkField::weight).value_or(0);
        if (weight > 0) candidates.push_back({static_cast<double>(i), weight});
    }
    NetworkList answer;
    if (const auto drawn = QKMath::drawNumberFromDistribution(candidates)) {
        const auto index = static_cast<std::size_t>(*drawn);
        answer.push_back(list[index]);
        // The list is this call's own copy, so erasing here keeps the drawn network from appearing
        // twice without touching networks_.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // The rest keeps its sorted order; only the networks that may back fill stay.
    for (const auto& network : list) {
        if (getNetworkField(network, NetworkField::backfillPriority).value_or(-1) > 0) answer.push_back(network);
    }
    return answer;
}

const NetworkList& NetworkOrdering::generateNewOrderedNetworkList() {
    // Callers that still hold the reference from an earlier call see the new list after this
    // assignment.
    last_ = draw(networks_);
    return *last_;
}

NetworkList NetworkOrdering::generateOrderedNetworkListWithOnly(const std::set<AdNetworkPtr>& only) const {
    NetworkList from;
    for (const auto& network : networks_) {
        if (only.count(network)) from.push_back(network);
    }
    return draw(std::move(from));
}

const NetworkList& NetworkOrdering::getOrderedNetworkList() {
    if (!last_) return generateNewOrderedNetworkList();
    return *last_;
}

std::optional<std::size_t> NetworkOrdering::hasNetwork(const AdNetworkPtr& network) const {
    for (std::size_t i = 0; i < networks_.size(); ++i) {
        if (networks_[i] == network) return i + 1;
    }
    return std::nullopt;
}

std::string NetworkOrdering::describe(const NetworkList& list) {
    std::string text = "{ ";
    for (const auto& network : list) text += network->describe() + ", ";
    return text + "}";
}

}  // namespace qk
