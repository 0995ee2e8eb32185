/*
 * Follows interaction rules from the signals that feed them to the action they release. A rule
 * lists criteria by signal name, and each criterion holds functions to update, test and reset a
 * usage record. Posting a signal updates the record; perform tests the conditions against it and,
 * if they are met, runs the action with its hooks. Usage records are kept by rule id and outlive a
 * restart, whereas rules have to be added again. The tests use a fixed clock and doubles that
 * record what the action makes or pushes.
 */
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"

#include <gtest/gtest.h>

#include "qklibrary/ServicesTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKInteraction/QKInteraction.hpp"
#include "qklibrary/QKInteraction/QKInteractionCommonActions.hpp"
#include "qklibrary/QKInteraction/QKInteractionGTMParser.hpp"
#include "qklibrary/QKInteraction/QKInteractionUsageData.hpp"

namespace qk {
namespace {

using testing_support::ServicesOptions;
using testing_support::ServicesTest;

Value common(const char* table, const char* name) { return QKInteractionCommonActions::actions()->get(table)[name]; }

// The update's name also picks the reset, since a record can only be cleared by the function that
// fits the way it was written. A null name leaves its keys out, for a criterion that only records
// or only tests.
TablePtr criterion(const char* update, const char* condition, Value target = {}) {
    auto c = Table::make({{"target", target}});
    if (update) c->set("update", common("update", update));
    if (condition) c->set("condition", common("condition", condition));
    if (update) c->set("reset", common("reset", update));
    return c;
}

// Interaction rules whose action makes the module "Prompts.Rate" (a double that records the
// parameters it was made with) or pushes it on a content-stack double.
class InteractionTest : public ServicesTest {
protected:
    InteractionTest() {
        // Stands for the module's constructor: it keeps the parameters and returns no values.
        defineModule("Prompts.Rate", Value(Table::make({{"new", Value(Function([this](const Values& a) {
                                                             made.push_back(arg(a, 0));
                                                             return Values{};
                                                         }))}})));
        // Argument 1 is the name of the content and argument 2 its parameters, which go to the
        // same list as those of modules made directly.
        stack->set("pushContentAndStart", Value(Function([this](const Values& a) {
                       pushed.push_back(arg(a, 1).toString());
                       made.push_back(arg(a, 2));
                       return Values{};
                   })));
        // With the clock fixed, the differences in days and seconds come out exact, and time moves
        // only when a test advances it.
        wallClock().setFixedTime(1'700'000'000);
    }

    WallClock& wallClock() { return engine().wallClock(); }

    // One criterion on one signal, with default parameters that a test can override when it
    // performs the rule.
    TablePtr rule(const std::string& signal, TablePtr c) {
        return Table::make(
            {{"criteria", Value(Table::make({{signal, Value(c)}}))},
             {"action", Value(Table::make({{"config", "Prompts.Rate"},
                                           {"params", Value(Table::make({{"title", "Rate us"}, {"size", 1}}))}}))}});
    }

    // Goes through the manager's own notification centre, where the rules listen; the payload
    // reaches the criterion's update.
    void post(const std::string& signal, Values payload = {}) {
        QKInteractionManager::notificationCenter()->notify(Value(signal), payload);
    }

    std::vector<Value> made;
    std::vector<std::string> pushed;
    TablePtr stack = Table::make();
};

TEST_F(InteractionTest, ACountingRuleFiresFromItsThirdSignalAndResetsToZero) {
    // "greater" means at least: with target 3, counts 1 and 2 are refused and count 3 is accepted.
    QKInteractionManager::addInteraction(Value("rate"),
                                         rule("acceptedMail", criterion("incremental", "greater", Value(3))));
    for (int i = 1; i <= 2; ++i) {
        post("acceptedMail", {Value(true)});
        // A refused perform must leave the count alone, or the third signal would never reach the
        // target.
        EXPECT_FALSE(QKInteractionManager::perform(Value("rate"))) << i;
    }
    post("acceptedMail", {Value(true)});
    // Parameters given here win over the rule's own: size becomes 2, while the title, not given,
    // stays.
    EXPECT_TRUE(QKInteractionManager::perform(Value("rate"), Table::make({{"size", 2}})));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]["title"], Value("Rate us"));
    EXPECT_EQ(made[0]["size"], Value(2));

    QKInteractionManager::reset(Value("rate"));
    // The record is removed rather than set to 0; a missing record counts as 0, so the rule has to
    // collect its signals afresh.
    EXPECT_TRUE(QKInteractionUsageData::usageData()->get("rate")["acceptedMail"].isNil());
    EXPECT_FALSE(QKInteractionManager::perform(Value("rate")));

    ScopedLogCapture log;
    EXPECT_FALSE(QKInteractionManager::perform(Value("nothing")));
    EXPECT_TRUE(log.contains("QKInteractionManager :: WARNING :: no such interaction \"nothing\"."));
}

TEST_F(InteractionTest, WithAContentStackInItsParametersTheActionPushesTheContent) {
    bool before = false;
    bool after = false;
    TablePtr config = rule("displayedMailDialogue", criterion("timestamp", "timeDiffInDays", Value(1)));
    // The hooks look at the list of pushes at the moment they run: none yet before the action,
    // exactly one after it.
    config->set("beforeAction", Value(Function([&](const Values&) {
                    before = pushed.empty();
                    return Values{};
                })));
    config->set("afterAction", Value(Function([&](const Values&) {
                    after = pushed.size() == 1;
                    return Values{};
                })));
    QKInteractionManager::addInteraction(Value("mail"), config);
    // Nothing recorded yet: met at once.
    EXPECT_TRUE(QKInteractionManager::perform(Value("mail"), Table::make({{"contentStack", Value(stack)}})));
    EXPECT_EQ(pushed, (std::vector<std::string>{"Prompts.Rate"}));
    EXPECT_TRUE(before);
    EXPECT_TRUE(after);
    EXPECT_EQ(made[0]["title"], Value("Rate us"));

    // The payload is the time to record. No time has passed since then, which is less than the
    // target of one day.
    post("displayedMailDialogue", {Value(wallClock().now())});
    EXPECT_FALSE(QKInteractionManager::perform(Value("mail")));
    // 86400 seconds are exactly one day, and reaching the target is enough.
    wallClock().advance(86400);
    EXPECT_TRUE(QKInteractionManager::perform(Value("mail")));
}

TEST_F(InteractionTest, TheCommonConditionsAnswerAsTheirTablesSay) {
    struct Case {
        const char* label;
        const char* condition;
        Value recorded;  // r[name]
        Value target;
        bool met;
    };
    const double now = wallClock().now();
    // The run's build is 5. Zero is refused as a multiple, although 5 divides it, so a rule does
    // not fire before its first signal. For flagVersion, a table with build 7 true and no entry
    // for 5 meets the target false, while a table whose newest entry is false, or an empty one,
    // does not. Time conditions are met at the exact limit, 10 seconds of 10, and when nothing is
    // recorded.
    const std::vector<Case> cases = {
        {"equals, nothing recorded counts 0", "equals", Value(), Value(0), true},
        {"equals", "equals", Value(2), Value(3), false},
        {"greater is at least", "greater", Value(3), Value(3), true},
        {"greater below", "greater", Value(2), Value(3), false},
        {"flag set", "flag", Value(true), Value(true), true},
        {"flag missing against false", "flag", Value(), Value(false), true},
        {"multiple 5 of 5", "multiple", Value(5), Value(5), true},
        {"multiple 15 of 5", "multiple", Value(15), Value(5), true},
        {"multiple 7 of 5", "multiple", Value(7), Value(5), false},
        {"multiple 0", "multiple", Value(0), Value(5), false},
        {"timeDiffInDays missing", "timeDiffInDays", Value(), Value(3), true},
        {"timeDiffInDays two days", "timeDiffInDays", Value(now - 2 * 86400), Value(3), false},
        {"timeDiffInSeconds", "timeDiffInSeconds", Value(now - 10), Value(10), true},
        {"flagOnCurrentVersion set", "flagOnCurrentVersion", Value(Table::make({{5, true}})), Value(true), true},
        {"flagOnCurrentVersion other build", "flagOnCurrentVersion", Value(Table::make({{4, true}})), Value(false),
         true},
        {"flagVersion newest true, current missing", "flagVersion", Value(Table::make({{4, false}, {7, true}})),
         Value(false), true},
        {"flagVersion newest false", "flagVersion", Value(Table::make({{4, true}, {7, false}})), Value(false), false},
        {"flagVersion empty", "flagVersion", Value(Table::make()), Value(false), false},
    };
    for (const Case& c : cases) {
        auto usage = Table::make({{"data", Value(Table::make({{"x", c.recorded}}))}});
        // The condition is called directly with the usage record, the signal's name and the
        // target, so no manager or listener takes part.
        Values answer = common("condition", c.condition).asFunction()(values(usage, "x", c.target));
        EXPECT_EQ(answer.at(0), Value(c.met)) << c.label;
    }
}

TEST_F(InteractionTest, VersionUpdateWaitsForANewerBuildThanTheOneRecorded) {
    TablePtr config = rule("acceptedRating", criterion("flagVersion", "versionUpdate", Value("0")));
    config->set("afterAction", common("afterAction", "updateVersion"));
    QKInteractionManager::addInteraction(Value("update"), config);
    // No signal is posted, because this condition compares builds. With nothing recorded it is
    // met; afterwards "5" is recorded, as text, and build 5 is not newer than that.
    EXPECT_TRUE(QKInteractionManager::perform(Value("update")));
    EXPECT_EQ(QKInteractionUsageData::usageData()->get("update")["version"], Value("5"));
    EXPECT_FALSE(QKInteractionManager::perform(Value("update")));

    // Puts the record back to an older build, as an app update would find it: 5 is newer than 4.
    QKInteractionUsageData::usageData()->get("update").asTable()->set("version", Value("4"));
    EXPECT_TRUE(QKInteractionManager::perform(Value("update")));
}

TEST_F(InteractionTest, UsageRecordsReachTheDiskOnSuspendAndAreThereAfterARestart) {
    QKInteractionManager::addInteraction(Value("rate"),
                                         rule("acceptedRating", criterion("incremental", "greater", Value(2))));
    post("acceptedRating", {Value(true)});
    // Has no condition, as only the record it writes is of interest: a table keyed by build,
    // unlike the plain count above.
    QKInteractionManager::addInteraction(Value("versions"), rule("refusedMail", criterion("flagVersion", nullptr)));
    post("refusedMail", {Value(Table::make())});
    runtime().dispatchSystemEvent("applicationSuspend");

    restart();
    // Only the usage was saved. The count of 1 from the previous run and the signal below add up
    // to the target of 2.
    QKInteractionManager::addInteraction(Value("rate"),
                                         rule("acceptedRating", criterion("incremental", "greater", Value(2))));
    EXPECT_EQ(QKInteractionUsageData::usageData()->get("rate")["acceptedRating"], Value(1));
    // The build is looked up as a number, so the key must come back from disk as a number and not
    // as text.
    EXPECT_EQ(QKInteractionUsageData::usageData()->get("versions")["refusedMail"][5], Value(true));
    post("acceptedRating", {Value(true)});
    EXPECT_TRUE(QKInteractionManager::perform(Value("rate")));
}

TEST_F(InteractionTest, RulesFromRemoteConfigurationResolveTheirFunctionsByName) {
    defineModule("QKConfig.QKTagsManagerConfig",
                 Value(Table::make({{"fileList", Value(Table::list({"DefaultTagsData/Rules.json"}))}})));
    // Written before the parser asks for remote values, and listed in the configuration above so
    // that it is found.
    testing_support::writeFile(
        testing_support::testFolder("resources") / "DefaultTagsData/Rules.json",
        R"({"remoteRule": {"criteria": {"acceptedRating": {"update": "incremental", "condition": "greater", "target": 1}}}})");
    int mine = 0;
    // Uses the name of a common update on purpose: the caller's function must be taken before the
    // common one.
    auto actions = Table::make({{"update", Value(Table::make({{"incremental", Value(Function([&](const Values&) {
                                                                   ++mine;
                                                                   return Values{};
                                                               }))}}))}});
    // The value true means that the rule's definition is fetched from the remote values under the
    // same name, while a table is the definition itself.
    auto macros = Table::make(
        {{"remoteRule", true},
         {"localRule",
          Value(Table::make(
              {{"criteria", Value(Table::make({{"s", Value(Table::make({{"update", "noSuchUpdate"}}))}}))}}))},
         {"bare", Value(Table::make())}});
    TablePtr rules = QKInteractionGTMParser::newInteractionsConfig(Value(macros), Value(actions));

    const Value remote = rules->get("remoteRule")["criteria"]["acceptedRating"];
    EXPECT_TRUE(remote["update"].isFunction());
    // The caller's table has no conditions, so this name falls back to the common actions.
    EXPECT_EQ(remote["condition"], common("condition", "greater"));
    EXPECT_EQ(remote["target"], Value(1));
    // An unknown function name resolves to nil instead of stopping the other rules from loading.
    EXPECT_TRUE(rules->get("localRule")["criteria"]["s"]["update"].isNil());
    // A rule without criteria still gets an empty table, so code that walks the criteria needs no
    // check for nil.
    EXPECT_TRUE(rules->get("bare")["criteria"].isTable());

    for (const auto& [id, config] : rules->entries()) QKInteractionManager::addInteraction(id, config.asTable());
    post("acceptedRating", {Value(true)});
    // One signal, one call: the manager ran the caller's update and not the common one of that
    // name.
    EXPECT_EQ(mine, 1);
    // Actions must be a table; anything else is refused with an exception rather than ignored.
    EXPECT_THROW(QKInteractionGTMParser::newInteractionsConfig(Value(macros), Value("actions")), Error);
}

TEST_F(InteractionTest, ARuleOfTheSameIdReplacesTheOldOneAndItsListeners) {
    QKInteractionManager::addInteraction(Value("rate"),
                                         rule("acceptedRating", criterion("incremental", "greater", Value(1))));
    QKInteractionManager::addInteraction(Value("rate"),
                                         rule("refusedRating", criterion("incremental", "greater", Value(1))));
    post("acceptedRating", {Value(true)});
    // Had the first rule's listener survived, this signal would have left a count of 1 under the
    // shared id.
    EXPECT_TRUE(QKInteractionUsageData::usageData()->get("rate")["acceptedRating"].isNil());
    EXPECT_FALSE(QKInteractionManager::perform(Value("rate")));
    post("refusedRating", {Value(true)});
    EXPECT_TRUE(QKInteractionManager::perform(Value("rate")));
    // Exactly 1, so the signal was counted once for the new rule.
    EXPECT_EQ(QKInteractionUsageData::usageData()->get("rate")["refusedRating"], Value(1));
}

}  // namespace
}  // namespace qk
