#include "qklibrary/QKPluginWrappers/QKLeadbolt.hpp"

#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKLeadbolt {

namespace {

using namespace QKNatives;

class Network : public PluginAdapter {
public:
    Network() : PluginAdapter(Traits{.pluginName = kPluginName, .types = {kInterstitial}}) {}
    std::string typeName() const override { return "QKLeadbolt"; }

    bool init(const Value& networkParams, const NetworkCallbacks& callbacks) override {
        if (callbacks.type == kInterstitial) close_ = callbacks.close;
        if (!inited_ && hasPlugin()) {
            callPlugin("startSession", {networkParams["apiKey"]});
            auto keep = std::static_pointer_cast<Network>(self());
            const auto listener = Function::fromVoid([keep](const Values& a) { keep->event(arg(a, 0)); });
            callPlugin("init", {Value(Table::make({{"listener", listener}}))});
            inited_ = true;
        }
        return inited_;
    }
    void prepareInterstitial(const std::string&, const OnPrepared& onPrepared) override {
        if (interstitialStorage_) {
            answer(onPrepared, true, interstitialStorage_);
            return;
        }
        if (!hasPlugin()) {
            answer(onPrepared, false, nullptr);
            return;
        }
        interstitialLoadedCallback_ = onPrepared;
        callPlugin("loadModuleToCache", {kAdUnit});
    }
    void displayInterstitial(const TablePtr& adObject, const std::string&) override {
        if (!adObject || adObject != interstitialStorage_) return;
        displayPending_ = true;
        callPlugin("loadModule", {kAdUnit});
        interstitialStorage_.reset();
    }
    bool validateCache(const TablePtr&) override { return true; }
    void endOfRun() override {
        PluginAdapter::endOfRun();
        close_ = nullptr;
    }

private:
    void event(const Value& e) {
        const std::string phase = e["phase"].stringOr("");
        if (phase == "onModuleCached") {
            interstitialStorage_ = Table::make();
            answer(interstitialLoadedCallback_, true, interstitialStorage_);
        } else if (phase == "onModuleLoaded") {
            displayPending_ = false;
            if (!QKBackKeyListeners::Module::isLockedBy(Value(token_))) QKBackKeyListeners::Module::lock(Value(token_));
        } else if (phase == "onModuleClosed") {
            auto keep = std::static_pointer_cast<Network>(self());
            AdSupport::after(
                5,
                [keep] {
                    const Value token(keep->token_);
                    if (QKBackKeyListeners::Module::isLockedBy(token)) QKBackKeyListeners::Module::unlock(token);
                },
                true);
            if (close_) safely(close_);
        } else if (phase == "onModuleFailed") {
            if (displayPending_) {
                displayPending_ = false;
                if (close_) safely(close_);
            } else {
                answer(interstitialLoadedCallback_, false, nullptr);
            }
        }
    }

    // The back-key lock holds it weakly; the adapter keeps it for the run.
    const TablePtr token_ = Table::make({{"_name", "QKLeadbolt"}});
    std::function<void()> close_;
    bool displayPending_ = false;
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKLeadbolt
