/*
 * Checks the player level manager, from gains and jumps in level down to the record it keeps on
 * disk. Experience totals are compared with a chain of thresholds, one per level: the first step
 * is configured and a progression rule gives the later ones. A test opens a PersistenceEnv first,
 * then an Events listener if it needs one, then builds the manager with new_. Results are read
 * from the manager's methods, its savedInfo table and the settings file, which have to agree.
 */
#include "qklibrary/QKPlayerLevelManager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "PersistenceTestSupport.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;

// Writes down each "playerLevel" event as "up L total" or "xp L total +increase".
class Events {
public:
    // Registers with the current engine's runtime, so the tests declare it after their
    // PersistenceEnv. It is then also destroyed, and unregistered, before the environment goes.
    Events()
        : listener_(Function([this](const Values& a) -> Values {
              const Value& e = arg(a, 0);
              std::string line = e["phase"] == Value("levelIncrease") ? "up " : "xp ";
              line += e["currentLevel"].toString() + " " + e["currentExperience"].toString();
              if (e["phase"] == Value("experienceIncrease")) line += " +" + e["increasedExperience"].toString();
              lines.push_back(line);
              last = e.isTable() ? e.asTable() : nullptr;
              return {};
          })) {
        Engine::current().runtime().addEventListener(QKPlayerLevelManager::kEventName, listener_);
    }
    // The lambda captures this, so it has to be taken off before the object dies. listener_ is
    // kept so that the same function can be named for removal.
    ~Events() { Engine::current().runtime().removeEventListener(QKPlayerLevelManager::kEventName, listener_); }
    // Empties the list, so the next call returns just the events since this one; last is left as
    // it was.
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    TablePtr last;

private:
    Function listener_;
};

// Wraps a rule's type and params in the nesting that new_ expects and sets nothing else, so the
// other settings keep their defaults.
TablePtr progression(const char* type, TablePtr params) {
    return Table::make({{"experienceProgression", Value(Table::make({{"type", type}, {"params", Value(params)}}))}});
}

// Reads the cached threshold straight from the record instead of asking the manager; -1 stands for
// a level with no number cached.
double threshold(const QKPlayerLevelManager& m, int level) {
    return m.savedInfo()->get("experienceForLevel")[Value(level)].numberOr(-1);
}

TEST(QKPlayerLevelManager, GainsClimbThresholdsAndAreAnnounced) {
    struct Case {
        const char* label;
        double gain;
        double level, total, delta, deltaToLevelUp;
        std::vector<std::string> events;
    };
    // With a first step of 1500 and a factor of 1.32, level 2 starts at 1500 and level 3 at 1500 +
    // 1980 = 3480. A total of 5000 passes both: two up events carry the threshold reached, then
    // one xp event carries what remains above the last one, 5000 - 3480 = 1520. Meeting a
    // threshold exactly counts as reaching it and still sends the xp event, with +0.
    const Case cases[] = {
        {"2000 from a new record", 2000, 2, 2000, 500, 1500 * 1.32, {"up 2 1500", "xp 2 2000 +500"}},
        {"1500 exactly", 1500, 2, 1500, 0, 1500 * 1.32, {"up 2 1500", "xp 2 1500 +0"}},
        {"1000 stays on level 1", 1000, 1, 1000, 1000, 1500, {"xp 1 1000 +1000"}},
        {"5000 climbs three levels",
         5000,
         3,
         5000,
         5000 - 1500 - 1980,
         1980 * 1.32,
         {"up 2 1500", "up 3 3480", "xp 3 5000 +1520"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The environment is made anew per case because the expected numbers assume a new record
        // on level 1.
        PersistenceEnv env("player-gains");
        Events events;
        auto m = QKPlayerLevelManager::new_();
        m->increaseExperience(c.gain);
        EXPECT_EQ(m->getLevel(), c.level);
        EXPECT_EQ(m->getCurrentExperience(), c.total);
        EXPECT_NEAR(m->getExperienceDelta(), c.delta, 1e-9);
        EXPECT_NEAR(m->getExperienceDeltaToLevelUp(), c.deltaToLevelUp, 1e-9);
        EXPECT_EQ(events.take(), c.events);
        ASSERT_TRUE(events.last);
        EXPECT_EQ(events.last->get("target"), Value(m));
        EXPECT_NEAR(events.last->get("experienceToLevelUp").asNumber(), m->getExperienceToLevelUp(), 1e-9);
    }
}

TEST(QKPlayerLevelManager, TheFourRulesGiveTheSameChainLevelByLevelOrByJumping) {
    struct Case {
        const char* label;
        TablePtr config;
        std::vector<double> thresholds;  // levels 1 to 5
    };
    // The rules apply from level 3 on; level 2 starts at the default 1500 in each case. The
    // geometric steps are 1500, 3000, then 6000 held to the ceiling of 3000. The linear rule adds
    // 100 to each step, giving 1600, 1700 and 1800. The constant steps are 700.
    const Case cases[] = {
        {"geometric with a ceiling",
         progression(kGeometricProgression, Table::make({{"base", 2}, {"ceiling", 3000}})),
         {0, 1500, 4500, 7500, 10500}},
        {"linear", progression(kLinearProgression, Table::make({{"base", 100}})), {0, 1500, 3100, 4800, 6600}},
        {"constant", progression(kConstantProgression, Table::make({{"base", 700}})), {0, 1500, 2200, 2900, 3600}},
        {"tabled: level 3's step, then the step before",
         progression(kTabledProgression, Table::make({{"progressionTable", Value(Table::make({{3, 100}}))}})),
         {0, 1500, 1600, 1700, 1800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PersistenceEnv env("player-rules");
        // Each manager gets its own copy, so nothing one does to its configuration can reach the
        // other.
        auto climbed = QKPlayerLevelManager::new_(c.config->deepcopy());
        for (int i = 0; i < 4; ++i) climbed->increaseLevel();
        EXPECT_EQ(climbed->getLevel(), 5);
        for (int level = 1; level <= 5; ++level) EXPECT_EQ(threshold(*climbed, level), c.thresholds[level - 1]);

        // A manager of another key that jumps ahead computes the missing thresholds from the highest
        // cached ones, step by step.
        TablePtr other = c.config->deepcopy();
        other->set("key", "other");
        auto jumped = QKPlayerLevelManager::new_(other);
        jumped->setLevel(Value(4));
        // On level 4 the next goal is the start of level 5, which has index 4 because the list
        // begins with level 1.
        EXPECT_EQ(jumped->getExperienceToLevelUp(), c.thresholds[4]);
        EXPECT_EQ(jumped->getExperienceForLevel(4), c.thresholds[3]);
        EXPECT_EQ(jumped->calculateExperienceForLevel(5), c.thresholds[4]);
    }
}

TEST(QKPlayerLevelManager, TheRecordKeepsItsThresholdsAcrossARestart) {
    PersistenceEnv env("player-restart");
    auto m = QKPlayerLevelManager::new_(Table::make({{"maxLevel", 20}}));
    m->increaseExperience(2000);
    const double third = threshold(*m, 3);
    // Resets the shared pointer, not the player: this lets go of the manager before the restart.
    // The again->reset() further down is the manager's own method, which starts a new record and
    // returns the old one.
    m.reset();
    env.restart();
    // The first step of 900 has no effect yet, since the stored thresholds 1500 and 3480 win over
    // the configuration.
    auto again = QKPlayerLevelManager::new_(Table::make({{"initialExperienceToLevelUp", 900}, {"maxLevel", 20}}));
    EXPECT_EQ(again->getLevel(), 2);
    EXPECT_EQ(again->getCurrentExperience(), 2000);
    EXPECT_EQ(again->getExperienceToLevelUp(), third) << "cached thresholds stay";
    EXPECT_EQ(threshold(*again, 2), 1500);

    // A bounded maxLevel is copied into the stored record, an unbounded one is left out.
    EXPECT_EQ(QKSettingsFile::read(QKPlayerLevelManager::kDefaultKey)["maxLevel"], Value(20));
    auto unbounded = QKPlayerLevelManager::new_(Table::make({{"key", "u"}}));
    // The unlimited default lives in the configuration as infinity, for which JSON has no number.
    EXPECT_TRUE(std::isinf(unbounded->config()->get("maxLevel").asNumber()));
    EXPECT_TRUE(QKSettingsFile::read("u")["maxLevel"].isNil());
    EXPECT_TRUE(env.onDisk("QKSettingsFile.json")->get("u").isTable());

    const TablePtr previous = again->reset();
    EXPECT_EQ(previous->get("currentLevel"), Value(2));
    EXPECT_EQ(again->getLevel(), 1);
    EXPECT_EQ(again->getExperienceToLevelUp(), 900) << "a reset starts from the configuration";
    EXPECT_EQ(env.errorCount(), 0) << env.errors();
    EXPECT_FALSE(env.printed("Failed to write"));
}

TEST(QKPlayerLevelManager, AtMaxLevelAGainIsStoredAndTheCallEnds) {
    PersistenceEnv env("player-max");
    Events events;
    auto m = QKPlayerLevelManager::new_(Table::make({{"maxLevel", 3}}));
    // A million passes 1500 and 3480 and then stops at the bound, so the announced increase is
    // 1000000 - 3480 = 996520, while the total is kept whole.
    m->increaseExperience(1e6);
    EXPECT_EQ(m->getLevel(), 3);
    EXPECT_TRUE(m->isMaxed());
    EXPECT_EQ(m->getCurrentExperience(), 1e6);
    EXPECT_EQ(events.take(), (std::vector<std::string>{"up 2 1500", "up 3 3480", "xp 3 1000000 +996520"}));
    m->increaseExperience(10);
    EXPECT_EQ(events.take(), (std::vector<std::string>{"xp 3 1000010 +10"}));
    m->increaseLevel();
    EXPECT_EQ(m->getLevel(), 3) << "increaseLevel does nothing at the bound";
    EXPECT_EQ(env.onDisk("QKSettingsFile.json")->get(QKPlayerLevelManager::kDefaultKey)["currentExperience"],
              Value(1000010));
}

TEST(QKPlayerLevelManager, BadInputIsRefusedAndTheRecordStaysAsItWas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* label;
        TablePtr config;
        std::function<void(QKPlayerLevelManager&)> act;
        const char* error;  // null: nothing happens
    };
    // The first step comes from the default of 1500, so a bad rule goes unnoticed until level 3's
    // threshold is needed, which is already the case on reaching level 2. A base of -1 gives 1500
    // * -1 = -1500. Bad arguments, unlike bad rules, are ignored without an error.
    const Case cases[] = {
        {"a constant base of 0", progression(kConstantProgression, Table::make({{"base", 0}})),
         [](QKPlayerLevelManager& m) { m.increaseExperience(Value(2000)); },
         "the experience step of level 3 must be a number above 0, got 0"},
        {"a constant base that is no number", progression(kConstantProgression, Table::make({{"base", "x"}})),
         [](QKPlayerLevelManager& m) { m.increaseLevel(); }, "the experience step of level 3 must be a number above 0"},
        {"a geometric base of -1", progression(kGeometricProgression, Table::make({{"base", -1}})),
         [](QKPlayerLevelManager& m) { m.setCurrentExperience(Value(1e9)); }, "got -1500"},
        {"a table entry of 0",
         progression(kTabledProgression, Table::make({{"progressionTable", Value(Table::make({{3, 0}}))}})),
         [](QKPlayerLevelManager& m) { m.increaseExperience(Value(1e6)); }, "level 3"},
        {"NaN gained", Table::make(), [nan](QKPlayerLevelManager& m) { m.increaseExperience(Value(nan)); }, nullptr},
        {"an infinite gain", Table::make(), [inf](QKPlayerLevelManager& m) { m.increaseExperience(Value(inf)); },
         nullptr},
        {"a negative gain", Table::make(), [](QKPlayerLevelManager& m) { m.increaseExperience(Value(-5)); }, nullptr},
        {"a NaN total", Table::make(), [nan](QKPlayerLevelManager& m) { m.setCurrentExperience(Value(nan)); }, nullptr},
        {"no total", Table::make(), [](QKPlayerLevelManager& m) { m.setCurrentExperience(Value()); }, nullptr},
        {"a NaN level", Table::make(), [nan](QKPlayerLevelManager& m) { m.setLevel(Value(nan)); }, nullptr},
        {"a fractional level", Table::make(), [](QKPlayerLevelManager& m) { m.setLevel(Value(2.5)); }, nullptr},
        {"a level under minLevel", Table::make(), [](QKPlayerLevelManager& m) { m.setLevel(Value(-1)); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PersistenceEnv env("player-bad");
        Events events;
        auto m = QKPlayerLevelManager::new_(c.config);
        // Gets a record written to disk before the bad call. Its events are then dropped, so the
        // last check sees just those of the bad call.
        m->increaseExperience(Value(100));
        events.take();
        // Kept as text, since a table changed in place would still compare equal to itself.
        const std::string before = json::encode(Value(m->savedInfo()));
        const TablePtr diskBefore = env.onDisk("QKSettingsFile.json");
        ASSERT_TRUE(diskBefore) << "the record is on disk";
        try {
            c.act(*m);
            EXPECT_FALSE(c.error) << "no error";
        } catch (const Error& e) {
            ASSERT_TRUE(c.error) << e.message();
            EXPECT_NE(e.message().find(c.error), std::string::npos) << e.message();
            // rfind with position 0 matches at the start of the message or not at all.
            EXPECT_EQ(e.message().rfind("ERROR : QKPlayerLevelManager : ", 0), 0u) << e.message();
        }
        // A total of 1e6 passes level 2's threshold before level 3's step turns out bad, so a
        // climb stopped half way would show here, in the file or in the events.
        EXPECT_EQ(json::encode(Value(m->savedInfo())), before);
        EXPECT_EQ(json::encode(Value(env.onDisk("QKSettingsFile.json"))), json::encode(Value(diskBefore)));
        EXPECT_EQ(events.take(), std::vector<std::string>{});
    }
}

TEST(QKPlayerLevelManager, AConfigurationThatCannotWorkRaisesBeforeAnythingIsStored) {
    PersistenceEnv env("player-config");
    for (const auto& [label, config] : std::vector<std::pair<const char*, TablePtr>>{
             {"a NaN initial experience",
              Table::make({{"initialExperience", std::numeric_limits<double>::quiet_NaN()}})},
             {"a first step of 0", Table::make({{"initialExperienceToLevelUp", 0}})},
             {"a fractional initial level", Table::make({{"initialLevel", 1.5}})},
             {"a progression that is no table", Table::make({{"experienceProgression", "geometric"}})},
         }) {
        SCOPED_TRACE(label);
        EXPECT_THROW(QKPlayerLevelManager::new_(config), Error);
        // One environment serves all the configurations, so each failed new_ has to leave the
        // default key nil for the next.
        EXPECT_TRUE(QKSettingsFile::read(QKPlayerLevelManager::kDefaultKey).isNil());
    }
}

TEST(QKPlayerLevelManager, TheDynamicFaceFollowsItsRecordField) {
    PersistenceEnv env("player-dynamic");
    auto m = QKPlayerLevelManager::new_();
    const TablePtr face = m->dynamicTable();
    // The table's functions take the table itself as first argument and return a list, whose first
    // entry is the result read below.
    face->get("increaseExperience").asFunction()({Value(face), 2000});
    EXPECT_EQ(arg(face->get("getLevel").asFunction()({Value(face)}), 0), Value(2));
    EXPECT_EQ(face->get("savedInfo"), Value(m->savedInfo()));
    const Value previous = arg(face->get("reset").asFunction()({Value(face)}), 0);
    EXPECT_EQ(previous["currentLevel"], Value(2));
    EXPECT_EQ(face->get("savedInfo")["currentLevel"], Value(1)) << "the new record is the face's";
    // The functions look up the record through this field when called, so clearing it leaves the
    // next call without a player. The expected message names getExperienceForLevel although
    // getExperienceToLevelUp is called.
    face->set("savedInfo", Value());
    try {
        face->get("getExperienceToLevelUp").asFunction()({Value(face)});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  "ERROR : QKPlayerLevelManager : getExperienceForLevel - Player level manager has no info on player");
    }
}

}  // namespace
}  // namespace qk
