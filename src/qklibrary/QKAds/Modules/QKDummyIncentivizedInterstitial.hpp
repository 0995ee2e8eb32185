#pragma once

// The debug rewarded network ("dummyIncentivizedInterstitial"): one instance per registry name
// (`Factory::getInstance`). A preparation downloads one fake ad after `downloadDelay` ms (2000 by
// default; a delayed call exempt from cancel-all); requests made while it runs share it and are
// answered in request order, after `available`. The ad {video} holds a fake video: a global touch
// lock, a grey screen, the close button, "Dummy Interstitial Video" and a countdown "%d seconds left
// for reward" from 5 to "Thanks for \"watching\"."; it slides in from the right over 250 ms. Closing it
// answers `onClosed` (watched) after 0 ms (a tracked delayed call); watched is true once the count
// reached 0.

#include <map>
#include <vector>

#include "qklibrary/QKAds/Modules/DebugViews.hpp"
#include "qklibrary/QKAds/NetworkModule.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/QKPausableTimer.hpp"

namespace qk::QKDummyIncentivizedInterstitial {

inline constexpr const char* kModuleName = "QKAds.Modules.QKDummyIncentivizedInterstitial";

class Video : public DebugViews::FakeView {
public:
    using FakeView::FakeView;
    void build();
    void play();
    bool isWatched() const { return count_ <= 0; }
    int count() const { return count_; }
    std::string countdownText() const;

private:
    int count_ = 5;
    TextObjectPtr countdown_;
    PausableTimerPtr ticks_;
};

class Network : public NetworkModule {
public:
    bool offers(Operation operation) const override {
        return operation == Operation::simulateAutoCache || operation == Operation::prepareIncentivizedInterstitial ||
               operation == Operation::showIncentivizedInterstitial;
    }
    bool init(const Value& networkParams, const NetworkCallbacks& callbacks) override;
    bool isAvailable() const override { return true; }
    void simulateAutoCache(const std::string& type) override;
    void prepareIncentivizedInterstitial(const OnPrepared& onPrepared) override;
    void showIncentivizedInterstitial(const TablePtr& adObject, const OnClosed& onClosed) override;

    const TablePtr& held() const { return storage_; }
    static std::shared_ptr<Video> videoOf(const TablePtr& adObject);

private:
    double downloadDelay_ = 2000;
    std::function<void(const TablePtr&)> available_;
    std::function<void(const TablePtr&)> invalidate_;
    bool autoCache_ = false;
    TablePtr storage_;
    // The ad whose video plays: nothing else holds it once it has been handed out.
    TablePtr playing_;
    std::optional<std::vector<OnPrepared>> pendingDownloadCallbacks_;
};

class Factory : public NetworkModuleFactory {
public:
    NetworkModulePtr getInstance(const std::string& name) override;

private:
    std::map<std::string, NetworkModulePtr> instances_;
};

void defineModule(const std::string& libPath);

}  // namespace qk::QKDummyIncentivizedInterstitial
