/*
 * Gives ad tests a fixture in which network modules, analytics and plug-in storage write to plain
 * containers that the test can read. AdsTest prepares a run when it is built and again in
 * restartRun; fake() then places a FakeNetwork under its module path and lets it write to the
 * fixture's shared list of calls. A prepare or banner request is recorded and its callback queued
 * until the test answers it. The recorded calls, events and stored values belong to the fixture
 * and not to the engine, so they last across a restart.
 */
#pragma once

// A run for the ad mediation's tests: a fresh data folder per test, a seeded random source, a fixed
// wall clock, a recording analytics module, a fake "QKNPersistence" plug-in, and fake network modules
// registered under the registry's module paths.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../ServicesTestSupport.hpp"
#include "platform/Engine.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKAds/NetworkLoader.hpp"
#include "qklibrary/QKAds/NetworkModule.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk::testing_support {

// A network whose answers the test gives by hand; every call is recorded as "<name> <operation>".
class FakeNetwork : public NetworkModule {
public:
    // The list of calls is not owned: it must outlive the fake, or be null, in which case nothing
    // is recorded. Without a second argument the fake offers no operation.
    explicit FakeNetwork(std::vector<std::string>* calls, std::vector<Operation> offered = {})
        : calls_(calls), offered_(std::move(offered)) {}

    bool offers(Operation operation) const override {
        return std::find(offered_.begin(), offered_.end(), operation) != offered_.end();
    }
    bool init(const Value& params, const NetworkCallbacks& given) override {
        record("init " + given.type);
        // Kept per ad type, so a second init for the same type replaces the first. It is stored
        // before the raise below, so a test can still reach the callbacks of an init that failed.
        callbacks[given.type] = given;
        if (raiseInInit) throw Error("init failed");
        return initAnswer;
    }
    bool isAvailable() const override { return true; }
    // Records only the position and ignores the anchor. The request stays open until answerBanner
    // is called.
    void showBanner(double x, double y, const std::optional<BannerAnchor>&, const OnLoaded& onLoaded) override {
        record("showBanner");
        lastPosition = {x, y};
        bannerAnswers.push_back(onLoaded);
    }
    void hideBanner() override { record("hideBanner"); }
    void prepareInterstitial(const std::string& screen, const OnPrepared& onPrepared) override {
        record("prepareInterstitial " + screen);
        prepared.push_back(onPrepared);
    }
    void displayInterstitial(const TablePtr& ad, const std::string& screen) override {
        record("displayInterstitial " + screen);
        // The ad is noted before the raise, so a display that fails still appears in displayed.
        displayed.push_back(ad);
        if (raiseInDisplay) throw Error("display failed");
    }
    bool validateCache(const TablePtr&) override { return validateAnswer; }
    void prepareIncentivizedInterstitial(const OnPrepared& onPrepared) override {
        record("prepareIncentivizedInterstitial");
        prepared.push_back(onPrepared);
    }
    // Reports the ad as used right away through invalidate, if init for this type supplied that
    // function, while the closing answer waits in closed for the test to call. The count check
    // comes first because operator[] would insert an empty entry.
    void showIncentivizedInterstitial(const TablePtr& ad, const OnClosed& onClosed) override {
        record("showIncentivizedInterstitial");
        closed.push_back(onClosed);
        if (callbacks.count("incentivizedInterstitial") && callbacks["incentivizedInterstitial"].invalidate)
            callbacks["incentivizedInterstitial"].invalidate(ad);
    }
    void showMoreGames() override { record("showMoreGames"); }
    void enableMoreGamesCache() override { record("enableMoreGamesCache"); }
    void prepareNative(const std::string& screen, const OnPrepared& onPrepared) override {
        record("prepareNative " + screen);
        prepared.push_back(onPrepared);
    }
    // Shares raiseInDisplay with the interstitial; without the flag it returns nativeView, which
    // is empty until a test sets it.
    std::optional<NativeAdView> createNative(const TablePtr&, const std::string& screen, const Value&) override {
        record("createNative " + screen);
        if (raiseInDisplay) throw Error("no view");
        return nativeView;
    }

    // Answers the oldest open preparation.
    void answerPrepare(bool ok, const TablePtr& ad) {
        // ASSERT_FALSE leaves only this method, so after an empty queue is reported the calling
        // test goes on.
        ASSERT_FALSE(prepared.empty()) << name() << " has no open preparation";
        // The answer is copied and taken off the queue before it is called, because the callback
        // may ask this fake for another ad and so add to the same vector.
        auto answer = prepared.front();
        prepared.erase(prepared.begin());
        answer(ok, ad);
    }
    void answerBanner(bool ok) {
        ASSERT_FALSE(bannerAnswers.empty()) << name() << " has no open banner request";
        auto answer = bannerAnswers.front();
        bannerAnswers.erase(bannerAnswers.begin());
        // A banner answer also carries the network's name.
        answer(ok, name());
    }

    std::map<std::string, NetworkCallbacks> callbacks;
    // One queue for interstitials, videos and native ads alike, in the order of the requests, so
    // answerPrepare may answer a different type than the last one asked for.
    std::vector<OnPrepared> prepared;
    std::vector<OnLoaded> bannerAnswers;
    std::vector<OnClosed> closed;
    std::vector<TablePtr> displayed;
    std::pair<double, double> lastPosition;
    std::optional<NativeAdView> nativeView;
    bool initAnswer = true;
    bool raiseInInit = false;
    bool raiseInDisplay = false;
    bool validateAnswer = true;

private:
    void record(const std::string& what) {
        if (calls_) calls_->push_back(name() + " " + what);
    }
    std::vector<std::string>* calls_;
    std::vector<Operation> offered_;
};

// A module that makes one fake per registry name.
class FakeFactory : public NetworkModuleFactory {
public:
    explicit FakeFactory(std::function<std::shared_ptr<FakeNetwork>(const std::string&)> make)
        : make_(std::move(make)) {}
    NetworkModulePtr getInstance(const std::string& name) override {
        // The map entry is filled on first use: the same name then yields the same fake, and make_
        // is not called for it again unless it returned null.
        auto& instance = instances[name];
        if (!instance) instance = make_(name);
        return instance;
    }
    std::map<std::string, std::shared_ptr<FakeNetwork>> instances;

private:
    std::function<std::shared_ptr<FakeNetwork>(const std::string&)> make_;
};

// One tracked call as the recorder understood it; params is null if no table followed the name.
struct AnalyticsEvent {
    std::string name;
    TablePtr params;
};

class AdsTest : public ServicesTest {
protected:
    explicit AdsTest(ServicesOptions o = {}) : ServicesTest(std::move(o)) { setUpRun(); }
    // The fakes' definitions go last defined first, so that a name defined twice is undefined again.
    ~AdsTest() override {
        while (!fakes_.empty()) fakes_.pop_back();
    }

    // Has to run again after each restart, because the seed, the clock, the timers, the recorder
    // and the plug-in are all set on the current run. The constant seed and time keep results
    // repeatable.
    void setUpRun() {
        engine().random().seed(std::uint64_t{7});
        engine().wallClock().setFixedTime(1.7e9);
        QKTimer::load(loop());
        QKAnalytics::addModule(
            Value(Table::make({{"name", "recorder"}, {"track", Function::fromVoid([this](const Values& a) {
                                                          std::string name;
                                                          TablePtr params;
                                                          // Takes the first non-empty string as the name and
                                                          // the last table after it as the parameters. For the
                                                          // arguments (table, "x", {n = 1}) the leading table
                                                          // is skipped and the event is "x" with {n = 1}.
                                                          for (const Value& v : a) {
                                                              if (v.isString() && name.empty()) name = v.asString();
                                                              else if (v.isTable() && !name.empty())
                                                                  params = v.asTable();
                                                          }
                                                          events.push_back({name, params});
                                                      })}})));
        auto persistence = Table::make();
        persistence->set("retrieveKey", Value(Function::fromValue([this](const Values& a) {
                             const std::string key = arg(a, 0).stringOr("");
                             calls.push_back("retrieveKey " + key);
                             // The count check returns an empty value for an unknown key without
                             // adding that key to stored, which a test may inspect.
                             return stored.count(key) ? stored[key] : Value();
                         })));
        // Overwrites an earlier value under the same key and, unlike retrieveKey, leaves no entry
        // in calls.
        persistence->set(
            "storeKey",
            Value(Function::fromVoid([this](const Values& a) { stored[arg(a, 0).stringOr("")] = arg(a, 1); })));
        engine().plugins().add("QKNPersistence", Value(persistence));
    }

    // A restart over the same data folder.
    void restartRun() {
        restart();
        setUpRun();
    }

    // A fake under the module path of a registry name.
    std::shared_ptr<FakeNetwork> fake(const std::string& registryName, std::vector<NetworkModule::Operation> offered) {
        // The fake is defined under each registry entry with this name. If no entry matches, it is
        // still returned but no module path leads to it.
        auto network = std::make_shared<FakeNetwork>(&calls, std::move(offered));
        for (const auto& entry : NetworkLoader::registry()) {
            if (registryName == entry.name)
                fakes_.push_back(std::make_unique<QKRequire::ScopedModule>(std::string("qklibrary.") + entry.modulePath,
                                                                           Value(network)));
        }
        return network;
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(e.name);
        return names;
    }
    // Searches from the newest event back and returns null if there is none. The pointer refers
    // into events, so it must not be used after another event has been recorded.
    const AnalyticsEvent* lastEvent(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == name) return &*it;
        }
        return nullptr;
    }
    std::size_t countEvents(const std::string& name) const {
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == name; }));
    }

    static Value entry(std::initializer_list<std::pair<Value, Value>> fields) {
        auto t = Table::make(fields);
        // A network entry counts as enabled unless the test says otherwise; a given false is kept
        // because has() asks only whether the field is present.
        if (!t->has("enabled")) t->set("enabled", true);
        return Value(t);
    }

    std::vector<std::string> calls;
    std::vector<AnalyticsEvent> events;
    std::map<std::string, Value> stored;

private:
    // Each element keeps one module definition in force for as long as it lives. A vector does not
    // promise the order in which it destroys its elements, hence the loop in the destructor.
    std::vector<std::unique_ptr<QKRequire::ScopedModule>> fakes_;
};

}  // namespace qk::testing_support
