/*
 * Drives the settings overlay by touch and back key, and checks its effects in the settings store,
 * the audio history and the scene manager. The overlay takes its toggles and previews from stored
 * values when it is built, so tests write those first and then show it. Toggles take effect at
 * once, while the game mode is written when the overlay is closed. Opening a picker replaces the
 * overlay without writing the mode, and leaving the picker builds a new one, so pointers to the
 * old overlay must be fetched again. Loops hide the overlay between cases for the same reason.
 */
#include "game/Screens/ScreenSettings/ScreenSettings.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "game/GameMain.hpp"
#include "game/GameSceneTestSupport.hpp"
#include "game/Managers/SaveGameConfigsManager.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/ScreenGame/Game.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "game/Screens/ScreenSettings/ScreenPicker.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/ScreenMetricsSupport.hpp"
#include "qklibrary/SnapshotSupport.hpp"

namespace qk::game {
namespace {

// Its one duty is to differ from the mode that closing writes, so that a test can tell from the
// store whether the write took place.
constexpr const char* kOtherMode = "kGameMode_Other";

// The settings overlay shown as a modal overlay over a blank scene, with the game's overlays known
// by their names.
class ScreenSettingsTest : public testing_support::GameSceneTest {
protected:
    ScreenSettingsTest() { prepare(); }

    // Kept apart from the constructor because a restarted app needs the same screen size, modules
    // and scenes set up once more.
    void prepare() {
        qk::testing_support::setExactScreen(320, 480);
        TextStyle::defineModule();
        GeneralStyleSheet::defineModule();
        QKRequire::globalRequire(TextStyle::kModuleName);
        scenes().registerScene("Blank", [] { return std::make_shared<Scene>(); });
        GameMain::registerOverlayScenes(scenes());
        EXPECT_TRUE(scenes().gotoScene("Blank"));
        run(20);
    }
    // A new run of the app over the same data.
    void restartApp() {
        // The restart comes first, so that the steps after it act on the new run. Overlays and
        // play counts obtained earlier belong to the old run, and callers have to take them again.
        restart();
        defineModules();
        QKMain::requireCore();
        bindFakeAdPlugin();
        prepare();
    }

    SceneManager& scenes() { return engine().scenes(); }
    std::shared_ptr<ScreenSettings> show() {
        EXPECT_TRUE(scenes().showOverlay(ScreenSettings::kModuleName, SceneOptions{.isModal = true}));
        run(20);
        return std::dynamic_pointer_cast<ScreenSettings>(scenes().overlay());
    }
    // The point is worked out before the first touch, so the object is not read again and may
    // leave the stage while the press is handled.
    void tap(const DisplayObject& object) {
        const Bounds b = object.contentBounds();
        const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        engine().stage().touch(TouchInput{1, "began", x, y, engine().loop().now()});
        run(20);
        engine().stage().touch(TouchInput{1, "ended", x, y, engine().loop().now()});
        run(20);
    }
    // The history grows by one for each sound played, so tests note the size before an action and
    // compare it afterwards.
    std::size_t plays() { return engine().audio().history().size(); }
    // Collects the texts under each state of the button, whichever state is showing, in
    // depth-first order. A toggle with two states of one label each therefore gives two entries.
    static std::vector<std::string> labelsOf(const QKStateButton& button) {
        std::vector<std::string> labels;
        // The walk calls itself by name for nested groups, which a lambda held in `auto` could not
        // do; hence the std::function.
        std::function<void(const DisplayObject&)> walk = [&](const DisplayObject& o) {
            if (const auto* text = dynamic_cast<const TextObject*>(&o)) labels.push_back(text->text());
            if (const auto* group = dynamic_cast<const Group*>(&o))
                for (const auto& child : group->children()) walk(*child);
        };
        for (const auto& b : button.buttons()) walk(*b);
        return labels;
    }
};

TEST_F(ScreenSettingsTest, TheTogglesShowTheStoredSwitches) {
    const struct Case {
        const char* label;
        Value smartMoves;
        bool sound;
        bool smartOn;
    } cases[] = {
        {"nothing stored", Value(), true, true},
        {"smart moves off, sound off", Value(false), false, false},
        {"smart moves on", Value(true), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Writing a nil value stands for nothing stored, and smart moves then count as switched
        // on.
        QKSettingsFile::write(Game::kSmartMovesEnabledKey, c.smartMoves);
        QKAudio::setEnableSfx(c.sound);
        const auto settings = show();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->isSmartMoveOn(), c.smartOn);
        EXPECT_EQ(settings->smartMovesButton()->currentState(), Value(c.smartOn));
        // The switched-on side is the right-hand image, for both toggles.
        EXPECT_EQ(settings->smartMovesButton()->currentStateIndex(), c.smartOn ? 2 : 1);
        EXPECT_EQ(settings->sfxButton()->currentState(), Value(c.sound));
        // The two toggles list their states in opposite order: sound on is state 1, whereas smart
        // moves on is state 2.
        EXPECT_EQ(settings->sfxButton()->currentStateIndex(), c.sound ? 1 : 2);
        for (const auto* toggle : {settings->smartMovesButton().get(), settings->sfxButton().get()})
            EXPECT_EQ(labelsOf(*toggle), (std::vector<std::string>{"off            on", "off            on"}));
        scenes().hideOverlay();
        run(20);
    }
}

TEST_F(ScreenSettingsTest, TheSmartMoveToggleGovernsTheGameAndOutlivesTheRun) {
    auto settings = show();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(Game::isSmartMoveEnabled());
    // Taken after the overlay is shown, so that a sound made while opening could not be mistaken
    // for the click of the toggle.
    std::size_t before = plays();
    tap(*settings->smartMovesButton());
    EXPECT_EQ(QKSettingsFile::read(Game::kSmartMovesEnabledKey), Value(false));
    EXPECT_FALSE(Game::isSmartMoveEnabled());
    EXPECT_EQ(settings->smartMovesButton()->currentState(), Value(false));
    EXPECT_EQ(plays(), before + 1);
    // The saves table is left alone: the settings store holds the one switch.
    EXPECT_TRUE(SaveGameConfigsManager::read(SaveGameConfigsManager::kSmartMovesEnabledKey).isNil());

    // The switch was left off by the tap above. Finding it off in a new run shows that it came
    // from the store and not from memory.
    restartApp();
    settings = show();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(Game::isSmartMoveEnabled());
    EXPECT_FALSE(settings->isSmartMoveOn());
    tap(*settings->smartMovesButton());
    EXPECT_EQ(QKSettingsFile::read(Game::kSmartMovesEnabledKey), Value(true));
    EXPECT_TRUE(Game::isSmartMoveEnabled());
}

TEST_F(ScreenSettingsTest, TheSoundToggleSwitchesFirstSoOnlySwitchingOnIsHeard) {
    QKAudio::setEnableSfx(true);
    const auto settings = show();
    ASSERT_TRUE(settings);
    // The click is played after the switch has changed. Turning off silences its own click and the
    // count stays at `before`; turning on lets it through and the count becomes `before` + 1.
    std::size_t before = plays();
    tap(*settings->sfxButton());
    EXPECT_FALSE(QKAudio::getEnableSfx());
    EXPECT_EQ(settings->sfxButton()->currentState(), Value(false));
    EXPECT_EQ(plays(), before);
    tap(*settings->sfxButton());
    EXPECT_TRUE(QKAudio::getEnableSfx());
    EXPECT_EQ(settings->sfxButton()->currentState(), Value(true));
    EXPECT_EQ(plays(), before + 1);
}

TEST_F(ScreenSettingsTest, CloseAndTheBackKeyWriteTheModeAndFadeTheOverlayOut) {
    for (const bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey ? "back key" : "close button");
        // Written in each pass, so that the value found after closing must come from this way of
        // closing.
        QKSettingsFile::write(ScreenGame::kCurrentGameModeKey, Value(kOtherMode));
        const auto settings = show();
        ASSERT_TRUE(settings);
        const std::size_t before = plays();
        if (byBackKey) EXPECT_TRUE(engine().runtime().dispatchKey("back", "up"));
        else tap(*settings->closeButton());
        EXPECT_EQ(QKSettingsFile::read(ScreenGame::kCurrentGameModeKey), Value("kGameMode_Classic_FaceUp"));
        EXPECT_EQ(plays(), before + 1);
        EXPECT_TRUE(scenes().isChanging());  // the fade runs
        // The overlay keeps its place while it fades, so the loop runs for the whole hiding time
        // and a little longer before the name is expected to be empty.
        run(ScreenSettings::kHideTime + 40);
        EXPECT_TRUE(scenes().overlaySceneName().empty());
        EXPECT_EQ(scenes().currentSceneName(), "Blank");
        // Gone, the overlay no longer answers the back key.
        QKSettingsFile::write(ScreenGame::kCurrentGameModeKey, Value(kOtherMode));
        // The result of the key is left unchecked here. What counts is that the mode just stored
        // stays as it is, since an overlay still listening would write its own.
        engine().runtime().dispatchKey("back", "up");
        run(20);
        EXPECT_EQ(QKSettingsFile::read(ScreenGame::kCurrentGameModeKey), Value(kOtherMode));
    }
}

TEST_F(ScreenSettingsTest, APickerTakesTheOverlaysPlaceAndReturnsToAFreshOne) {
    // Lambdas without captures turn into plain function pointers, so one test body can reach the
    // button and the preview of either kind. An expected frame of 0 skips the frame check, as in
    // the table case.
    const struct Case {
        const char* label;
        const ScreenPicker::Kind& kind;
        DisplayObjectPtr (*button)(const ScreenSettings&);
        DisplayObjectPtr (*preview)(const ScreenSettings&);
        int expectedFrame;  // of the cell chosen, 5
    } cases[] = {
        {"card backs", ScreenPicker::cards(), [](const ScreenSettings& s) { return s.cardBackButton(); },
         [](const ScreenSettings& s) { return s.cardBackPreview(); }, 5},
        {"tables", ScreenPicker::tables(), [](const ScreenSettings& s) { return s.tableButton(); },
         [](const ScreenSettings& s) { return s.tablePreview(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QKSettingsFile::write(ScreenGame::kCurrentGameModeKey, Value(kOtherMode));
        auto settings = show();
        ASSERT_TRUE(settings);
        ASSERT_TRUE(c.preview(*settings));
        // Holding this pointer keeps the old preview alive, so the new one cannot be given the
        // same address and the comparison further down is sound.
        const auto firstPreview = c.preview(*settings);
        tap(*c.button(*settings));
        EXPECT_EQ(scenes().overlaySceneName(), c.kind.moduleName);
        // Going to a picker is not closing: the mode keeps its old value here, and again after the
        // return.
        EXPECT_EQ(QKSettingsFile::read(ScreenGame::kCurrentGameModeKey), Value(kOtherMode));

        auto picker = std::dynamic_pointer_cast<ScreenPicker>(scenes().overlay());
        ASSERT_TRUE(picker);
        // Index 4 is cell 5, because cells are numbered from 1 and the vector from 0.
        tap(*picker->cells()[4].button);
        // The back key belongs to the picker: it returns to the settings overlay, built afresh.
        EXPECT_TRUE(engine().runtime().dispatchKey("back", "up"));
        run(20);
        ASSERT_EQ(scenes().overlaySceneName(), ScreenSettings::kModuleName);
        EXPECT_EQ(QKSettingsFile::read(ScreenGame::kCurrentGameModeKey), Value(kOtherMode));
        // The earlier pointer belongs to the overlay that the picker replaced, so the new one is
        // taken from the scene manager.
        settings = std::dynamic_pointer_cast<ScreenSettings>(scenes().overlay());
        ASSERT_TRUE(settings && c.preview(*settings));
        EXPECT_NE(c.preview(*settings), firstPreview);
        if (c.expectedFrame) {
            const auto image = std::dynamic_pointer_cast<ImageObject>(c.preview(*settings));
            ASSERT_TRUE(image);
            EXPECT_EQ(image->frameIndex(), c.expectedFrame);
        }
        // And the back key is the overlay's again.
        EXPECT_TRUE(engine().runtime().dispatchKey("back", "up"));
        run(ScreenSettings::kHideTime + 40);
        EXPECT_TRUE(scenes().overlaySceneName().empty());
    }
    // Picking a table has no frame check in the loop, so the stored number is what confirms that
    // choice.
    EXPECT_EQ(QKSettingsFile::read("kSelectedTableIndex"), Value(5));
}

TEST_F(ScreenSettingsTest, AStoredChoiceNamingNoCellShowsNoPreviewAndTheOverlayWorks) {
    // The value goes to both keys, so a single opening covers both previews. 16 is the nearest
    // miss for the backs, one past the last of fifteen.
    for (const Value& stored : {Value(99), Value(0), Value(2.5), Value("seven"), Value(16)}) {
        SCOPED_TRACE(stored.toString());
        QKSettingsFile::write("kSelectedCardBackIndex", stored);
        QKSettingsFile::write("kSelectedTableIndex", stored);
        const auto settings = show();
        ASSERT_TRUE(settings);
        EXPECT_FALSE(settings->cardBackPreview());
        EXPECT_FALSE(settings->tablePreview());
        // The button must still open its picker without a preview, or a player with such a stored
        // value could not choose another.
        tap(*settings->cardBackButton());
        EXPECT_EQ(scenes().overlaySceneName(), ScreenPicker::cards().moduleName);
        scenes().hideOverlay();
        run(20);
    }
    // Every back of the card-backs sheet previews.
    for (int n = 1; n <= 15; ++n) {
        // The preview is made together with the overlay, so each number is stored first and the
        // overlay is then opened anew. Frames count from 1 like the choices: back 15 shows frame
        // 15.
        QKSettingsFile::write("kSelectedCardBackIndex", Value(n));
        const auto settings = show();
        ASSERT_TRUE(settings);
        const auto image = std::dynamic_pointer_cast<ImageObject>(settings->cardBackPreview());
        ASSERT_TRUE(image) << n;
        EXPECT_EQ(image->frameIndex(), n);
        scenes().hideOverlay();
        run(20);
    }
}

TEST_F(ScreenSettingsTest, Drawn) {
    // The three values differ from what an empty store gives, so the picture would change if the
    // overlay failed to read one of them.
    QKSettingsFile::write("kSelectedCardBackIndex", Value(3));
    QKSettingsFile::write("kSelectedTableIndex", Value(2));
    QKSettingsFile::write(Game::kSmartMovesEnabledKey, Value(false));
    ASSERT_TRUE(show());
    qk::testing_support::expectSnapshot("game-settings-overlay");
}

}  // namespace
}  // namespace qk::game
