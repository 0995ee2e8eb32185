#pragma once

// The more-games offer of the ad networks: one network drawn by its more-games weight (looked up
// under "MoreGamesScreen"; 1 unless the entry gives `moreGamesWeight`) shows its offer. Its `close`
// posts kMoreGamesClosedNotification; its `fail` posts the same and shows the generic request error
// alert. `setConfiguration` with `cache` asks every network of weight above 0 to keep its offer
// loaded, `delayCacheFor` ms later (a delayed call exempt from cancel-all).

#include "platform/Value.hpp"

namespace qk::QKAdsMoreGames {

inline constexpr const char* kModuleName = "QKAds.QKAdsMoreGames";
inline constexpr const char* kScreen = "MoreGamesScreen";

bool hasMoreGamesNetwork();
void showMoreGames();
void addNetwork(const Value& entry);
void setConfiguration(const Value& config);

void defineModule(const std::string& libPath);

}  // namespace qk::QKAdsMoreGames
