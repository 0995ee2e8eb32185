#include "qklibrary/QKAds/AdConstants.hpp"

#include "qklibrary/QKGlobals.hpp"

namespace qk::AdConstants {

void load() {
    for (const char* signal : {kQKAdsWillStartVideo, kQKAdsDidStopVideo, kQKAdsIncentivizedInterstitialLoaded,
                               kQKAdsIncentivizedInterstitialUnavailable}) {
        QKGlobals::defineSignal(signal);
    }
}

}  // namespace qk::AdConstants
