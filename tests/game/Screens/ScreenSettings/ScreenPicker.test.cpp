/*
 * Drives the card-back and table pickers with simulated touches and keys, then checks what a
 * choice leaves behind: the stored number, the mark in the grid, the recorded signals and the
 * overlay on show. A tap passes from the stage to a cell, which stores its number, signals the
 * game and has the overlay rebuilt, so tests fetch the picker and its view again afterwards.
 * Settings must be written before the picker is shown, because the mark is set from the stored
 * number. The later tests place the picker over a real game and compare its drawing with
 * snapshots.
 */
#include "game/Screens/ScreenSettings/ScreenPicker.hpp"

#include <gtest/gtest.h>

#include "game/GameMain.hpp"
#include "game/GameSceneTestSupport.hpp"
#include "game/Screens/ScreenGame/Card.hpp"
#include "game/Screens/ScreenGame/Deck.hpp"
#include "game/Screens/ScreenGame/Game.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "qkskeleton/bonekit/Slot.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/Log.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/Stage.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/ScreenMetricsSupport.hpp"
#include "qklibrary/SnapshotSupport.hpp"

namespace qk::game {
namespace {

// A picker shown as a modal overlay over a blank scene, with a stand-in for the settings overlay
// and the game's signals recorded.
class ScreenPickerTest : public testing_support::GameSceneTest {
protected:
    ScreenPickerTest() {
        qk::testing_support::setExactScreen(320, 480);
        TextStyle::defineModule();
        GeneralStyleSheet::defineModule();
        QKRequire::globalRequire(TextStyle::kModuleName);
        scenes().registerScene("Blank", [] { return std::make_shared<Scene>(); });
        GameMain::registerOverlayScenes(scenes());
        scenes().registerScene(ScreenPicker::kSettingsScreen, [] { return std::make_shared<Scene>(); });
        recorder = Function::fromVoid([this](const Values& a) { signals.push_back(arg(a, 1)); });
        QKNotification::shared()->register_(Value("kCardBackChanged"), Value(recorder));
        QKNotification::shared()->register_(Value("kGameNotification"), Value(recorder));
        EXPECT_TRUE(scenes().gotoScene("Blank"));
        run(20);
    }

    SceneManager& scenes() { return engine().scenes(); }
    // Gives null when the overlay now showing is not a picker, which is why callers assert the
    // result before using it.
    std::shared_ptr<ScreenPicker> show(const ScreenPicker::Kind& kind) {
        EXPECT_TRUE(scenes().showOverlay(kind.moduleName, SceneOptions{.isModal = true}));
        run(20);
        return std::dynamic_pointer_cast<ScreenPicker>(scenes().overlay());
    }
    // Both phases carry touch id 1 and the same point, so they form one press without movement.
    // The loop runs in between, which gives the phases different times and lets the first be
    // handled before the second.
    void tap(double x, double y) {
        engine().stage().touch(TouchInput{1, "began", x, y, engine().loop().now()});
        run(20);
        engine().stage().touch(TouchInput{1, "ended", x, y, engine().loop().now()});
        run(20);
    }
    // Gives numbers counted from 1, as they are stored: a mark at index 6 comes back as 7.
    // Returning a list lets a test tell no mark, one mark and several marks apart.
    static std::vector<int> markedCells(const ScreenPicker& picker) {
        std::vector<int> marked;
        for (std::size_t i = 0; i < picker.cells().size(); ++i)
            if (picker.cells()[i].mark) marked.push_back(static_cast<int>(i) + 1);
        return marked;
    }

    Function recorder;
    std::vector<Value> signals;
};

TEST_F(ScreenPickerTest, EachKindLaysItsGridAroundTheCentreWithEveryChoice) {
    struct Cell {
        int n;
        double x, y;
    };
    // The expected places follow from the centre (160, 240) of the 320 by 480 screen. Backs stand
    // in five columns 48 apart and three rows 100 apart, so cell 1 is at 160 - 96 = 64 and 240 -
    // 100 = 140, and cell 8 is the centre. Tables stand three by three, 75 apart, so cell 9 is at
    // 235, 315.
    const struct Case {
        const char* label;
        const ScreenPicker::Kind& kind;
        std::vector<Cell> cells;
    } cases[] = {
        {"backs", ScreenPicker::cards(), {{1, 64, 140}, {3, 160, 140}, {8, 160, 240}, {15, 256, 340}}},
        {"tables", ScreenPicker::tables(), {{1, 85, 165}, {5, 160, 240}, {9, 235, 315}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto picker = show(c.kind);
        ASSERT_TRUE(picker);
        ASSERT_EQ(static_cast<int>(picker->cells().size()), c.kind.choices);
        for (int n = 1; n <= c.kind.choices; ++n) {
            const auto image = std::dynamic_pointer_cast<ImageObject>(picker->cells()[n - 1].image);
            ASSERT_TRUE(image) << n;
            EXPECT_TRUE(picker->cells()[n - 1].button) << n;
            // The backs' sheet numbers its frames "back01" to "back15" in order.
            if (&c.kind == &ScreenPicker::cards()) EXPECT_EQ(image->frameIndex(), n);
        }
        for (const Cell& cell : c.cells) {
            const DisplayObjectPtr& image = picker->cells()[cell.n - 1].image;
            EXPECT_NEAR(image->x(), cell.x, 1e-9) << cell.n;
            EXPECT_NEAR(image->y(), cell.y, 1e-9) << cell.n;
        }
        // Nothing stored: the first cell carries the mark.
        EXPECT_EQ(markedCells(*picker), std::vector<int>{1});
        scenes().hideOverlay();
        run(20);
    }
}

TEST_F(ScreenPickerTest, ChoosingACellRepeatsEveryStepAlsoForTheSelectedOne) {
    // Collecting is decided before the tap, because the test later looks for the analytics event
    // in the log. The capture below must also be in place by then.
    QKAnalytics::decideCollecting(true);
    ScopedLogCapture log;
    auto picker = show(ScreenPicker::cards());
    ASSERT_TRUE(picker);
    const auto firstView = picker->view();
    const auto [x, y] = picker->cellCentre(7);
    tap(x, y);
    EXPECT_EQ(QKSettingsFile::read("kSelectedCardBackIndex"), Value(7));
    ASSERT_EQ(scenes().overlaySceneName(), ScreenPicker::cards().moduleName);
    // The choice reloads the overlay, so the picker is looked up anew and its view must differ
    // from the one held since before the tap.
    picker = std::dynamic_pointer_cast<ScreenPicker>(scenes().overlay());
    EXPECT_NE(picker->view(), firstView);
    EXPECT_EQ(markedCells(*picker), std::vector<int>{7});
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0]["phase"], Value("kCardBackChanged"));
    EXPECT_EQ(signals[0]["index"], Value(7));
    // The number in the event is padded to two digits: 7 is sent as 07.
    EXPECT_TRUE(log.contains("Sending event hit - ChangedCardBack  07"));

    // The selected cell again: the same steps once more.
    const auto secondView = picker->view();
    // The old coordinates still hit cell 7, since a choice moves the mark and not the grid.
    tap(x, y);
    picker = std::dynamic_pointer_cast<ScreenPicker>(scenes().overlay());
    EXPECT_NE(picker->view(), secondView);
    EXPECT_EQ(markedCells(*picker), std::vector<int>{7});
    EXPECT_EQ(signals.size(), 2u);
}

TEST_F(ScreenPickerTest, TheTablePickerStoresItsChoiceAndTellsTheGame) {
    auto picker = show(ScreenPicker::tables());
    ASSERT_TRUE(picker);
    const auto [x, y] = picker->cellCentre(3);
    tap(x, y);
    EXPECT_EQ(QKSettingsFile::read("kSelectedTableIndex"), Value(3));
    // The recorder hears both signal names, so a size of 1 means that a table choice is announced
    // once and brings no card-back signal with it.
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0]["phase"], Value("changedBackground"));
    picker = std::dynamic_pointer_cast<ScreenPicker>(scenes().overlay());
    ASSERT_TRUE(picker);
    EXPECT_EQ(markedCells(*picker), std::vector<int>{3});
}

TEST_F(ScreenPickerTest, AStoredChoiceNamingNoCellMarksNoneAndThePickerStillWorks) {
    // Cells count from 1, so 99 lies above the range and 0 below it; 2.5 is not whole and the last
    // value is not a number. Each pass must write its value again, because the tap on cell 9
    // replaces it.
    for (const Value& stored : {Value(99), Value(0), Value(2.5), Value("seven")}) {
        SCOPED_TRACE(stored.toString());
        QKSettingsFile::write("kSelectedTableIndex", stored);
        auto picker = show(ScreenPicker::tables());
        ASSERT_TRUE(picker);
        EXPECT_TRUE(markedCells(*picker).empty());
        const auto [x, y] = picker->cellCentre(9);
        tap(x, y);
        picker = std::dynamic_pointer_cast<ScreenPicker>(scenes().overlay());
        ASSERT_TRUE(picker);
        EXPECT_EQ(markedCells(*picker), std::vector<int>{9});
        scenes().hideOverlay();
        run(20);
    }
    // A malformed number from a caller is refused.
    auto picker = show(ScreenPicker::cards());
    // The table choices made in the loop were recorded too, so the list is emptied before silence
    // can be checked. "16" is one past the fifteen backs.
    signals.clear();
    picker->chooseButtonEvent("16");
    picker->chooseButtonEvent("x1");
    EXPECT_TRUE(signals.empty());
}

TEST_F(ScreenPickerTest, OkAndTheBackKeyReturnToTheSettingsOverlay) {
    for (const bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey ? "back key" : "Ok");
        const auto picker = show(ScreenPicker::cards());
        ASSERT_TRUE(picker);
        if (byBackKey) {
            // A true result means that the key was handled by the game.
            EXPECT_TRUE(engine().runtime().dispatchKey("back", "up"));
        } else {
            const Bounds b = picker->closeButton()->contentBounds();
            tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        }
        run(20);
        EXPECT_EQ(scenes().overlaySceneName(), ScreenPicker::kSettingsScreen);
        EXPECT_EQ(scenes().currentSceneName(), "Blank");
        scenes().hideOverlay();
        run(20);
    }
}

TEST_F(ScreenPickerTest, ChoicesOverARunningGameChangeItsBacksAndKeepItsCards) {
    std::shared_ptr<ScreenGame> game;
    // The factory keeps the scene it makes in `game`, which gives the test a way to the deck and
    // holds the scene for as long as the test runs.
    scenes().registerScene(ScreenGame::kModuleName, [&game] { return game = ScreenGame::create(); });
    ASSERT_TRUE(scenes().gotoScene(ScreenGame::kModuleName));
    run(20);
    ASSERT_TRUE(game && game->game() && game->game()->deck());
    const auto& cards = game->game()->deck()->cards();
    ASSERT_EQ(cards.size(), 52u);
    // Compares the attachment in the slot with the one the skeleton finds under the key. The slot
    // must hold something first, otherwise an empty slot and an unknown key would count as equal.
    auto showsBack = [](const Card& c, const std::string& key) {
        const bonekit::Slot* s = c.skeleton()->findSlot("back");
        return s && s->attachment && s->attachment == c.skeleton()->getAttachment("back", key);
    };

    auto picker = show(ScreenPicker::cards());
    ASSERT_TRUE(picker);
    const auto [x, y] = picker->cellCentre(5);
    tap(x, y);
    for (const auto& model : cards) {
        const auto card = std::dynamic_pointer_cast<Card>(model);
        ASSERT_TRUE(card);
        EXPECT_TRUE(showsBack(*card, "cards/back05")) << card->name();
    }

    scenes().hideOverlay();
    run(20);
    // Places are noted after the change of backs and before the change of table, so any movement
    // found below comes from the table choice. They are compared exactly, because an untouched
    // card keeps the very same numbers.
    std::vector<std::pair<double, double>> places;
    for (const auto& card : cards) places.emplace_back(card->group()->x(), card->group()->y());
    picker = show(ScreenPicker::tables());
    ASSERT_TRUE(picker);
    const auto [tx, ty] = picker->cellCentre(4);
    tap(tx, ty);
    EXPECT_EQ(QKSettingsFile::read("kSelectedTableIndex"), Value(4));
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->group()->x(), places[i].first);
        EXPECT_EQ(cards[i]->group()->y(), places[i].second);
    }
}

TEST_F(ScreenPickerTest, DrawnWithEveryBackAndEveryTable) {
    // Back 12 puts the mark away from the first cell, where it would stand with nothing stored, so
    // the picture also shows that the stored number was read.
    QKSettingsFile::write("kSelectedCardBackIndex", Value(12));
    ASSERT_TRUE(show(ScreenPicker::cards()));
    qk::testing_support::expectSnapshot("game-card-back-picker");
    scenes().hideOverlay();
    run(20);
    ASSERT_TRUE(show(ScreenPicker::tables()));
    qk::testing_support::expectSnapshot("game-table-picker");
}

}  // namespace
}  // namespace qk::game
