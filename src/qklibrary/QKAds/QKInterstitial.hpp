#pragma once

// The interstitial ad type: full-screen ads requested by the app on named screens.
//
// Per screen: a network ordering with a show probability, a preload priority and the cut-off time
// between two interstitials, and a cache of ready ad objects. A load queue prepares ads one screen at
// a time in one loader coroutine, resumed only from 0 ms delayed calls. Every display is an
// impression ("qk_ads_impression") with session, screen and installation counters; the installation
// counters ("showCount", "impressionTotal") are the logical table "QKInterstitialInfo.json", whose
// `showCount` holds back the first `showAfterCalls` requests of an installation.
//
// A request (`showInterstitial`) on a screen the document does not list counts as "defaultScreen"
// (probability 0.3, never preloaded). It answers true when it displayed an ad or queued a load that
// will display one on success; the screen stays pending until `ignorePendingInterstitial`.
//
// A network that raises inside `displayInterstitial` has shown nothing: the raise is reported as an
// unhandled error, the on-screen mark and its guard are cleared, no counter, impression or display
// time is recorded, and the ad object still leaves the caches (it is spent).
//
// Every timer here is exempt from cancel-all. Time away on resume comes from the wall clock.

#include <optional>
#include <string>

#include "platform/Value.hpp"
#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk::QKInterstitial {

inline constexpr const char* kModuleName = "QKAds.QKInterstitial";
inline constexpr const char* kDefaultScreen = "defaultScreen";
inline constexpr const char* kInfoFile = "QKInterstitialInfo.json";
inline constexpr const char* kDebugNetwork = "dummyInterstitial";
inline constexpr double kPrepareTimeLimit = 15000;
inline constexpr double kOnScreenGuard = 15000;

// Loading the module for this run: the global kQKInterstitialClosedEvent, the native key-value
// plug-in, the system-event listener and the counters record. Every operation loads it.
void load();

TablePtr hasInterstitialReady(const std::string& screen);
bool showInterstitial(const std::string& screen);
void addNetwork(const Value& entry);
void addScreensInfo(const Value& screens);
void setConfiguration(const Value& config);
void setDebugMode(bool flag);
void ignorePendingInterstitial();
NetworkModulePtr isOnScreen();
void printDebugInformation();

// The counters record as stored.
double showCount();
double impressionTotal();

void defineModule(const std::string& libPath);

}  // namespace qk::QKInterstitial
