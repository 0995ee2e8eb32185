#include "qklibrary/QKLevelBar.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

constexpr const char* kMaskFile = "assets/General/mask_life_bar.png";

Value fileImage() { return Value(Table::make({{"name", kMaskFile}, {"width", 208}, {"height", 32}})); }

TablePtr levelBarStyle() {
    return Table::make({{"text", Value(Table::make({{"size", 12}, {"color", Value(Table::list({1, 1, 1}))}}))},
                        {"background", fileImage()},
                        {"fill", fileImage()},
                        {"mask", kMaskFile}});
}

class LevelBarTest : public EngineTest {
protected:
    LevelBarTest() {
        QKGlobals::ScreenMetrics m;
        m.centerX = 160, m.centerY = 240, m.screenWidth = 320, m.screenHeight = 480;
        m.screenLeft = 0, m.screenTop = 0, m.screenRight = 320, m.screenBottom = 480;
        QKGlobals::setScreenMetrics(m);
    }

    LevelBarPtr makeBar(TablePtr style = levelBarStyle()) {
        return QKStyle::newLevelBar(Table::make({{"style", Value(style)}, {"minX", 0}, {"maxX", 100}}));
    }
    static std::string label(const LevelBarPtr& bar) { return bar->levelTextLabel()->getProperty("text").toString(); }
    static std::string errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(LevelBarTest, ANewBarShowsLevelOneWithItsFillAtTheStartAndIdle) {
    auto bar = makeBar();
    EXPECT_EQ(label(bar), "LEVEL 01");
    EXPECT_EQ(bar->fill()->x(), 0);
    EXPECT_FALSE(bar->isBusy());
    EXPECT_EQ(bar->currentPercent(), 0);
    EXPECT_EQ(bar->levelString(12), "LEVEL 12");
    EXPECT_TRUE(bar->fill()->parent()->mask());
}

TEST_F(LevelBarTest, FillingRunsTwelveMillisecondsAPointOrTheGivenTimeFactor) {
    struct Case {
        const char* label;
        double timeFactor;
        double duration;
    };
    for (const Case& c : {Case{"default", 12, 600}, Case{"time factor 20", 20, 1000}}) {
        SCOPED_TRACE(c.label);
        auto bar = makeBar();
        LevelBarPercentOptions o;
        o.percent = 50;
        o.timeFactor = c.timeFactor;
        bar->setPercentComplete(o);
        EXPECT_TRUE(bar->isBusy());
        ASSERT_TRUE(bar->transitions()->transition(Value("kFillTransition")));
        run(c.duration - 50);
        EXPECT_TRUE(bar->isBusy());
        EXPECT_LT(bar->fill()->x(), 50);
        EXPECT_GT(bar->fill()->x(), 40);
        run(100);
        EXPECT_FALSE(bar->isBusy());
        EXPECT_EQ(bar->fill()->x(), 50);
    }
}

TEST_F(LevelBarTest, StepsMadeWhileBusyRunInOrderAndALevelUpEmptiesTheBarOnTheNextFrame) {
    auto bar = makeBar();
    int levelledUp = 0;
    bar->setPercentComplete(50);
    bar->setPercentComplete(80);
    bar->levelUp(2, Function::fromVoid([&](const Values&) { ++levelledUp; }));
    EXPECT_EQ(bar->queuedActions(), 2u);

    run(600 + 20);
    EXPECT_GT(bar->fill()->x(), 50);  // on its way to 80
    EXPECT_LT(bar->fill()->x(), 80);
    EXPECT_EQ(bar->queuedActions(), 1u);
    run(360);
    EXPECT_EQ(bar->currentPercent(), 100);  // the level-up has begun filling
    EXPECT_EQ(bar->queuedActions(), 0u);
    EXPECT_EQ(label(bar), "LEVEL 01");
    run(240 - 40);
    EXPECT_EQ(label(bar), "LEVEL 01");
    run(60);
    EXPECT_EQ(label(bar), "LEVEL 02");
    EXPECT_EQ(levelledUp, 1);
    EXPECT_EQ(bar->currentPercent(), 0);
    run(20);  // the decrease completes on the next frame
    EXPECT_EQ(bar->fill()->x(), 0);
    EXPECT_FALSE(bar->isBusy());
}

TEST_F(LevelBarTest, AStepsOwnCallbackTakesThePlaceOfTheQueue) {
    auto bar = makeBar();
    std::vector<std::string> calls;
    bar->setPercentComplete(10);
    bar->setPercentComplete(30, Function::fromVoid([&](const Values&) { calls.push_back("callback"); }));
    bar->setPercentComplete(60);
    run(120 + 20);  // 0 -> 10 ends and starts the step with its own callback
    EXPECT_EQ(bar->queuedActions(), 1u);
    run(240 + 20);
    EXPECT_EQ(calls, std::vector<std::string>{"callback"});
    EXPECT_FALSE(bar->isBusy());
    EXPECT_EQ(bar->queuedActions(), 1u);  // waits for a completion without a callback
    EXPECT_EQ(bar->fill()->x(), 30);
    run(1000);
    EXPECT_EQ(bar->fill()->x(), 30);

    bar->setPercentComplete(40);  // its completion starts the queued 60
    run(120 + 20);
    EXPECT_EQ(bar->queuedActions(), 0u);
    EXPECT_TRUE(bar->isBusy());
    run(240 + 20);
    EXPECT_EQ(bar->fill()->x(), 60);
}

TEST_F(LevelBarTest, NotAnimatedMovesAtOnceAndCallsBackBeforeReturning) {
    auto bar = makeBar();
    bool called = false;
    LevelBarPercentOptions o;
    o.percent = 75;
    o.notAnimated = true;
    o.callback = Function::fromVoid([&](const Values&) { called = true; });
    bar->setPercentComplete(o);
    EXPECT_TRUE(called);
    EXPECT_EQ(bar->fill()->x(), 75);
    EXPECT_FALSE(bar->isBusy());
}

TEST_F(LevelBarTest, AStoppedBarStaysBusyWithItsQueue) {
    auto bar = makeBar();
    bar->setPercentComplete(50);
    bar->setPercentComplete(80);
    run(100);
    bar->stop();
    run(2000);
    EXPECT_TRUE(bar->isBusy());
    EXPECT_EQ(bar->queuedActions(), 1u);
    EXPECT_LT(bar->fill()->x(), 50);
}

TEST_F(LevelBarTest, PauseHoldsTheFillUntilResumed) {
    auto bar = makeBar();
    bar->setPercentComplete(50);
    run(300);
    bar->pause();
    const double at = bar->fill()->x();
    run(1000);
    EXPECT_EQ(bar->fill()->x(), at);
    bar->resume();
    run(400);
    EXPECT_EQ(bar->fill()->x(), 50);
}

TEST_F(LevelBarTest, ABarWithoutItsImagesOrMaskRaisesNamingWhatIsMissing) {
    struct Case {
        const char* label;
        const char* field;
        const char* message;
    };
    for (const Case& c :
         {Case{"background", "background", "ERROR : QKStyle : newLevelBar - Cant find level bar background\n"},
          Case{"fill", "fill", "ERROR : QKStyle : newLevelBar - Cant find level bar fill\n"},
          Case{"mask", "mask", "ERROR : QKStyle : newLevelBar - Cant find level bar mask\n"}}) {
        SCOPED_TRACE(c.label);
        TablePtr style = levelBarStyle();
        style->set(c.field,
                   Value(Table::make({{"name", "assets/General/no_such_image.png"}, {"width", 4}, {"height", 4}})));
        if (std::string(c.field) == "mask") style->set("mask", "assets/General/no_such_mask.png");
        const std::string error = errorOf([&] { makeBar(style); });
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST_F(LevelBarTest, TheStyleModuleMakesLevelBars) {
    const Value module = QKStyle::makeModule();
    const Value made =
        module["newLevelBar"].asFunction()({Value(Table::make({{"style", Value(levelBarStyle())}}))}).at(0);
    ASSERT_TRUE(made.as<LevelBar>());
    EXPECT_EQ(made.as<LevelBar>()->levelTextLabel()->getProperty("text"), Value("LEVEL 01"));
    EXPECT_EQ(made.as<LevelBar>()->getProperty("isBusy"), Value(false));
}

}  // namespace
}  // namespace qk
