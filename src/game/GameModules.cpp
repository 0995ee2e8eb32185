#include "game/GameModules.hpp"

#include "game/Constants.hpp"
#include "game/GameMain.hpp"
#include "game/QKConfig/GameConfiguration.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"

namespace qk::game {

void defineModules() {
    GameConfiguration::defineModules();
    Constants::defineModule();
    GameMain::defineModule();
    ScreenGame::defineModule();
    // The text styles, the general style sheet and the no-more-moves popup:
    // TextStyle::defineModule(), GeneralStyleSheet::defineModule(), ScreenNoMoves::defineModule().
}

}  // namespace qk::game
