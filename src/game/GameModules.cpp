#include "game/GameModules.hpp"

#include "game/Constants.hpp"
#include "game/GameMain.hpp"
#include "game/QKConfig/GameConfiguration.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "game/Screens/ScreenGameOver/ScreenNoMoves.hpp"
#include "game/Screens/TextStyle.hpp"

namespace qk::game {

void defineModules() {
    GameConfiguration::defineModules();
    Constants::defineModule();
    GameMain::defineModule();
    ScreenGame::defineModule();
    TextStyle::defineModule();
    GeneralStyleSheet::defineModule();
    ScreenNoMoves::defineModule();
}

}  // namespace qk::game
