/*
 * Drives the achievements manager from configuration table to stored progress. Small builders make
 * the definitions, postEvent feeds them values, and the results are read back from the record
 * table, from the "achievements" events or from the JSON file. The environment is constructed
 * before any manager in each test, because storage and the event runtime come from it. Records are
 * looked up by achievement id, which is the position in the configured list, counted from 1, when
 * a definition gives none. Progress lives in memory until it is saved, so checks on the file
 * follow a save, a reset or a system event.
 */
#include "qklibrary/QKAchievementsManager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PersistenceTestSupport.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;

// The optional fields are set only when asked for, so a plain condition(10) reaches the manager
// without them and runs on its defaults. The arguments are positional: a persisting condition with
// the default comparison has to pass nullptr for evalFunc, as in condition(10, true, nullptr,
// true).
TablePtr condition(Value target, bool cumulative = false, const char* evalFunc = nullptr, bool persists = false) {
    TablePtr c = Table::make({{"value", std::move(target)}});
    if (cumulative) c->set("cumulative", true);
    if (evalFunc) c->set("evalFunc", evalFunc);
    if (persists) c->set("persists", true);
    return c;
}

// Builds the same kind of table as conditions(); the two names only show which level of the
// configuration a call site is writing.
TablePtr achievement(std::initializer_list<std::pair<Value, Value>> fields) { return Table::make(fields); }

TablePtr conditions(std::initializer_list<std::pair<Value, Value>> entries) { return Table::make(entries); }

// Appending gives the keys 1, 2, 3 and so on, which the tests later use as ids and group numbers.
// It returns a Value rather than a TablePtr, so the result can stand directly inside another
// table's initializer.
Value list(std::initializer_list<Value> items) {
    TablePtr t = Table::make();
    for (const Value& v : items) t->append(v);
    return Value(t);
}

// The payload of an event: postEvent takes the number from the "value" field, not as a bare
// argument.
TablePtr value(double v) { return Table::make({{"value", v}}); }

// Records the "achievements" events of the run: the phase and the ids of the achievements carried.
struct EventLog {
    // The listener captures this, so a log must stay where it was constructed and must not be
    // copied or moved. Tests create it before the manager, so that events sent during the
    // manager's construction would be recorded too.
    explicit EventLog(Runtime& runtime)
        : subscription(runtime.listen("achievements", Function::fromVoid([this](const Values& a) {
                                          const Value event = arg(a, 0);
                                          std::string line = event["phase"].toString();
                                          if (event["achievements"].isTable())
                                              for (const Value& d : event["achievements"].asTable()->listValues())
                                                  line += " " + d["id"].toString();
                                          // Only "completed" lines get the banner suffix. Two
                                          // achievements finished by one event give "completed 1 2
                                          // banner", while a level change gives just "levelup".
                                          if (event["phase"] == Value("completed"))
                                              line += event["showBanner"].truthy() ? " banner" : " no-banner";
                                          lines.push_back(line);
                                      }))) {}
    // Declared before subscription, so it exists before the listener is registered and is
    // destroyed after the subscription.
    std::vector<std::string> lines;
    Subscription subscription;
};

bool completed(const std::shared_ptr<QKAchievementsManager>& m, const Value& id) {
    return m->savedAchievementsInfo()->get(id)["completed"].truthy();
}

TEST(QKAchievementsManager, ConditionsCompleteByTheirComparisonAndAccumulation) {
    struct Case {
        const char* label;
        TablePtr conditions;
        std::vector<std::pair<const char*, double>> events;
        // One entry per event, read with the same index as events, so both lists must have the
        // same length.
        std::vector<bool> completeAfter;
    };
    // The sum 4 + 4 + 4 passes 10 only at the third event. In the second case 12 meets the score
    // target, but 5 undoes it, so the three games do not finish the achievement and the last score
    // of 10 does. evalLower is strict: 30 against a target of 30 does not count, 29 does.
    const Case cases[] = {
        {"cumulative 10 fed 4, 4, 4",
         conditions({{"coins", Value(condition(10, true))}}),
         {{"coins", 4}, {"coins", 4}, {"coins", 4}},
         {false, false, true}},
        {"plain >= 10 needs one event of 10",
         conditions({{"score", Value(condition(10))}, {"games", Value(condition(3, true))}}),
         {{"score", 12}, {"score", 5}, {"games", 3}, {"score", 10}},
         {false, false, false, true}},
        {"evalEqual",
         conditions({{"level", Value(condition(3, false, "evalEqual"))}}),
         {{"level", 2}, {"level", 4}, {"level", 3}},
         {false, false, true}},
        {"evalLower",
         conditions({{"time", Value(condition(30, false, "evalLower"))}}),
         {{"time", 30}, {"time", 29}},
         {false, true}},
        {"evalNotEqual",
         conditions({{"lives", Value(condition(0, false, "evalNotEqual"))}}),
         {{"lives", 0}, {"lives", 2}},
         {false, true}},
        {"another event changes nothing", conditions({{"coins", Value(condition(1))}}), {{"gems", 5}}, {false}},
    };
    // Each case has its own environment and manager, so no sum is carried from one case to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PersistenceEnv env("ach-conditions");
        auto m = QKAchievementsManager::new_(
            Table::make({{"achievementsBufferSize", 5},
                         {"achievements", list({Value(achievement({{"conditions", Value(c.conditions)}}))})}}));
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            m->postEvent(c.events[i].first, Value(value(c.events[i].second)));
            EXPECT_EQ(completed(m, 1), c.completeAfter[i]) << "after event " << i + 1;
        }
    }
}

// The score condition is judged anew by each value while the achievement is open, whereas wins
// only adds up. Both must hold at the same moment for the achievement to complete.
TEST(QKAchievementsManager, PlainConditionsTurnIncompleteAgainUntilTheAchievementCompletes) {
    PersistenceEnv env("ach-plain");
    EventLog events(env.engine().runtime());
    auto m = QKAchievementsManager::new_(Table::make(
        {{"achievementsBufferSize", 1},
         {"achievements",
          list({Value(achievement({{"conditions", Value(conditions({{"score", Value(condition(10))},
                                                                    {"wins", Value(condition(2, true))}}))}}))})}}));
    // Fetches the record on each call instead of keeping a reference, so it shows the state after
    // the latest event.
    auto progress = [&](const char* event) { return m->savedAchievementsInfo()->get(1)["conditions"][event]; };
    m->postEvent("score", Value(value(12)));
    EXPECT_TRUE(progress("score")["completed"].truthy());
    m->postEvent("score", Value(value(4)));
    EXPECT_FALSE(progress("score")["completed"].truthy()) << "a later value below the target";
    EXPECT_EQ(progress("score")["lastValue"], Value(4));
    // Wins stands at 1 of 2 here, which keeps the achievement open while score climbs back to 11.
    // The second win then finds both conditions met.
    m->postEvent("wins", Value(value(1)));
    m->postEvent("score", Value(value(11)));
    m->postEvent("wins", Value(value(1)));
    EXPECT_TRUE(completed(m, 1));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"completed 1 banner"}));
    // A value of 1 would turn the score condition incomplete if the achievement were still open.
    // The log must not grow either, so completion is announced once.
    m->postEvent("score", Value(value(1)));
    EXPECT_TRUE(progress("score")["completed"].truthy()) << "a complete achievement gets no updates";
    EXPECT_EQ(events.lines.size(), 1u);
}

TEST(QKAchievementsManager, GroupsCountInOrderAndLaterGroupsRestartWhileAnEarlierOneIsOpen) {
    PersistenceEnv env("ach-groups");
    // A: one "win"; B: three "win" in all and one "bonus" once A holds.
    TablePtr groupA = conditions({{"win", Value(condition(1, true))}});
    TablePtr groupB = conditions({{"win", Value(condition(3, true))}, {"bonus", Value(condition(1, true))}});
    TablePtr groupC = conditions({{"play", Value(condition(1, true))}});
    // Both achievements fit in the buffer of 2, so each event is offered to both of them. "bonus"
    // therefore tests two situations at once: for AB the earlier group is complete, for CB it is
    // still open.
    auto m = QKAchievementsManager::new_(Table::make(
        {{"achievementsBufferSize", 2},
         {"achievements",
          list({Value(achievement({{"id", "AB"}, {"sequentialConditions", list({Value(groupA), Value(groupB)})}})),
                Value(achievement(
                    {{"id", "CB"},
                     {"sequentialConditions",
                      list({Value(groupC), Value(conditions({{"bonus", Value(condition(2, true))}}))})}}))})}}));
    // The record is found by id, but groups inside it are numbered from 1 in the order of the
    // configuration.
    auto groupProgress = [&](const char* id, int group, const char* event) {
        return m->savedAchievementsInfo()->get(id)["sequentialConditions"][group][event];
    };
    m->postEvent("win", Value(value(1)));
    EXPECT_TRUE(groupProgress("AB", 1, "win")["completed"].truthy());
    EXPECT_EQ(groupProgress("AB", 2, "win")["accumulatedValue"], Value(1)) << "the same event counts for B";

    // AB takes this bonus, since its first group already holds. That leaves AB needing only two
    // more wins.
    m->postEvent("bonus", Value(value(1)));
    EXPECT_EQ(groupProgress("CB", 2, "bonus")["accumulatedValue"], Value(0)) << "C is open: B counts nothing";
    m->postEvent("play", Value(value(1)));
    m->postEvent("bonus", Value(value(1)));
    EXPECT_EQ(groupProgress("CB", 2, "bonus")["accumulatedValue"], Value(1));

    // Adds 2 to the 1 that group B counted from the first win, which makes 3 and completes AB. CB
    // has no "win" condition and stays at bonus 1 of 2.
    m->postEvent("win", Value(value(2)));
    EXPECT_TRUE(completed(m, "AB"));
    EXPECT_FALSE(completed(m, "CB"));
    // loadedAchievements is indexed by position, so CB is entry 2 here, although its record is
    // keyed by "CB".
    EXPECT_NEAR(m->getAchievementCompletePercent(m->loadedAchievements()->get(2).asTable()), 75, 1e-9)
        << "C complete (50) and B half (25)";
}

TEST(QKAchievementsManager, AnOpenEarlierGroupZeroesTheLaterGroupsProgressThatDoesNotPersist) {
    PersistenceEnv env("ach-groups-zero");
    TablePtr first = conditions({{"key", Value(condition(1, true))}});
    TablePtr second =
        conditions({{"coin", Value(condition(5, true))}, {"gem", Value(condition(5, true, nullptr, true))}});
    auto m = QKAchievementsManager::new_(
        Table::make({{"achievementsBufferSize", 1},
                     {"achievements",
                      list({Value(achievement({{"sequentialConditions", list({Value(first), Value(second)})}}))})}}));
    // This is the manager's live record, not a copy, so the 3s written below are what the next
    // event works on.
    TablePtr progress = m->savedAchievementsInfo()->get(1)["sequentialConditions"][2].asTable();
    progress->get("coin").asTable()->set("accumulatedValue", 3);
    progress->get("gem").asTable()->set("accumulatedValue", 3);
    // The first group still waits for "key", so this coin is not added to the planted 3: the sum
    // goes to 0 instead of 4. The gem sum differs only in its persists flag and stays at 3.
    m->postEvent("coin", Value(value(1)));
    EXPECT_EQ(progress->get("coin")["accumulatedValue"], Value(0));
    EXPECT_EQ(progress->get("gem")["accumulatedValue"], Value(3)) << "a persisting condition keeps its progress";
}

TEST(QKAchievementsManager, TheBufferTakesOpenAchievementsInListOrder) {
    PersistenceEnv env("ach-buffer");
    // Five identical definitions without ids, so they become 1 to 5 and a single "win" completes
    // whichever of them are in the buffer.
    auto five = [] {
        TablePtr l = Table::make();
        for (int i = 0; i < 5; ++i)
            l->append(Value(achievement({{"conditions", Value(conditions({{"win", Value(condition(1))}}))}})));
        return Value(l);
    };
    {
        // Its own file name keeps this manager's progress apart from that of m below, which uses
        // the default file.
        auto none = QKAchievementsManager::new_(Table::make({{"achievements", five()}, {"json", "none.json"}}));
        EXPECT_EQ(none->getCurrentAchievements()->length(), 0u) << "without a buffer size nothing is current";
        none->postEvent("win", Value(value(1)));
        EXPECT_FALSE(completed(none, 1));
    }
    auto m = QKAchievementsManager::new_(Table::make({{"achievementsBufferSize", 2}, {"achievements", five()}}));
    auto ids = [](const TablePtr& l) {
        std::vector<double> out;
        for (const Value& d : l->listValues()) out.push_back(d["id"].asNumber());
        return out;
    };
    EXPECT_EQ(ids(m->getCurrentAchievements()), (std::vector<double>{1, 2}));
    EXPECT_FALSE(m->savedAchievementsInfo()->get(3)["open"].truthy());
    // Reaches only 1 and 2, the buffered ones. The other three have the same condition but receive
    // nothing.
    m->postEvent("win", Value(value(1)));
    EXPECT_EQ(ids(m->getCurrentCompletedAchievements()), (std::vector<double>{1, 2}))
        << "completed ones stay in the cached list";
    // Rebuilds the cached list: completed 1 and 2 are passed over and the next two open ones move
    // in. Without this call the completed pair would go on filling both places.
    m->updateCurrentAchievements();
    EXPECT_EQ(ids(m->getCurrentAchievements()), (std::vector<double>{3, 4}));
    // Entering the buffer sets the open flag on the saved record and on the loaded definition
    // alike. Number 5 is still outside, so its flag stays unset.
    EXPECT_TRUE(m->savedAchievementsInfo()->get(3)["open"].truthy());
    EXPECT_TRUE(m->loadedAchievements()->get(4)["open"].truthy());
    EXPECT_FALSE(m->savedAchievementsInfo()->get(5)["open"].truthy());
}

TEST(QKAchievementsManager, PercentagesFollowTheComparisonTable) {
    PersistenceEnv env("ach-percent");
    // No achievements are configured, as the percentage methods are given their conditions and
    // progress as arguments.
    auto m = QKAchievementsManager::new_(Table::make());
    struct Case {
        const char* label;
        TablePtr condition;
        TablePtr progress;
        double percent;
    };
    // The evalLower rows agree with target / (last + 1): 5 / (4 + 1) is 100 % and 5 / (9 + 1) is
    // 50 %. evalLowerOrEqual agrees with target / last, 5 / 10 being 50 %. Last values of -1 and 0
    // would make those divisors zero, and the result is then 0. A target of 0 and a text target
    // give 0 as well.
    const Case cases[] = {
        {"evalLower 5 at 4", condition(5, false, "evalLower"), Table::make({{"lastValue", 4}}), 100},
        {"evalLower 5 at 9", condition(5, false, "evalLower"), Table::make({{"lastValue", 9}}), 50},
        {"evalLower at -1", condition(5, false, "evalLower"), Table::make({{"lastValue", -1}}), 0},
        {"evalLowerOrEqual 5 at 10", condition(5, false, "evalLowerOrEqual"), Table::make({{"lastValue", 10}}), 50},
        {"evalLowerOrEqual at 0", condition(5, false, "evalLowerOrEqual"), Table::make({{"lastValue", 0}}), 0},
        {"default at 3 of 12", condition(12), Table::make({{"accumulatedValue", 3}}), 25},
        {"not clamped", condition(10, false, "evalGreater"), Table::make({{"lastValue", 15}}), 150},
        {"accumulated before last", condition(10), Table::make({{"accumulatedValue", 0}, {"lastValue", 8}}), 0},
        {"target 0", condition(0, false, "evalEqual"), Table::make({{"lastValue", 3}}), 0},
        {"a text target", condition("gold", false, "evalEqual"), Table::make({{"lastValue", "silver"}}), 0},
        {"complete", condition(10), Table::make({{"completed", true}}), 100},
        {"no progress", condition(10), nullptr, 0},
    };
    // An accumulated value takes precedence even when it is 0: the row with lastValue 8 of 10
    // would otherwise give 80. The completed flag alone is enough for 100, and a null progress
    // table counts as no progress.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_DOUBLE_EQ(m->getConditionCompletePercent(c.condition, c.progress), c.percent);
    }
    TablePtr two = conditions({{"a", Value(condition(10))}, {"b", Value(condition(10))}});
    TablePtr progress =
        Table::make({{"a", Value(Table::make({{"lastValue", 5}}))}, {"b", Value(Table::make({{"completed", true}}))}});
    // The mean over the conditions: a is at 5 of 10, so 50, and b is complete, so 100, which makes
    // 75. An empty set of conditions gives 0, not 100.
    EXPECT_DOUBLE_EQ(m->getConditionsCompletePercent(two, progress), 75);
    EXPECT_DOUBLE_EQ(m->getConditionsCompletePercent(Table::make(), Table::make()), 0);
    // The second group has no progress entry and counts as 0 instead of being left out: (75 + 0) /
    // 2 = 37.5.
    EXPECT_DOUBLE_EQ(m->getSequentialConditionsCompletePercent(Table::list({Value(two), Value(two)}),
                                                               Table::list({Value(progress)})),
                     37.5);
    // An achievement with neither kind of condition is at 100, unlike the empty condition set
    // above. This figure does not mean that it is marked completed.
    EXPECT_DOUBLE_EQ(m->getAchievementCompletePercent(achievement({{"id", "empty"}})), 100);
}

TEST(QKAchievementsManager, PersistingProgressCountsOnlyConditionsThatPersist) {
    PersistenceEnv env("ach-persist");
    TablePtr definition = achievement(
        {{"conditions",
          Value(conditions({{"a", Value(condition(10, true, nullptr, true))}, {"b", Value(condition(10, true))}}))},
         {"sequentialConditions", list({Value(conditions({{"c", Value(condition(4, true, nullptr, true))}}))})}});
    auto m = QKAchievementsManager::new_(
        Table::make({{"achievementsBufferSize", 1}, {"achievements", list({Value(definition)})}}));
    definition = m->loadedAchievements()->get(1).asTable();  // the manager's copy
    m->postEvent("a", Value(value(5)));
    m->postEvent("b", Value(value(10)));
    // The first sequential group counts although the plain condition a is still open: plain
    // conditions do not hold the groups back.
    m->postEvent("c", Value(value(1)));
    // Plain and sequential conditions weigh half each. The plain part is (50 + 100) / 2 = 75 and
    // the sequential part is 1 of 4, so 25.
    EXPECT_DOUBLE_EQ(m->getAchievementCompletePercent(definition), (75 + 25) / 2.0);
    // Condition b is left out of the mean, not counted as 0. The plain part is therefore a alone
    // at 50; counting b as 0 would make it 25.
    EXPECT_DOUBLE_EQ(m->getPersistAchievementCompletePercent(definition), (50 + 25) / 2.0);
}

// Ids as positions, as texts and mixed, on the device's table store and on the simulator's files:
// after a restart each id finds its own record, completed achievements stay complete and only
// persisting conditions keep their progress.
TEST(QKAchievementsManager, ProgressSurvivesARestartWithIdsAsPositionsTextsOrAMix) {
    struct Case {
        const char* label;
        Value firstId, secondId;  // nil: the position
    };
    const Case cases[] = {
        {"positions", Value(), Value()}, {"texts", Value("first"), Value("second")}, {"mix", Value(), Value("second")}};
    for (bool simulator : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (simulator ? " simulator" : " device"));
            PersistenceEnv env("ach-restart", simulator);
            // Builds new tables on each call, so the manager after the restart shares no
            // configuration table with the first one and its progress has to come from the store.
            auto config = [&] {
                TablePtr first = achievement({{"conditions", Value(conditions({{"win", Value(condition(1))}}))}});
                TablePtr second = achievement(
                    {{"conditions", Value(conditions({{"coin", Value(condition(10, true))},
                                                      {"gem", Value(condition(10, true, nullptr, true))}}))}});
                if (!c.firstId.isNil()) first->set("id", c.firstId);
                if (!c.secondId.isNil()) second->set("id", c.secondId);
                return Table::make(
                    {{"achievementsBufferSize", 2}, {"achievements", list({Value(first), Value(second)})}});
            };
            // The key under which the record is expected: the number of the position when the case
            // gives no id, otherwise the text.
            const Value firstId = c.firstId.isNil() ? Value(1) : c.firstId;
            const Value secondId = c.secondId.isNil() ? Value(2) : c.secondId;
            {
                auto m = QKAchievementsManager::new_(config());
                EXPECT_EQ(m->loadedAchievements()->get(1)["id"], firstId);
                m->postEvent("win", Value(value(1)));
                m->postEvent("coin", Value(value(4)));
                m->postEvent("gem", Value(value(6)));
                // Needed before the restart, as postEvent does not write the progress to the
                // store.
                m->save();
            }
            env.restart();
            auto m = QKAchievementsManager::new_(config());
            EXPECT_TRUE(completed(m, firstId));
            const Value progress = m->savedAchievementsInfo()->get(secondId)["conditions"];
            // Four coins were saved against a target of 10, yet they are dropped because the
            // condition does not persist. The six gems are kept.
            EXPECT_EQ(progress["coin"]["accumulatedValue"], Value(0)) << "no persists: back to 0";
            EXPECT_EQ(progress["gem"]["accumulatedValue"], Value(6));
            EXPECT_TRUE(m->savedAchievementsInfo()->get(secondId)["open"].truthy());
            // Called for its effect, the result being dropped: the next check reads the savedInfo
            // of a definition in the current list.
            m->getCurrentAchievements();
            EXPECT_EQ(m->loadedAchievements()->get(2)["savedInfo"], m->savedAchievementsInfo()->get(secondId));
            // Object keys in JSON are texts, so a numeric id can come back as "1". Keeping a
            // record under both 1 and "1" would raise the size above 2.
            EXPECT_EQ(m->savedAchievementsInfo()->size(), 2u) << "one record per id, no copies under other keys";
            TablePtr disk = env.onDisk("QKAchievementsManagerFile.json");
            // onDisk gives a null table when the file does not exist, so the test stops here
            // before reading through it.
            ASSERT_TRUE(disk);
            EXPECT_TRUE(disk->get(firstId)["completed"].truthy());
            EXPECT_EQ(env.errorCount(), 0) << env.errors();
        }
    }
}

TEST(QKAchievementsManager, LevelsAdvanceOnlyOverACompleteNonEmptyLevel) {
    PersistenceEnv env("ach-levels");
    EventLog events(env.engine().runtime());
    auto win = [](double level) {
        return Value(
            achievement({{"level", level}, {"conditions", Value(conditions({{"win", Value(condition(1))}}))}}));
    };
    // Two definitions on level 0, one on level 2 and none on level 1, which gives the gap that the
    // steps below run into.
    auto m = QKAchievementsManager::new_(
        Table::make({{"achievementsBufferSize", 5}, {"achievements", list({win(0), win(0), win(2)})}}));
    EXPECT_EQ(m->totalLevels(), 2);
    EXPECT_EQ(QKSettingsFile::read("QKAchievementsManagerCurrentLevel"), Value(0)) << "written when absent";
    m->updateLevel();
    EXPECT_EQ(m->getCurrentLevel(), 0) << "level 0 is open";
    // Completes both achievements of level 0 in one event. The one on level 2 has the same
    // condition but is not touched, as the log line with only 1 and 2 shows.
    m->postEvent("win", Value(value(1)));
    m->updateLevel();
    EXPECT_EQ(m->getCurrentLevel(), 1);
    // A level without definitions does not count as complete, so the manager stays on 1 and no
    // second "levelup" is sent. Getting past the gap takes setCurrentLevel.
    m->updateLevel();
    EXPECT_EQ(m->getCurrentLevel(), 1) << "level 1 has no definitions";
    EXPECT_EQ(events.lines, (std::vector<std::string>{"completed 1 2 banner", "levelup"}));

    // Nil is ignored without an error, whereas a NaN or a text raises one, as the test of bad
    // input shows.
    m->setCurrentLevel(Value());
    EXPECT_EQ(m->getCurrentLevel(), 1) << "no level: nothing";
    m->setCurrentLevel(Value(2));
    // Rebuilds the current list for level 2. The id found there is 3, the position in the whole
    // configured list and not within the level.
    m->updateCurrentAchievements();
    ASSERT_EQ(m->getCurrentAchievements()->length(), 1u);
    EXPECT_EQ(m->getCurrentAchievements()->get(1)["id"], Value(3));

    m->reset();
    EXPECT_EQ(m->getCurrentLevel(), 0);
    EXPECT_FALSE(completed(m, 1));
    // The count also covers setCurrentLevel(2) above: setting the level directly sends no
    // "levelup".
    EXPECT_EQ(events.lines.size(), 2u) << "reset dispatches nothing";
    TablePtr disk = env.onDisk("QKAchievementsManagerFile.json");
    ASSERT_TRUE(disk);
    EXPECT_FALSE(disk->get(1)["completed"].truthy());
}

TEST(QKAchievementsManager, ForcedCompletionAndTheBannerFlagTravelInTheEvent) {
    PersistenceEnv env("ach-force");
    EventLog events(env.engine().runtime());
    auto m = QKAchievementsManager::new_(
        Table::make({{"achievementsBufferSize", 1}, {"achievements", list({Value(achievement({{"id", "bare"}}))})}}));
    TablePtr bare = m->loadedAchievements()->get(1).asTable();
    EXPECT_EQ(m->getAchievementCompletePercent(bare), 100);
    m->postEvent("anything", Value(value(1)));
    EXPECT_FALSE(completed(m, "bare")) << "no condition: events never complete it";
    // Set before the completion, because the flag is read when the event is sent and travels in it
    // as showBanner.
    m->setShowBanner(false);
    m->forceCompleteAchievement(bare);
    // Forcing an achievement that is already complete is not ignored: it sends the event a second
    // time, so callers that want one announcement must check first.
    m->forceCompleteAchievement(bare);
    EXPECT_TRUE(completed(m, "bare"));
    // The completion is marked on the definition as well as on the saved record checked above.
    EXPECT_TRUE(bare->get("completed").truthy());
    EXPECT_EQ(events.lines, (std::vector<std::string>{"completed bare no-banner", "completed bare no-banner"}));
}

TEST(QKAchievementsManager, TheProgressIsSavedOnSuspendAndExit) {
    for (const char* type : {"applicationSuspend", "applicationExit"}) {
        SCOPED_TRACE(type);
        PersistenceEnv env("ach-suspend");
        auto m = QKAchievementsManager::new_(Table::make(
            {{"json", "Progress.json"},
             {"achievementsBufferSize", 1},
             {"achievements",
              list({Value(achievement({{"conditions", Value(conditions({{"win", Value(condition(1))}}))}}))})}}));
        m->postEvent("win", Value(value(1)));
        // The file can be read already at this point, since creating the manager stores the fresh,
        // incomplete records.
        EXPECT_FALSE(env.onDisk("Progress.json")->get(1)["completed"].truthy()) << "not saved by the event";
        // A system event of another type must not trigger a save, so the file still shows the old
        // state.
        env.engine().runtime().dispatchEvent(Table::make({{"name", "system"}, {"type", "applicationResume"}}));
        EXPECT_FALSE(env.onDisk("Progress.json")->get(1)["completed"].truthy());
        // No save() is called here: the manager listens for system events itself and writes its
        // progress on these two types.
        env.engine().runtime().dispatchEvent(Table::make({{"name", "system"}, {"type", type}}));
        EXPECT_TRUE(env.onDisk("Progress.json")->get(1)["completed"].truthy());
    }
}

TEST(QKAchievementsManager, TheModuleMakesTheGlobalManagerWithItsDynamicFace) {
    PersistenceEnv env("ach-module");
    // Registers the module under this prefix and has to run before the require call below, which
    // asks for the prefixed name.
    QKAchievementsManager::defineModule("qklibrary.");
    EventLog events(env.engine().runtime());
    const Value module = QKRequire::require("qklibrary.QKAchievementsManager");
    const Value config = Value(Table::make(
        {{"achievementsBufferSize", 1},
         {"achievements",
          list({Value(achievement({{"conditions", Value(conditions({{"win", Value(condition(2, true))}}))}}))})}}));
    // The module passes itself as the first argument, in the manner of a method call, and the
    // configuration comes second. The methods below likewise take the manager table first.
    const Value manager = arg(module["new"].asFunction()({module, config}), 0);
    ASSERT_TRUE(manager.isTable());
    EXPECT_EQ(QKGlobals::get("AchievementsManager"), manager);
    EXPECT_EQ(manager["json"], Value()) << "the fields are the manager's, the configuration is under config";
    EXPECT_EQ(manager["config"]["json"], Value("QKAchievementsManagerFile.json"));
    EXPECT_EQ(config["json"], Value()) << "the caller's table is copied";
    EXPECT_EQ(manager["showBanner"], Value(true));
    // The condition is cumulative with target 2, so the first win leaves it open and the second
    // sends the single event.
    for (int i = 0; i < 2; ++i) manager["postEvent"].asFunction()({manager, Value("win"), Value(value(1))});
    EXPECT_EQ(events.lines, (std::vector<std::string>{"completed 1 banner"}));
    const Value current = manager["getCurrentAchievements"].asFunction()({manager}).at(0);
    EXPECT_EQ(current.asTable()->length(), 1u);
    EXPECT_TRUE(manager["currentAchievements"].isTable());
    manager["setShowBanner"].asFunction()({manager, Value(false)});
    EXPECT_EQ(manager["showBanner"], Value(false));
    // Leads from the dynamic table back to the C++ object: the flag set through the table is the
    // one the C++ side reads.
    EXPECT_FALSE(QKAchievementsManager::from(manager)->shouldShowBanner());
}

// The progress table is the player's file: records of the wrong shape are rebuilt where they are
// needed, and the achievement goes on from what can be read.
TEST(QKAchievementsManager, ADamagedProgressTableLoadsAndProgressGoesOn) {
    struct Case {
        const char* label;
        const char* stored;
    };
    const Case cases[] = {
        {"a record that is a number", R"({"a": 7})"},
        {"conditions that are a text", R"({"a": {"conditions": "x", "sequentialConditions": 3}})"},
        {"a sum that is a text", R"({"a": {"conditions": {"win": {"accumulatedValue": "lots", "completed": "yes"}}}})"},
        {"a list instead of a map", R"([1, 2, 3])"},
        {"not JSON", R"({"a": )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PersistenceEnv env("ach-damaged", true);
        // The file has to be in place before the manager is created, because the stored progress
        // is loaded during construction.
        env.put("QKAchievementsManagerFile.json", c.stored);
        auto m = QKAchievementsManager::new_(Table::make(
            {{"achievementsBufferSize", 1},
             {"achievements",
              list({Value(achievement(
                  {{"id", "a"}, {"conditions", Value(conditions({{"win", Value(condition(2, true))}}))}}))})}}));
        // Two wins of 1 reach the target of 2, starting from a sum of 0 where the file holds no
        // usable record for "a".
        m->postEvent("win", Value(value(1)));
        m->postEvent("win", Value(value(1)));
        EXPECT_TRUE(completed(m, "a"));
        // Replaces the damaged content, so the file can be read again and holds a proper record
        // for "a".
        m->save();
        EXPECT_TRUE(env.onDisk("QKAchievementsManagerFile.json")->get("a")["completed"].truthy());
    }
}

// Misuse is refused before anything is bound or stored: the stored progress stays what it was.
TEST(QKAchievementsManager, BadInputRaisesAndLeavesTheRecordsAlone) {
    PersistenceEnv env("ach-bad");
    // Only the condition varies between calls, so the refused and the accepted configuration are
    // otherwise the same.
    auto make = [](TablePtr c) {
        return QKAchievementsManager::new_(Table::make(
            {{"achievementsBufferSize", 1},
             {"achievements",
              list({Value(achievement({{"id", "a"}, {"conditions", Value(conditions({{"win", Value(c)}}))}}))})}}));
    };
    try {
        // The comparison name is checked when the manager is created, not when the first event
        // arrives. The message names the event and the achievement, so a wrong entry can be found
        // in a long configuration.
        make(condition(1, false, "evalAtLeast"));
        FAIL() << "an unknown comparison";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  "QKAchievementsManager: unknown evalFunc \"evalAtLeast\" for event \"win\" of achievement \"a\"");
    }
    // The check comes before the manager is registered as a global and before its file is written,
    // so a refused configuration leaves neither behind.
    EXPECT_TRUE(QKGlobals::get("AchievementsManager").isNil());
    EXPECT_FALSE(env.onDisk("QKAchievementsManagerFile.json")) << "nothing stored";

    auto m = make(condition(10, true));
    m->postEvent("win", Value(value(3)));
    // Puts the sum of 3 on disk as the reference for the checks after the refused calls.
    m->save();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* label;
        Value value;
        const char* message;
    };
    // A NaN added to a sum would stay NaN for good, so the value is refused before it is added.
    // The text "3" looks like a number but is not converted for a cumulative condition.
    const Case cases[] = {
        {"NaN", Value(nan), "QKAchievementsManager: postEvent - the value of 'win' must be a finite number"},
        {"infinity", Value(-inf), "QKAchievementsManager: postEvent - the value of 'win' must be a finite number"},
        {"a text for a sum", Value("3"),
         "QKAchievementsManager: postEvent - the cumulative condition 'win' needs a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            m->postEvent("win", Value(Table::make({{"value", c.value}})));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
        EXPECT_EQ(m->savedAchievementsInfo()->get("a")["conditions"]["win"]["accumulatedValue"], Value(3));
    }
    for (const Value& level : {Value(nan), Value("2")}) {
        EXPECT_THROW(m->setCurrentLevel(level), Error) << level.toString();
        EXPECT_EQ(m->getCurrentLevel(), 0);
    }
    // Saving again shows that no refused value reached the table that gets written, beyond what
    // the checks in memory tell.
    m->save();
    EXPECT_EQ(env.onDisk("QKAchievementsManagerFile.json")->get("a")["conditions"]["win"]["accumulatedValue"],
              Value(3));
    EXPECT_EQ(env.errorCount(), 0) << env.errors();
}

}  // namespace
}  // namespace qk
