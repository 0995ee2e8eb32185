#pragma once

// The Chartboost network ("chartboost") over the plug-in "QKNChartboost": interstitials prepared per
// screen, rewarded videos and the more-games page.
//
// Set-up: `init` raises "QKChartboost - missing app info" without `appId` or `appSignature`, also
// without the plug-in; then `init` (appId, appSignature), the video start and stop signals, the
// interstitial loaded (ok, screen), rewarded loaded and rewarded closed callbacks.
//
// Interstitials: one slot per screen, one pending prepare callback for all screens (the last
// request's). A loaded report for a screen fills that screen's slot and answers the pending callback
// whatever screen it asked for; the ad types ignore an object of another screen.
//
// The back key: while an interstitial, a rewarded video or the more-games page is up, the adapter's
// listener is on top of the back-key stack and hands the key to the plug-in's `backKeyPressed`
// (when it has one); it leaves the stack when the ad closes (and when the more-games page fails).
// A more-games failure counts only while a show is pending: a late failure after the page closed
// calls no `fail`.

#include "qklibrary/QKNatives/PluginAdapter.hpp"

#include <map>

namespace qk::QKChartboost {

inline constexpr const char* kModuleName = "QKNatives.QKChartboost";
inline constexpr const char* kPluginName = "QKNChartboost";

class Network : public QKNatives::PluginAdapter {
public:
    Network();
    std::string typeName() const override { return "QKChartboost"; }

    void prepareInterstitial(const std::string& screen, const OnPrepared& onPrepared) override;
    void displayInterstitial(const TablePtr& adObject, const std::string& screen) override;
    TablePtr getPreparedInterstitial(const std::string& screen) override;
    bool validateCache(const TablePtr& adObject) override;
    void enableMoreGamesCache() override;
    void showMoreGames() override;
    void endOfRun() override;

    // Whether the adapter's back-key listener is on the stack.
    bool hasBackKey() const { return backKeyGiven_; }
    bool isMoreGamesPending() const { return moreGamesPending_; }

protected:
    void checkParameters(const Value& networkParams) override;
    void setUpCall(const Value& networkParams) override;
    void registerTypeCallbacks(const NetworkCallbacks& callbacks) override;
    void registerLoadedCallbacks() override;
    void interstitialClosed() override { takeBackKey(); }
    void beforeRewardedShow() override { giveBackKey(); }
    void beforeRewardedClosed() override { takeBackKey(); }

private:
    void interstitialLoadedFor(bool ok, const std::string& screen);
    void giveBackKey();
    void takeBackKey();

    std::map<std::string, TablePtr> slots_;
    Function backKeyListener_;
    bool backKeyGiven_ = false;
    bool moreGamesPending_ = false;
};

void defineModule(const std::string& libPath);

}  // namespace qk::QKChartboost
