/*
 * Adds a back-key listener to the interstitial handling of PluginAdapter. The listener goes on the
 * stack just before a show and comes off through removeListener, called either by the plug-in's
 * signal or by the key press itself. Both need the same function object, so it is built at the
 * first show and kept for later ones.
 */
#include "qklibrary/QKNatives/QKMobileCore.hpp"

#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKMobileCore {

namespace {

using namespace QKNatives;

constexpr const char* kRemoveBackKey = "registerRemoveBackKeyListener";

class Network : public PluginAdapter {
public:
    Network() : PluginAdapter(Traits{.pluginName = kPluginName, .types = {kInterstitial}}) {}
    std::string typeName() const override { return "QKMobileCore"; }
    void endOfRun() override {
        PluginAdapter::endOfRun();
        backKeyListener_ = Function();
    }

protected:
    bool setUp(const Value& networkParams) override {
        PluginAdapter::setUp(networkParams);
        // beforeInterstitialShow asks for the same operation, so no listener goes on the stack
        // when the plug-in has no signal to take it off.
        if (pluginOffers(kRemoveBackKey)) registerWith(kRemoveBackKey, [this](const Values&) { removeListener(); });
        return true;
    }
    void beforeInterstitialShow() override {
        if (!QKGlobals::platform().android || !pluginOffers(kRemoveBackKey)) return;
        if (!backKeyListener_) {
            // The listener only takes itself off the stack: the key it swallows is the plug-in's.
            std::weak_ptr<Object> weak = weak_from_this();
            // Holds the adapter weakly, because the adapter keeps this function in a member and a
            // strong pointer would close an ownership cycle.
            backKeyListener_ = Function::fromVoid([weak](const Values&) {
                if (auto self = std::static_pointer_cast<Network>(weak.lock())) self->removeListener();
            });
        }
        QKBackKeyListeners::Module::insertBackKeyListener(backKeyListener_);
    }

private:
    void removeListener() {
        // The signal can come before the first show or after endOfRun, when there is no function
        // to remove.
        if (backKeyListener_) QKBackKeyListeners::Module::removeBackKeyListener(backKeyListener_);
    }
    Function backKeyListener_;
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKMobileCore
