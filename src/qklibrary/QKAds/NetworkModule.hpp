#pragma once

// The contract every ad network module implements, as the ad types drive it.
//
// A network module is one object for all the registry names that lead to it, or a factory that makes
// one object per registry name (`NetworkModuleFactory`). The object the registry hands out is the
// `AdNetwork` the loader and the storage take; the registry gives it its `name` and its per-type and
// per-screen configuration (`NetworkConfiguration`).
//
// No module offers every operation: `offers` tells which ones a module has, and the ad types ask it
// before calling an optional one. The operations a module does not offer do nothing (answer false or
// nothing). Everything runs on the main loop.
//
// Ad objects are tables compared by identity: a module makes a fresh one for every ad that becomes
// ready and may set `screen` and fields of its own; the core adds `network` and `networkOrder`.
//
// A module registered by name as a dynamic table (a test double, a module written against the dynamic
// interface) is served through `TableNetworkModule`, an adapter over the table: `init` and
// `isAvailable` are called as plain functions, every other operation as a method (the table first).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKAds/AdObject.hpp"

namespace qk {

// Per ad type of one network instance: all three set by the registry; the per-screen form holds any
// of them.
struct NetworkConfiguration {
    std::optional<double> weight;
    std::optional<double> backfillPriority;
    std::optional<double> tryNextTime;  // ms
};

enum class NetworkField { weight, backfillPriority, tryNextTime };

// The callbacks one ad type hands to a network in `init`; only those of `type` are ever set.
struct NetworkCallbacks {
    std::string type;
    std::function<void()> blockUI;                    // banner
    std::function<void()> close;                      // interstitial, moreGames
    std::function<void()> click;                      // interstitial, incentivizedInterstitial
    std::function<void(const TablePtr&)> invalidate;  // interstitial, incentivizedInterstitial
    std::function<void(const TablePtr&)> available;   // incentivizedInterstitial
    std::function<void()> fail;                       // moreGames

    // The dynamic form: a table with one key, the type, holding that type's functions.
    TablePtr toTable() const;
    // Reads the entry `type` of a dynamic callbacks table.
    static NetworkCallbacks fromTable(const TablePtr& byType, const std::string& type);
};

// {dx, dy}: fractions of the banner's width and height.
struct BannerAnchor {
    double dx = 0;
    double dy = 0;
    static std::optional<BannerAnchor> fromValue(const Value& anchor);
};

// A native ad's view and its information (keys of `nativeAdInfo`).
struct NativeAdView {
    DisplayObjectPtr view;
    std::function<TablePtr()> getInfo;
};

class NetworkModule : public AdNetwork {
public:
    enum class Operation {
        simulateAutoCache,
        showBanner,
        hideBanner,
        prepareInterstitial,
        displayInterstitial,
        getPreparedInterstitial,
        validateCache,
        prepareIncentivizedInterstitial,
        showIncentivizedInterstitial,
        enableMoreGamesCache,
        showMoreGames,
        prepareNative,
        createNative,
    };
    // (ok, registry name); without a name the answer is for the banner type's current network.
    using OnLoaded = std::function<void(bool ok, const std::optional<std::string>& name)>;
    // (ok, ad object or null), once or more.
    using OnPrepared = std::function<void(bool ok, const TablePtr& adObject)>;
    using OnClosed = std::function<void(bool watched)>;

    std::string typeName() const override { return "NetworkModule"; }

    // --- The contract ---

    virtual bool offers(Operation) const { return false; }
    // True when the network is ready; called once per ad type, each time with that type's callbacks.
    virtual bool init(const Value& networkParams, const NetworkCallbacks& callbacks) = 0;
    virtual bool isAvailable() const { return false; }
    virtual void simulateAutoCache(const std::string& /*type*/) {}
    virtual void showBanner(double /*x*/, double /*y*/, const std::optional<BannerAnchor>& /*anchor*/,
                            const OnLoaded& onLoaded) {
        if (onLoaded) onLoaded(false, std::nullopt);
    }
    virtual void hideBanner() {}
    virtual void prepareInterstitial(const std::string& /*screen*/, const OnPrepared& onPrepared) {
        if (onPrepared) onPrepared(false, nullptr);
    }
    virtual void displayInterstitial(const TablePtr& /*adObject*/, const std::string& /*screen*/) {}
    virtual TablePtr getPreparedInterstitial(const std::string& /*screen*/) { return nullptr; }
    virtual bool validateCache(const TablePtr& /*adObject*/) { return true; }
    virtual void prepareIncentivizedInterstitial(const OnPrepared& onPrepared) {
        if (onPrepared) onPrepared(false, nullptr);
    }
    virtual void showIncentivizedInterstitial(const TablePtr& /*adObject*/, const OnClosed& /*onClosed*/) {}
    virtual void enableMoreGamesCache() {}
    virtual void showMoreGames() {}
    virtual void prepareNative(const std::string& /*screen*/, const OnPrepared& onPrepared) {
        if (onPrepared) onPrepared(false, nullptr);
    }
    // The view, or nothing when the network could not build one.
    virtual std::optional<NativeAdView> createNative(const TablePtr& /*adObject*/, const std::string& /*screen*/,
                                                     const Value& /*options*/) {
        return std::nullopt;
    }

    // --- What the registry adds ---

    std::string name() const override { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // The type's own try-next delay, looked up without a screen.
    std::optional<double> tryNextTime(const std::string& networkType) const override {
        return getConfigurationField(networkType, std::nullopt, NetworkField::tryNextTime);
    }
    void addConfiguration(const std::string& type, NetworkConfiguration configuration);
    void addExtraConfiguration(const std::string& type, const std::string& screen, NetworkConfiguration configuration);
    // The per-screen value when one is set, else the type-level value, else nothing.
    std::optional<double> getConfigurationField(const std::string& type, const std::optional<std::string>& screen,
                                                NetworkField field) const;
    // Keys copied by `addExtraConfigurationToNetwork`; network modules may read them.
    TablePtr extraConfig(const std::string& type);

private:
    std::string name_;
    std::map<std::string, NetworkConfiguration> typeConfig_;
    std::map<std::string, std::map<std::string, NetworkConfiguration>> screenConfig_;
    std::map<std::string, TablePtr> extraConfig_;
};

using NetworkModulePtr = std::shared_ptr<NetworkModule>;

// A module that makes one instance per registry name, created on first request.
class NetworkModuleFactory : public Object {
public:
    std::string typeName() const override { return "NetworkModuleFactory"; }
    virtual NetworkModulePtr getInstance(const std::string& name) = 0;
};

// The adapter over a module's dynamic table.
class TableNetworkModule : public NetworkModule {
public:
    explicit TableNetworkModule(TablePtr module);
    const TablePtr& table() const { return module_; }

    bool offers(Operation operation) const override;
    bool init(const Value& networkParams, const NetworkCallbacks& callbacks) override;
    bool isAvailable() const override;
    void simulateAutoCache(const std::string& type) override;
    void showBanner(double x, double y, const std::optional<BannerAnchor>& anchor, const OnLoaded& onLoaded) override;
    void hideBanner() override;
    void prepareInterstitial(const std::string& screen, const OnPrepared& onPrepared) override;
    void displayInterstitial(const TablePtr& adObject, const std::string& screen) override;
    TablePtr getPreparedInterstitial(const std::string& screen) override;
    bool validateCache(const TablePtr& adObject) override;
    void prepareIncentivizedInterstitial(const OnPrepared& onPrepared) override;
    void showIncentivizedInterstitial(const TablePtr& adObject, const OnClosed& onClosed) override;
    void enableMoreGamesCache() override;
    void showMoreGames() override;
    void prepareNative(const std::string& screen, const OnPrepared& onPrepared) override;
    std::optional<NativeAdView> createNative(const TablePtr& adObject, const std::string& screen,
                                             const Value& options) override;

private:
    Values method(const char* name, Values args);
    TablePtr module_;
};

namespace NetworkModuleNames {
// The contract's name of an operation ("prepareInterstitial").
const char* of(NetworkModule::Operation operation);
}  // namespace NetworkModuleNames

}  // namespace qk
