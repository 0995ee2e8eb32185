/*
 * Gives each registry name its own banner and interstitial adapter over a separate native module.
 * `getInstance` has the factory plug-in create a module, resolves the answered name and hands the
 * result to a new adapter, which is kept for later calls. During set-up the adapter stores both
 * ids, and these then decide whether a banner or an interstitial may be requested, so requests
 * made before set-up are refused.
 */
#include "qklibrary/QKNatives/QKAdX.hpp"

#include <map>

#include "platform/Error.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKNatives/BannerAdapter.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/WPAdBridges.hpp"

namespace qk::QKAdX {

namespace {

using namespace QKNatives;

PluginAdapter::Traits instanceTraits() {
    return PluginAdapter::Traits{
        .pluginName = "QKNAdX", .types = {kBanner, kInterstitial}, .autorefresh = true, .bannerClick = true};
}

class Instance : public BannerAdapter {
public:
    explicit Instance(Value native) : BannerAdapter(instanceTraits(), Options{}, std::move(native)) {}
    std::string typeName() const override { return "QKAdX"; }

protected:
    void checkParameters(const Value& p) override {
        // One id is enough: with only `interstitialId` given the check passes, and
        // `canRequestBanner` later answers false.
        if (p["bannerId"].isNil() && p["interstitialId"].isNil())
            throw Error("QKAds :: Error :: QKAdX requires at least a bannerId or an interstitialId");
    }
    void setUpCall(const Value& p) override {
        // The ids are stored even when nil, and a nil one still takes its place in the call, so
        // the plug-in's argument order holds.
        bannerId_ = p["bannerId"];
        interstitialId_ = p["interstitialId"];
        callPlugin("init", {bannerId_, interstitialId_});
    }
    bool canRequestInterstitial() const override { return !interstitialId_.isNil(); }

    // Phones 320 x 50 ("phone"); tablets by `tabletBannerSize`: "smallBanner" (the default) 480 x 60,
    // any other 728 x 90.
    void takeBannerSize(const Value& p) override {
        const std::string tabletSize = p["tabletBannerSize"].stringOr("smallBanner");
        if (!isTablet()) {
            sizeName_ = "phone";
            setBannerSize(320, 50);
        } else {
            // The configured name is passed on unchanged: "large" would give 728 x 90 and reach
            // the plug-in as "large".
            sizeName_ = tabletSize;
            tabletSize == "smallBanner" ? setBannerSize(480, 60) : setBannerSize(728, 90);
        }
    }
    Values bannerArguments(double x, double y) const override { return {x, y, sizeName_}; }
    bool canRequestBanner() const override { return !bannerId_.isNil(); }

private:
    std::string sizeName_;
    Value bannerId_;
    Value interstitialId_;
};

class Factory : public NetworkModuleFactory {
public:
    Factory() : factory_(findPlugin(kFactoryName, false, WPAdBridges::kAdxFactoryModule)) {}
    std::string typeName() const override { return "QKAdX"; }

    NetworkModulePtr getInstance(const std::string& name) override {
        // A new name inserts a null slot. If making the adapter throws, the slot stays null and
        // the next call tries again.
        auto& instance = instances_[name];
        // An adapter made without a native module is kept too, so that name stays without one.
        if (!instance) instance = PluginAdapter::make<Instance>(makeNative());
        return instance;
    }

private:
    // A fresh native module of the factory's making, or nil.
    Value makeNative() {
        if (factory_.isNil()) return {};
        const Value make = fieldOf(factory_, "new");
        if (!make.isFunction()) return {};
        // Every call makes another module, hence a single call per adapter; an answer that is not
        // a string counts as none.
        const Value native = arg(make.asFunction()({}), 0);
        if (!native.isString()) return {};
        Plugins* plugins = Plugins::current();
        if (plugins && plugins->has(native.asString())) return plugins->find(native.asString());
        // The Windows Phone bridge makes its instances loadable by their names.
        return QKRequire::require(native.asString());
    }

    Value factory_;
    std::map<std::string, NetworkModulePtr> instances_;
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(std::make_shared<Factory>()); });
}

}  // namespace qk::QKAdX
