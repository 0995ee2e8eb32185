/*
 * Checks that the path strings and the default scene transition become globals when the constants
 * module is loaded, and not before. The expected values are spelled out here as literals, and two
 * of them are then compared with the linked constants too, so the globals and those constants
 * cannot drift apart unnoticed.
 */
#include "game/Constants.hpp"

#include <gtest/gtest.h>

#include "qklibrary/KernelTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game {
namespace {

using ConstantsTest = qk::testing_support::EngineTest;

TEST_F(ConstantsTest, LoadingTheModuleSetsEveryPathGlobal) {
    Constants::defineModule();
    // Defining the module only makes it known by name; its body runs at the require below. This
    // nil check has to stay between the two, as it shows that the load is what sets the globals.
    EXPECT_TRUE(QKGlobals::get("gameScreenQuillFile").isNil());
    QKRequire::oldRequire(Constants::kModuleName);

    // Dotted values are prefixes of module names and slashed ones are folders of files. Both keep
    // their last separator so that a name can be appended: "Screens.ScreenGame." and "ScreenGame"
    // give "Screens.ScreenGame.ScreenGame". The global's name does not tell which kind it is:
    // homeScreenFolder ends in a dot, homeResourcesFolder in a slash.
    const struct {
        const char* global;
        const char* value;
    } cases[] = {
        {"screensPath", "Screens."},
        {"homeScreenFolder", "Screens.ScreenHome."},
        {"homeScreenQuillFile", "Screens.ScreenHome.ScreenHome"},
        {"settingsScreenFolder", "Screens.ScreenSettings."},
        {"settingsScreenQuillFile", "Screens.ScreenSettings.ScreenSettings"},
        {"settingsCardsScreenQuillFile", "Screens.ScreenSettings.ScreenCards"},
        {"settingsTablesScreenQuillFile", "Screens.ScreenSettings.ScreenTables"},
        {"gameScreenPath", "Screens.ScreenGame."},
        {"gameScreenQuillFile", "Screens.ScreenGame.ScreenGame"},
        {"gameOverScreenFolder", "Screens.ScreenGameOver."},
        {"gameOverScreenQuillFile", "Screens.ScreenGameOver.ScreenGameOver"},
        {"tutorialScreenPath", "Screens.ScreenTutorial."},
        {"tutorialScreenQuillFile", "Screens.ScreenTutorial.ScreenTutorial"},
        {"resourcesPath", "assets."},
        {"resourcesFolder", "assets/"},
        {"soundsResourcesFolder", "assets/Sounds/"},
        {"generalResourcesPath", "assets.General."},
        {"generalResourcesFolder", "assets/General/"},
        {"hudResourcesPath", "assets.Hud."},
        {"hudResourcesFolder", "assets/Hud/"},
        {"homeResourcesPath", "assets.ScreenHome."},
        {"homeResourcesFolder", "assets/ScreenHome/"},
        {"gameResourcesPath", "assets.ScreenGame."},
        {"gameResourcesFolder", "assets/ScreenGame/"},
        {"gameOverResourcesPath", "assets.ScreenGameOver."},
        {"gameOverResourcesFolder", "assets/ScreenGameOver/"},
        {"tutorialResourcesPath", "assets.ScreenTutorial."},
        {"tutorialResourcesFolder", "assets/ScreenTutorial/"},
    };
    // The global's name is added to the message because the failing values alone would not show
    // which row they came from.
    for (const auto& c : cases) EXPECT_EQ(QKGlobals::get(c.global), Value(c.value)) << c.global;

    const Value transition = QKGlobals::get("kScreenTransition");
    ASSERT_TRUE(transition.isTable());
    EXPECT_EQ(transition["effect"], Value("crossFade"));
    EXPECT_EQ(transition["time"], Value(400));

    // The linked constants name the same paths.
    EXPECT_EQ(QKGlobals::get("gameScreenQuillFile"), Value(Constants::kGameScreenQuillFile));
    EXPECT_EQ(QKGlobals::get("generalResourcesFolder"), Value(Constants::kGeneralResourcesFolder));
}

}  // namespace
}  // namespace qk::game
