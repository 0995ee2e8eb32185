#pragma once

// One scriptable ad-network plug-in for the adapters' tests.
//
// The fake offers every operation the adapters call on a plug-in (`kOperations`), less those a case
// names absent. Each call is recorded as a line, the operation's name followed by its arguments
// that are not functions ("init app-1 sig-1", "showInterstitial menu", "setAutorefresh false"), in
// `calls`, with its arguments in `args`. An operation answers what `answers` holds for it (nothing
// by default), or what `handlers` computes. The functions handed to a "register..." operation (and
// the `listener` of a table argument, as the Leadbolt plug-in takes it) are kept, the last
// registration first in line, and the test fires them with `fire`.
//
// `ScopedFakeAdPlugin` registers a fake under a name in the running engine's plug-in registry for
// its scope. `setPlatformFlags` sets the `platform` flags of the run; `ScopedNativeInfo` registers a
// "QKNNativeInfo" plug-in answering the advertising id (and the native point scale) of the case. Both must
// be set up before the module under test is first loaded, as a device has them from the start.
//
// The fake holds what it is given, as a plug-in holds its listeners; `clear` lets go of them (the
// scoped registration does it when it ends, so no listener outlives the test).

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/Value.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk::test {

class FakeAdPlugin {
public:
    static inline const std::vector<std::string> kOperations = {
        "init",
        "startSession",
        "new",
        "registerInterstitialClosedCallback",
        "registerInterstitialClickedCallback",
        "registerInterstitialLoadedCallback",
        "registerInterstitialInvalidatedCallback",
        "registerIncentivizedInterstitialLoadedCallback",
        "registerIncentivizedInterstitialClosedCallback",
        "registerIncentivizedInterstitialClickedCallback",
        "registerIncentivizedInterstitialAvailabilityChangedCallback",
        "registerVideoCallbacks",
        "registerMoreGamesClosedCallback",
        "registerMoreGamesFailCallback",
        "registerRemoveBackKeyListener",
        "registerBlockInterface",
        "registerBannerLoadedCallback",
        "registerBannerClickedCallback",
        "setAutorefresh",
        "cacheInterstitial",
        "showInterstitial",
        "hasInterstitialReady",
        "cacheIncentivizedInterstitial",
        "showIncentivizedInterstitial",
        "hasIncentivizedInterstitialReady",
        "showMoreGames",
        "enableMoreGamesCache",
        "backKeyPressed",
        "showBanner",
        "hideBanner",
        "loadModuleToCache",
        "loadModule",
        "load",
        "isLoaded",
        "show",
    };

    explicit FakeAdPlugin(std::set<std::string> absent = {}) : table_(Table::make()) {
        // An adapter may keep the table past the fake; its calls then answer nothing.
        std::weak_ptr<FakeAdPlugin*> weak = alive_;
        for (const auto& name : kOperations) {
            if (absent.count(name)) continue;
            table_->set(name, Value(Function([weak, name](const Values& a) {
                            const auto fake = weak.lock();
                            return fake ? (*fake)->call(name, a) : Values{};
                        })));
        }
    }
    ~FakeAdPlugin() {
        alive_.reset();
        clear();
    }
    FakeAdPlugin(const FakeAdPlugin&) = delete;
    FakeAdPlugin& operator=(const FakeAdPlugin&) = delete;

    // The plug-in as the registry holds it.
    Value value() const { return Value(table_); }

    // Fires the `index`th function (0 the first) of the last registration through `operation`.
    void fire(const std::string& operation, const Values& args = {}, std::size_t index = 0) {
        const auto found = registered.find(operation);
        ASSERT_TRUE(found != registered.end()) << "nothing registered through " << operation;
        ASSERT_LT(index, found->second.size()) << operation;
        const Function f = found->second[index];
        f(args);
    }
    bool hasRegistered(const std::string& operation) const { return registered.count(operation) > 0; }

    // The recorded lines of the calls to one operation.
    std::vector<std::string> callsOf(const std::string& operation) const {
        std::vector<std::string> lines;
        for (const auto& line : calls) {
            if (line == operation || line.rfind(operation + " ", 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    // The calls, without the "register..." ones.
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        for (const auto& line : calls) {
            if (line.rfind("register", 0) != 0) lines.push_back(line);
        }
        return lines;
    }

    void clear() {
        registered.clear();
        args.clear();
        handlers.clear();
        answers.clear();
    }

    std::vector<std::string> calls;
    std::vector<Values> args;
    std::map<std::string, Value> answers;
    std::map<std::string, std::function<Value(const Values&)>> handlers;
    std::map<std::string, std::vector<Function>> registered;

private:
    static std::string text(const Value& v) {
        if (v.isString()) return v.asString();
        if (v.isTable()) return "{table}";
        return v.toString();
    }

    Values call(const std::string& name, const Values& a) {
        std::string line = name;
        std::vector<Function> functions;
        for (const Value& v : a) {
            if (v.isFunction()) {
                functions.push_back(v.asFunction());
                continue;
            }
            if (v.isTable() && v["listener"].isFunction()) functions.push_back(v["listener"].asFunction());
            line += " " + text(v);
        }
        calls.push_back(line);
        args.push_back(a);
        if (!functions.empty()) registered[name == "init" ? "listener" : name] = functions;
        if (const auto handler = handlers.find(name); handler != handlers.end()) return {handler->second(a)};
        if (const auto answer = answers.find(name); answer != answers.end()) return {answer->second};
        return {};
    }

    TablePtr table_;
    std::shared_ptr<FakeAdPlugin*> alive_ = std::make_shared<FakeAdPlugin*>(this);
};

// A fake registered under a name for the scope; its listeners are let go when the scope ends.
class ScopedFakeAdPlugin {
public:
    ScopedFakeAdPlugin(std::string name, std::set<std::string> absent = {})
        : fake(std::make_shared<FakeAdPlugin>(std::move(absent))),
          scope_(Engine::current().plugins(), std::move(name), fake->value()) {}
    ~ScopedFakeAdPlugin() { fake->clear(); }
    FakeAdPlugin* operator->() { return fake.get(); }
    FakeAdPlugin& operator*() { return *fake; }

    std::shared_ptr<FakeAdPlugin> fake;

private:
    ScopedPlugin scope_;
};

// The `platform` flags of the run: a phone by default; `android` and `tablet` as the case says.
inline void setPlatformFlags(bool android, bool tablet = false) {
    QKGlobals::PlatformFlags flags;
    flags.name = android ? "Android" : "iPhone OS";
    flags.android = android;
    flags.ios = !android;
    flags.tablet = tablet;
    QKGlobals::setPlatform(flags);
}

// A "QKNNativeInfo" plug-in that answers the advertising id of the case (nil for none) and, when
// given, a native point conversion that scales content points by it.
class ScopedNativeInfo {
public:
    explicit ScopedNativeInfo(Value advertisingId, std::optional<std::pair<double, double>> scale = std::nullopt)
        : scope_(Engine::current().plugins(), "QKNNativeInfo", Value(make(std::move(advertisingId), scale))) {}

private:
    static TablePtr make(Value advertisingId, std::optional<std::pair<double, double>> scale) {
        auto t = Table::make(
            {{"getAdvertisingId", Function::fromValue([advertisingId](const Values&) { return advertisingId; })}});
        if (scale) {
            const auto [x, y] = *scale;
            t->set("convertVantorPointToNative", Value(Function([x = x, y = y](const Values& a) {
                       return Values{arg(a, 0).numberOr(0) * x, arg(a, 1).numberOr(0) * y};
                   })));
        }
        return t;
    }
    ScopedPlugin scope_;
};

}  // namespace qk::test
