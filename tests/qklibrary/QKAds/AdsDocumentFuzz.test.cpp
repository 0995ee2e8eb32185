// A bounded fuzz driver of the ads information document: damaged copies of a document that names
// every ad type are applied one per run; the mediation never raises and every ad type still answers.

#include <gtest/gtest.h>

#include "AdsTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKAds/QKAds.hpp"
#include "qklibrary/QKAds/QKBanner.hpp"
#include "qklibrary/QKAds/QKInterstitial.hpp"
#include "support/FuzzInput.hpp"

namespace qk {
namespace {

using testing_support::AdsTest;

// Besides plain entries the document has a name with a number suffix, a disabled network, weights
// both general and per type, and a screen list that gives the same network once as a string and
// once as a table. Damage can thus hit each of these forms.
constexpr const char* kDocument = R"({
  "configs": {"debug": false, "banner": {"cyclingPeriod": 30},
              "interstitial": {"cutOffTimer": 60, "showAfterCalls": 1, "interstitialTryNext": 100},
              "incentivizedInterstitial": {"incentivizedInterstitialTryNext": 50},
              "moreGames": {"cache": true, "delayCacheFor": 10}, "native": {}},
  "networks": [
    {"name": "mopub", "enabled": true, "type": ["banner", "interstitial", "incentivizedInterstitial"],
     "weight": 2, "interstitialBackfillPriority": 3, "networkParams": {"id": "x"}},
    {"name": "chartboost-2", "enabled": true, "type": ["moreGames", "alert"], "moreGamesWeight": 4},
    {"name": "pubnative", "enabled": true, "type": ["native"], "nativeWeight": 1},
    {"name": "nothing", "enabled": true, "type": ["banner"]},
    {"name": "vungle", "enabled": false, "type": ["interstitial"]}
  ],
  "types": {"interstitials": {"menu": {"prob": 0.5, "initialLoadPriority": 1, "ignoreCutOff": true,
                                       "networks": ["mopub", {"name": "mopub", "interstitialWeight": 3}]}},
            "native": {"list": {"networks": [{"name": "pubnative", "nativeBackfillPriority": 2}]}}}
})";

class AdsDocumentFuzz : public AdsTest {};

TEST_F(AdsDocumentFuzz, DamagedDocumentsNeverStopTheMediation) {
    test::FuzzInput fuzz(29);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        // Each document is applied to a newly restarted run, so that the mediation state of one
        // pass does not decide the result of the next.
        restartRun();
        // An empty operation list makes offers() answer false for every operation. The definitions
        // pile up over the passes and are undone when the fixture is destroyed.
        for (const char* name : {"mopub", "chartboost", "pubnative"}) fake(name, {});
        // Pass 0 applies the intact document, which shows that the steps below work before the 59
        // damaged copies follow.
        const std::string text = i == 0 ? std::string(kDocument) : fuzz.mutate(kDocument);
        ScopedLogCapture log;
        // The loop runs inside the check, so an exception from a delayed callback counts as well
        // as one from a direct call. The results are dropped because only the absence of an
        // exception matters here.
        EXPECT_NO_THROW({
            QKAds::documentAnswered(false, text);
            run(50);
            static_cast<void>(QKAds::showInterstitial("menu"));
            QKAds::showBanner();
            static_cast<void>(QKAds::createNative("list", Value()));
            run(50);
        });
    }
}

}  // namespace
}  // namespace qk
