#pragma once

// The banner ad type: one banner at a time at a position and anchor set beforehand.
//
// A weighted draw under the configuration screen "BannerScreen" picks the network; a network that
// fails or does not answer within 15000 ms is hidden and replaced by the backfill networks, lowest
// priority first, each tried once per run of failures; a shown banner is hidden and drawn again every
// `cyclingPeriod` seconds (none when 0 or less). At most one request is open: a request made while
// one is unanswered is queued (only the latest queued name remains).
//
// Each registry name has an explicit request state: none, waiting (its `showBanner` is unanswered) or
// canceled (unanswered, and hidden since). A failure is handled on a 1 ms tracked delayed call; the
// failed name is settled at once when the answer arrives, so a cancel-all that stops the deferral
// leaves no request open and the next `showBanner` asks anew. The response and cycle timers are exempt
// from cancel-all.

#include <optional>
#include <string>

#include "platform/Value.hpp"
#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk::QKBanner {

inline constexpr const char* kModuleName = "QKAds.QKBanner";
inline constexpr const char* kScreen = "BannerScreen";
inline constexpr const char* kDebugNetwork = "dummyBanner";
inline constexpr double kResponseTimeLimit = 15000;

enum class RequestState { none, waiting, canceled };

void addNetwork(const Value& entry);
void showBanner(const std::optional<std::string>& name = std::nullopt);
void hideBanner();
void setBannerPosition(double x, double y);
void setAnchorPoint(const std::optional<BannerAnchor>& anchor);
void setConfiguration(const Value& config);
void setDebugMode(bool flag);

RequestState requestState(const std::string& name);
// Whether a banner is marked shown (requested and not hidden since).
bool isShown();

void defineModule(const std::string& libPath);

}  // namespace qk::QKBanner
