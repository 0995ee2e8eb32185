#pragma once

// A run for the tests of the feedback screens: a fresh engine with the real style factory and the
// library's sheets, a debug configuration (so the device can rate), remote tables the test fills
// before the first content is made, the game's rating texts as a fixture table, a store popup that
// records what it was asked, and recorders of the rating signals, the analytics events and the hit
// lines of the debug tracker. Touches go through the stage, as a finger's would.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../KernelTestSupport.hpp"
#include "../ScreenMetricsSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRemoteConfigBackend.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKTagsManager.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk::testing_support {

// A remote backend answering tables from the test's record.
class FakeRemoteTables : public RemoteConfigBackend {
public:
    explicit FakeRemoteTables(TablePtr tables) : tables_(std::move(tables)) {}
    std::string name() const override { return "gtm"; }
    bool hasLoadedData() const override { return true; }
    void fetch(FetchCallback callback) override { callback(true); }
    Value apply() override { return Value(Table::make()); }
    Value getString(const std::string&) override { return {}; }
    Value getBoolean(const std::string&) override { return {}; }
    Value getNumber(const std::string&) override { return {}; }
    Value getTable(const std::string& key) override { return tables_->get(key); }
    void pushValue(const std::string&, const Value&) override {}

private:
    TablePtr tables_;
};

class FeedbackTest : public EngineTest {
protected:
    static constexpr const char* kLib = "qklibrary.";

    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);
    // Remote tables by name, read when a content module is first used in the run.
    TablePtr remote = Table::make();
    TablePtr ratingConfig = Table::make({{"title", "Rate us"},
                                         {"message", "Rate this game"},
                                         {"rateButton", "Rate now"},
                                         {"rateLaterButton", "Not now"},
                                         {"rateCancelButton", "Never"}});
    QKRequire::ScopedModule tagsConfig{"QKConfig.QKTagsManagerConfig", [](const std::string&) {
                                           return Value(Table::make({{"fileList", Table::make()}}));
                                       }};
    QKRequire::ScopedModule ratingConfigModule{"QKConfig.QKRatingConfig",
                                               [this](const std::string&) { return Value(ratingConfig); }};
    std::vector<std::string> signals;
    std::vector<std::string> events;
    std::vector<std::string> storePopups;
    ScopedLogCapture log;

    FeedbackTest() {
        setExactScreen();
        QKGlobals::setConfigQK(Table::make({{"debug", true}, {"libPath", kLib}, {"libConfigPath", "QKConfig."}}));
        QKGlobals::setQKStore(Table::make({{"apple", true}}));
        QKModules::defineModules(kLib);
        QKTagsManager::load();
        QKTagsManager::replaceRemoteBackends({std::make_shared<FakeRemoteTables>(remote)});
        QKStoreRedirector::setNativeStorePages({[](const std::string&) { return true; },
                                                [this](const std::string& popup, const Value&) {
                                                    storePopups.push_back(popup);
                                                    return true;
                                                },
                                                [](const std::string&) { return true; }});
        for (const char* signal :
             {"acceptedRating", "acceptedFeedback", "ratingAccepted", "refusedRating", "refusedFeedback",
              "ratingRefused", "delayedRating", "cancelFeedback", "ratingDelayed", "displayedRateDialogue",
              "displayedFeedbackContent", "displayedContentRating"}) {
            QKInteractionManager::notificationCenter()->register_(
                Value(signal), Value(Function::fromVoid([this, signal](const Values&) { signals.push_back(signal); })));
        }
        QKAnalytics::addModule(Value(
            Table::make({{"name", "recorder"}, {"track", Function::fromVoid([this](const Values& a) {
                                                    std::string line = arg(a, 0).toString();
                                                    const Value parameters = arg(a, 1);
                                                    for (const char* key : {"qk_feedback_stars", "qk_feedback_action"})
                                                        if (!parameters[key].isNil())
                                                            line += " " + parameters[key].toString();
                                                    events.push_back(line);
                                                })}})));
        QKAnalytics::decideCollecting(true);
    }

    QKContentStackPtr startedStack() {
        auto s = QKContentStack::new_();
        s->gameObject()->start();
        return s;
    }

    // The centre of an object on the stage.
    static Point centreOf(const DisplayObjectPtr& object) {
        const Bounds b = object->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void touch(const char* phase, Point at) { engine.stage().touch(TouchInput{1, phase, at.x, at.y, now()}); }
    void tap(const DisplayObjectPtr& object) {
        const Point at = centreOf(object);
        touch("began", at);
        touch("ended", at);
    }
    bool backKey() { return runtime.dispatchKey("back", "up"); }

public:
    // The rating triples as they go out.
    static std::vector<std::string> triple(const char* a, const char* b, const char* c) { return {a, b, c}; }
    static std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    static inline const std::vector<std::string> kDisplayed =
        triple("displayedRateDialogue", "displayedFeedbackContent", "displayedContentRating");
    static inline const std::vector<std::string> kAccepted =
        triple("acceptedRating", "acceptedFeedback", "ratingAccepted");
    static inline const std::vector<std::string> kRefused = triple("refusedRating", "refusedFeedback", "ratingRefused");
    static inline const std::vector<std::string> kDelayed = triple("delayedRating", "cancelFeedback", "ratingDelayed");
};

}  // namespace qk::testing_support
