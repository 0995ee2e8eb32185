/*
 * Registers the game's modules with the loader by calling the define function of each part, the
 * skeleton layer first. Where the bodies are shown, defining a module only stores a function under
 * a name, and that function runs when the name is required. A new game module needs its header and
 * its define call here, or the loader will not know its name.
 */
#include "game/GameModules.hpp"

#include "game/Constants.hpp"
#include "game/GameMain.hpp"
#include "game/QK.hpp"
#include "game/QKConfig/GameConfiguration.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/ScreenGame/NewGamePopup.hpp"
#include "game/Screens/ScreenGame/Ribbon.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "game/Screens/ScreenGameOver/ScreenGameOver.hpp"
#include "game/Screens/ScreenGameOver/ScreenNoMoves.hpp"
#include "game/Screens/ScreenSettings/FacebookConnector.hpp"
#include "game/Screens/ScreenSettings/ScreenPicker.hpp"
#include "game/Screens/ScreenSettings/ScreenSettings.hpp"
#include "game/Screens/ScreenTutorial/ScreenTutorial.hpp"
#include "game/Screens/TextStyle.hpp"
#include "qkskeleton/SkeletonModules.hpp"

namespace qk::game {

void defineModules() {
    // The skeleton runtime's modules: the library cannot name them, the game sees both layers.
    SkeletonModules::defineModules();
    // This one call also covers the saves store, the analytics hooks and the emitter descriptors,
    // so they have no line of their own here.
    GameConfiguration::defineModules();
    Constants::defineModule();
    GameMain::defineModule();
    ScreenGame::defineModule();
    TextStyle::defineModule();
    GeneralStyleSheet::defineModule();
    ScreenNoMoves::defineModule();
    QK::defineModule();
    ScreenGameOver::defineModule();
    ScreenPicker::defineModules();
    ScreenTutorial::defineModule();
    NewGamePopup::defineModule();
    Ribbon::defineModule();
    FacebookConnector::defineModule();
    ScreenSettings::defineModule();
}

}  // namespace qk::game
