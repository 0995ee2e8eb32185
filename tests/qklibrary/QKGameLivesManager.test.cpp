/*
 * Tests the lives counter by the events it sends and the count it ends with. The fixture listens
 * on the runtime and turns each lives event into a short line; a test empties that record with
 * take, acts on a manager, and compares the new lines and the count. The cases cover clamping to
 * the bounds, announcements at creation and the refusal of NaN.
 */
#include "qklibrary/QKGameLivesManager.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "KernelTestSupport.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class QKGameLivesManagerTest : public EngineTest {
protected:
    // An event becomes a line such as "changed 0 of 3 down", that is phase, current lives and
    // initial lives. The direction is added when the event has an increased field; the expected
    // "ended" lines have none.
    QKGameLivesManagerTest() {
        listener_ = Function([this](const Values& a) -> Values {
            const Value& e = arg(a, 0);
            std::string line =
                e["phase"].toString() + " " + e["lives"].toString() + " of " + e["initialLives"].toString();
            if (!e["increased"].isNil()) line += e["increased"].truthy() ? " up" : " down";
            heard.push_back(line);
            return {};
        });
        runtime.addEventListener(kLivesEvent, listener_);
    }
    // The listener captures this, so it must be off the runtime before the fixture goes away.
    ~QKGameLivesManagerTest() override { runtime.removeEventListener(kLivesEvent, listener_); }
    // Hands over the record and leaves it empty, so the next comparison sees just the events that
    // came after this call.
    std::vector<std::string> take() { return std::exchange(heard, {}); }
    std::vector<std::string> heard;

private:
    // Kept as a member because removal needs the same function that was added.
    Function listener_;
};

TEST_F(QKGameLivesManagerTest, ChangesAndTheEndAreAnnouncedWithinTheBounds) {
    struct Case {
        const char* label;
        std::initializer_list<std::pair<Value, Value>> config;
        std::function<void(QKGameLivesManager&)> act;
        double lives;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"3 less 5 ends at 0, and again without a change",
         {{"lives", 3}},
         [](QKGameLivesManager& m) {
             // 3 less 5 would be -2 and is held at 0, which gives a change and an end. The next
             // call, without a count, finds 0 already and announces the end alone.
             m.decreaseLives(5);
             m.decreaseLives();
         },
         0,
         {"changed 0 of 3 down", "ended 0 of 3", "ended 0 of 3"}},
        {"at the maximum a gain says nothing",
         {{"lives", 5}, {"maxLives", 5}},
         [](QKGameLivesManager& m) { m.increaseLives(); },
         5,
         {}},
        {"a gain and a reset",
         {{"lives", 2}},
         [](QKGameLivesManager& m) {
             // 2 plus 3 gives 5; the reset goes back to the initial 2, so it is announced as a
             // loss.
             m.increaseLives(3);
             m.resetLives();
         },
         2,
         {"changed 5 of 2 up", "changed 2 of 2 down"}},
        {"an unbounded maximum takes infinite lives",
         {{"lives", 1}},
         [](QKGameLivesManager& m) { m.setLives(std::numeric_limits<double>::infinity()); },
         std::numeric_limits<double>::infinity(),
         {"changed inf of 1 up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TablePtr config = Table::make();
        for (const auto& [k, v] : c.config) config->set(k, v);
        auto m = QKGameLivesManager::new_(config);
        // Drops whatever creation announced, so the comparison covers the case's own action.
        take();
        c.act(*m);
        EXPECT_EQ(m->lives(), c.lives);
        EXPECT_EQ(take(), c.heard);
    }
}

TEST_F(QKGameLivesManagerTest, CreationClampsAndAnnouncesAStartOutOfRangeOrAtTheMinimum) {
    // The start of 9 is cut to the maximum of 4, yet initialLives keeps the 9 that was asked for,
    // hence "4 of 9".
    auto high = QKGameLivesManager::new_(Table::make({{"lives", 9}, {"maxLives", 4}}));
    EXPECT_EQ(high->lives(), 4);
    EXPECT_EQ(high->initialLives(), 9);
    EXPECT_EQ(take(), (std::vector<std::string>{"changed 4 of 9 down"}));
    // Held in a variable because the test looks afterwards at the defaults written into it. A
    // start at the minimum is no change, so the end is announced by itself.
    const TablePtr config = Table::make({{"lives", 0}});
    auto none = QKGameLivesManager::new_(config);
    EXPECT_EQ(take(), (std::vector<std::string>{"ended 0 of 0"}));
    EXPECT_EQ(config->get("minLives"), Value(0)) << "the defaults are filled into the given table";
    EXPECT_TRUE(std::isinf(config->get("maxLives").asNumber()));
}

TEST_F(QKGameLivesManagerTest, NaNIsRefusedOnEveryOperation) {
    auto m = QKGameLivesManager::new_(Table::make({{"lives", 3}}));
    const TablePtr face = m->dynamicTable();
    take();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char* op : {"setLives", "increaseLives", "decreaseLives"}) {
        SCOPED_TRACE(op);
        try {
            // Calls through the manager's dynamic table and passes that table as the first
            // argument, the receiver of a method call. The operation's name is also part of the
            // expected message.
            face->get(op).asFunction()({Value(face), nan});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(),
                      std::string("ERROR : QKGameLivesManager : ") + op + " - the count must be a number, got nan");
        }
        EXPECT_EQ(m->lives(), 3);
        EXPECT_EQ(face->get("lives"), Value(3));
    }
    EXPECT_THROW(QKGameLivesManager::new_(Table::make({{"lives", nan}})), Error);
    // Without a count one life is taken, 3 to 2. The single event checked below also shows that
    // the refused NaN calls announced nothing.
    face->get("decreaseLives").asFunction()({Value(face)});
    EXPECT_EQ(face->get("lives"), Value(2)) << "the face's field follows";
    EXPECT_EQ(take(), (std::vector<std::string>{"changed 2 of 3 down"}));
}

}  // namespace
}  // namespace qk
