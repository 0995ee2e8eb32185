/*
 * Feeds a stage with tables of item parameters, calls update, and checks which of them became
 * items, which still wait in the buffer and which were dropped. The fixture owns the group that
 * the stages of a test share, and a listener on the runtime that turns each stage event into a
 * line such as "add a", so a test can compare a whole sequence of events. Positions are picked
 * around a frame that reaches 30 units past the 320 x 480 screen, so the expected edges hold only
 * while that exact screen is set.
 */
#include "qklibrary/QKStage.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// A stage over a fresh group on an exact 320 x 480 screen, recording every report it sends.
class StageTest : public EngineTest {
protected:
    GroupPtr group = std::make_shared<Group>();
    std::vector<std::string> reports;
    // A report that carries no item, such as the one for a low buffer, becomes the bare phase;
    // with an item the line is the phase, a space and the item's label.
    Function recorder = Function::fromVoid([this](const Values& a) {
        const Value event = arg(a, 0);
        std::string line = event["phase"].asString();
        if (event["item"].isObject())
            line += " " + event["item"].as<DisplayObject>()->getProperty("label").stringOr("?");
        reports.push_back(line);
    });

    StageTest() {
        // Must happen before a test makes its stage: expected bounds such as 480 + 30 = 510 are
        // worked out from this screen size.
        testing_support::setExactScreen();
        runtime.addEventListener(kStageEvent, recorder);
    }

    // The default argument is evaluated on each call, so a stage that writes defaults into its
    // configuration gets a new table and passes nothing on to the next stage.
    QKStagePtr makeStage(TablePtr configuration = Table::make()) {
        return QKStage::new_(Table::make({{"group", Value(group)}, {"configuration", configuration}}));
    }

    // Item parameters at a group-local point whose item is a 10 x 10 rectangle labelled `label`.
    static TablePtr params(const std::string& label, double x, double y, TablePtr extra = nullptr) {
        auto p = Table::make({{"triggerX", x}, {"triggerY", y}});
        // Captures copies of the label and the point, because the stage calls this long after
        // `params` has returned, or not at all when the trigger stays out of frame.
        p->set("newItem", Function::fromValue([label, x, y](const Values&) {
                   auto item = std::make_shared<Rect>(10, 10);
                   item->setPosition(x, y);
                   item->setProperty("label", label);
                   return Value(item);
               }));
        // Extras are set last, so an extra with the key of a value above replaces it.
        if (extra)
            extra->forEach([&](const Value& k, const Value& v) {
                p->set(k, v);
                return true;
            });
        return p;
    }
};

TEST_F(StageTest, AnEmptyStageAnswersNothingAndRemovesNothing) {
    auto stage = makeStage();
    EXPECT_TRUE(stage->firstItem().isNil());
    EXPECT_TRUE(stage->lastItem().isNil());
    // The stage never held this object; removing it must neither fail nor send a "remove" report.
    stage->removeItemFromStage(Value(std::make_shared<Rect>(1, 1)));
    EXPECT_TRUE(reports.empty());
}

TEST_F(StageTest, ParametersBecomeItemsWhenTheirTriggerReachesTheDefaultFrame) {
    struct Case {
        const char* label;
        double x, y;
        bool created;
    };
    // The bounds count as inside: x = -30 creates an item and -31 does not, y = 480 + 30 = 510
    // does and 511 does not. On the right the limit is 320 + 30 = 350, so 351 is out.
    for (const Case& c : {Case{"on the screen", 100, 100, true}, Case{"30 left of it", -30, 100, true},
                          Case{"31 left of it", -31, 100, false}, Case{"30 below it", 100, 510, true},
                          Case{"31 below it", 100, 511, false}, Case{"31 right of it", 351, 100, false}}) {
        // A new stage for each case keeps the sizes below at 0 or 1; parameters left waiting by an
        // earlier case would otherwise be counted too.
        auto stage = makeStage();
        stage->addParamsToBuffer(params(c.label, c.x, c.y));
        stage->update();
        EXPECT_EQ(stage->items().size(), c.created ? 1u : 0u) << c.label;
        EXPECT_EQ(stage->itemParamsBuffer().size(), c.created ? 0u : 1u) << c.label;
    }
}

TEST_F(StageTest, ItemsOfOneUpdateStackInBufferOrderAndAreReportedOnTheGroupToo) {
    auto stage = makeStage();
    int onGroup = 0;
    group->addEventListener(kStageEvent, Function::fromVoid([&](const Values&) { ++onGroup; }));
    stage->addParamsToBuffer(params("a", 10, 10));
    stage->addParamsToBuffer(params("b", 20, 20));
    stage->update();
    EXPECT_EQ(reports, (std::vector<std::string>{"add a", "add b"}));
    EXPECT_EQ(onGroup, 2);
    // Group children count from 1 at the back, so the item added first lies beneath the one added
    // after it.
    EXPECT_EQ(group->child(1)->getProperty("label").asString(), "a");
    EXPECT_EQ(stage->firstItem().as<DisplayObject>()->getProperty("label").asString(), "a");
    EXPECT_EQ(stage->lastItem().as<DisplayObject>()->getProperty("label").asString(), "b");

    reports.clear();
    stage->removeAllItemsFromStage();
    // Each item is taken through both of its reports before the next one is touched, oldest first.
    EXPECT_EQ(reports, (std::vector<std::string>{"remove a", "didRemove a", "remove b", "didRemove b"}));
    EXPECT_EQ(group->numChildren(), 0);
}

TEST_F(StageTest, ItemsLeaveWhenTheGroupMovesThemOutOfFrameButStayWhileTheyTouchIt) {
    auto stage = makeStage();
    stage->addParamsToBuffer(params("a", 100, 100));
    stage->update();
    // The item spans 95 to 105 around its centre at x = 100. Moving the group by -135 puts the
    // right edge at 105 - 135 = -30, exactly on the bound, which still counts as touching.
    group->setX(-(100 + 5 + 30));  // the right edge of the 10-unit item on the frame's left edge
    stage->update();
    EXPECT_EQ(stage->items().size(), 1u);
    group->translate(-1, 0);
    stage->update();
    EXPECT_TRUE(stage->items().empty());
    EXPECT_EQ(reports.back(), "didRemove a");
}

TEST_F(StageTest, TriggerTicksWaitFromTheFirstSighting) {
    struct Case {
        double triggerTick;
        int updatesUntilCreated;
    };
    // With a triggerTick of 2 the first update only sees the parameters and starts the wait, and
    // the item appears two updates later, in the third. With 0 the first sighting creates it.
    for (const Case& c : {Case{0, 1}, Case{2, 3}}) {
        auto stage = makeStage();
        stage->addParamsToBuffer(params("a", 10, 10, Table::make({{"triggerTick", c.triggerTick}})));
        int updates = 0;
        // The limit of 10 ends the loop if no item ever appears, so a failure shows as a wrong
        // count and not as a hang.
        while (stage->items().empty() && updates < 10) {
            stage->update();
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesUntilCreated) << "triggerTick " << c.triggerTick;
    }
}

TEST_F(StageTest, OnlyRemovableParametersAreDroppedOutOfFrame) {
    auto stage = makeStage();
    auto kept = params("kept", 2000, 10);
    auto dropped = params("dropped", 2000, 10, Table::make({{"isRemovable", true}}));
    stage->addParamsToBuffer(kept);
    stage->addParamsToBuffer(dropped);
    stage->update();
    ASSERT_EQ(stage->itemParamsBuffer().size(), 1u);
    EXPECT_EQ(stage->itemParamsBuffer()[0], kept);

    // This table was never buffered, so there is nothing to take out and the kept entry must
    // remain.
    stage->removeParamsFromBuffer(params("stranger", 0, 0));
    EXPECT_EQ(stage->itemParamsBuffer().size(), 1u);
}

TEST_F(StageTest, ALowBufferIsReportedAndRefilledWithinTheSameUpdate) {
    auto refills = std::make_shared<int>(0);
    auto configuration = Table::make({{"minimumBufferSize", 1}});
    configuration->set("addNewItemParamsToBuffer", Function::fromVoid([this, refills](const Values& a) {
                           ++*refills;
                           // The stage comes from the callback's argument because the first call
                           // happens while `new_` is still running, before the local variable
                           // `stage` has a value.
                           arg(a, 0).as<QKStage>()->addParamsToBuffer(params("refill", 10, 10));
                       }));
    auto stage = makeStage(configuration);
    // The check runs inside `new`, after applying the configuration emptied the buffer.
    EXPECT_EQ(*refills, 1);
    EXPECT_EQ(reports, (std::vector<std::string>{"lowBuffer"}));
    // The refill made during construction still waits in the buffer. Emptying it leaves 0 entries
    // against a minimum of 1, so the next update asks for a second refill.
    stage->clearBuffer();
    stage->update();
    EXPECT_EQ(*refills, 2);
    EXPECT_EQ(stage->items().size(), 1u) << "parameters of the refill take part in the same update";

    reports.clear();
    auto quiet = makeStage();
    quiet->update();
    EXPECT_TRUE(reports.empty()) << "a minimum of 0 never reports a low buffer";
}

TEST_F(StageTest, AnExplicitTickSetsTheCounterEvenBackwards) {
    auto stage = makeStage();
    stage->update(10);
    EXPECT_EQ(stage->tick(), 10);
    stage->update(3);
    EXPECT_EQ(stage->tick(), 3);
    // `init` moves the counter on by one from where it stands, 3 to 4, and does not start it again
    // at 0.
    stage->init();
    EXPECT_EQ(stage->tick(), 4);
}

TEST_F(StageTest, FinishRunsTheOwnersHookThenClearsEverything) {
    auto stage = makeStage();
    bool finished = false;
    // Captures by reference so that the hook, which the stage holds, does not own the stage in
    // turn; a copied pointer would keep both alive.
    stage->setOnFinish(Function::fromVoid([&](const Values&) {
        finished = true;
        EXPECT_EQ(stage->items().size(), 1u) << "the hook runs before the items go";
    }));
    stage->addParamsToBuffer(params("a", 10, 10));
    stage->update();
    // No update follows, so these parameters are still waiting when `finish` runs; it has one item
    // and one buffer entry to clear.
    stage->addParamsToBuffer(params("far", 5000, 10));
    stage->finish();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(stage->items().empty());
    EXPECT_TRUE(stage->itemParamsBuffer().empty());
}

TEST_F(StageTest, DefaultsAreFilledIntoTheCallersOptions) {
    auto configuration = Table::make({{"minimumBufferSize", 0}});
    auto options = Table::make({{"group", Value(group)}, {"configuration", configuration}});
    auto stage = QKStage::new_(options);
    // The defaults land in the caller's own table, so a caller that uses it for another stage
    // hands these bounds along as well.
    EXPECT_EQ(configuration->get("stageOffsetLeft").asNumber(), -30);
    EXPECT_EQ(configuration->get("maximumBufferSize").asNumber(), 20);
    EXPECT_EQ(stage->field("stageOffsetBottom").asNumber(), 510);
    EXPECT_THROW(QKStage::new_(Table::make()), Error);
}

}  // namespace
}  // namespace qk
