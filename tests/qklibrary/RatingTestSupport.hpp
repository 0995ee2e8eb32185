#pragma once

// A run for the tests of the rate action, the rate dialogue, the store redirector and the rating
// scheduler: the services run of ServicesTestSupport with
// - a fixed time zone and a wall clock that stands still until a test moves it;
// - the platform's store popups and opener replaced by fakes that record what they were asked and
//   answer as the test says;
// - a double of the content stack module that loads each pushed content by its path through the
//   module loader, makes it with `new` (stack, params) and starts it, as the real stack does;
// - doubles of the feedback and rating contents that record on which stack they were made and
//   started;
// - the game's QKRatingConfig as a fixture table that a test may change before the scheduler loads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "ServicesTestSupport.hpp"
#include "platform/Engine.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "support/ScopedTimeZone.hpp"

namespace qk::testing_support {

using qk::test::ScopedTimeZone;

// What a content double saw: the stack it was made on with its params, and the stack it was started
// on.
struct ContentRecord {
    std::string module;
    Value madeOn;
    Value params;
    Value startedOn;
};

class RatingTest : public ServicesTest {
protected:
    static constexpr const char* kStackModule = "qklibrary.QKContentStack";
    static constexpr const char* kFeedbackModule = "qklibrary.QKContents.QKContentFeedback.QKContentFeedback";
    static constexpr const char* kRatingModule = "qklibrary.QKContents.QKContentRating.QKContentRating";

    explicit RatingTest(ServicesOptions options = ratingOptions()) : ServicesTest(std::move(options)) {
        defineModule("QKConfig.QKRatingConfig", Value(ratingConfig));
        defineModule(kStackModule,
                     Value(Table::make(
                         {{"new", Value(Function([this](const Values&) { return Values{Value(makeStack())}; }))}})));
        defineModule(kFeedbackModule, contentDouble(kFeedbackModule));
        defineModule(kRatingModule, contentDouble(kRatingModule));
        setUpRun();
    }

    static ServicesOptions ratingOptions() {
        ServicesOptions o;
        o.buildSettings =
            R"({"appName": "Corvenna", "bundleId": "com.vantor.freecell", "version": "1.0", "versionCode": 5})";
        return o;
    }

    // A later run of the app over the same data folder.
    void restartRun() {
        restart();
        setUpRun();
    }

    // Replaces the build settings the next run reads (nothing written when empty: no file).
    void writeBuildSettings(const std::string& text) {
        const auto file = testFolder("resources") / "QKBuildSettings.json";
        std::filesystem::remove(file);
        if (!text.empty()) writeFile(file, text);
    }

    // Local noon of a day, in the test's time zone.
    static double localTime(int year, int month, int day, int hour = 12, int min = 0, int sec = 0) {
        DateFields f;
        f.year = year;
        f.month = month;
        f.day = day;
        f.hour = hour;
        f.min = min;
        f.sec = sec;
        return WallClock::toTime(f);
    }
    void setTime(double t) { engine().wallClock().setFixedTime(t); }

    // Records every signal of the rating triples on the interaction centre, with its payload.
    void recordRatingSignals() {
        for (const char* signal :
             {"acceptedRating", "acceptedFeedback", "ratingAccepted", "refusedRating", "refusedFeedback",
              "ratingRefused", "delayedRating", "cancelFeedback", "ratingDelayed", "displayedRateDialogue",
              "displayedFeedbackContent", "displayedContentRating"}) {
            Function listener([this, signal](const Values& a) {
                signals.push_back(signal);
                signalPayloads.push_back(arg(a, 1));
                return Values{};
            });
            QKInteractionManager::notificationCenter()->register_(Value(signal), Value(listener));
        }
    }

    std::vector<const ContentRecord*> contentsOf(const std::string& module) const {
        std::vector<const ContentRecord*> found;
        for (const auto& c : contents)
            if (c.module == module) found.push_back(&c);
        return found;
    }

    // A double of a content stack, as the module double makes it.
    TablePtr makeStack() {
        auto stack = Table::make();
        stacks.push_back(stack);
        const std::string name = "stack " + std::to_string(stacks.size());
        stackEvents.push_back(name + " made");
        stack->set("gameObject_start", Value(Function([this, name](const Values&) {
                       stackEvents.push_back(name + " started");
                       return Values{};
                   })));
        stack->set("pushContentAndStart", Value(Function([this, name](const Values& a) {
                       const Value self = arg(a, 0);
                       const std::string path = arg(a, 1).asString();
                       stackEvents.push_back(name + " pushed " + path);
                       const Value module = QKRequire::globalRequire(path);
                       Values made = fieldOf(module, "new").asFunction()({self, arg(a, 2)});
                       const Value content = arg(made, 0);
                       const Value start = fieldOf(content, "gameObject_start");
                       if (start.isFunction()) start.asFunction()({content, self, arg(a, 2)});
                       return Values{content};
                   })));
        return stack;
    }

    ScopedTimeZone zone{"UTC0"};
    // The game's own configuration: no day or use condition, one custom event.
    TablePtr ratingConfig = Table::make({{"customEvents", Value(Table::make({{"wins", Value(Table::list({0}))}}))}});

    // The fakes of the platform's store pages.
    bool canShowRatePopup = true;
    bool storePopupShows = true;
    bool openerWorks = true;
    std::vector<std::pair<std::string, Value>> popups;
    std::vector<std::string> openedURLs;

    // Stacks the double module made, in order, and what happened to them.
    std::vector<TablePtr> stacks;
    std::vector<std::string> stackEvents;
    std::vector<ContentRecord> contents;
    std::vector<std::string> signals;
    Values signalPayloads;

private:
    void setUpRun() {
        setTime(localTime(2026, 1, 30));
        QKStoreRedirector::setNativeStorePages(
            {[this](const std::string& popup) { return popup == "rateApp" ? canShowRatePopup : true; },
             [this](const std::string& popup, const Value& options) {
                 popups.emplace_back(popup, options);
                 return storePopupShows;
             },
             [this](const std::string& url) {
                 openedURLs.push_back(url);
                 return openerWorks;
             }});
    }

    Value contentDouble(const std::string& module) {
        return Value(Table::make({{"new", Value(Function([this, module](const Values& a) {
                                       contents.push_back({module, arg(a, 0), arg(a, 1), Value()});
                                       const std::size_t index = contents.size() - 1;
                                       auto content = Table::make();
                                       content->set("gameObject_start", Value(Function([this, index](const Values& s) {
                                                        contents[index].startedOn = arg(s, 1);
                                                        return Values{};
                                                    })));
                                       return Values{Value(content)};
                                   }))}}));
    }
};

}  // namespace qk::testing_support
