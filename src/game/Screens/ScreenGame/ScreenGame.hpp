#pragma once

// The game scene "Screens.ScreenGame.ScreenGame", the app's one scene. It builds a Game and a Hud
// above it for each game, restarts on request, turns the HUD into its end-of-game form and holds the
// home back-key listener while it is shown.
//
// - create: analytics screen name "Game"; the first game is built (not started);
//   "kNumberOfGamesThisSession" becomes 1; the view gets timer controls.
// - enter: "firstPlay" becomes false; the home back-key listener goes to the bottom of the back-key
//   stack; the listener table is registered on the shared hub with the view as observer; the view
//   listens to the application's "system" events; the game starts, then the HUD.
// - exit: the game and the HUD stop and leave the display; the view's timers stop; the back-key
//   listener, the "system" listener and the listener table come off.
// - destroy: the game and the HUD are removed (when still shown) and forgotten.
//
// Building a game: the mode is the setting "kCurrentGameMode", the configuration
// GameConfiguration::make of it; the hit {"StartedMatch", no action, the mode from its eleventh
// character on} is sent for every game.
//
// The listener table (each handler gets the view, the hub and the payload):
// - {"kStopGame", "finish"}: the HUD shows its end-of-game form and the ad plug-in is asked for an
//   interstitial (after a win and after giving up alike);
// - "kShowRestartGamePopup": once the game has ended (the HUD shows "Congratulations!") the HUD and
//   the game stop and {"kRestartGame"} is signalled at once; otherwise the alert "Restart Game" asks
//   first, and only "YES" does the same;
// - "kRestartGame": exit handling, a new game, "kNumberOfGamesThisSession" + 1, enter handling;
// - "kChangedHighlightCardsEnabled": the HUD's hint-button handler.
// "applicationExit" and "applicationSuspend" signal "kPauseGame" on the hub.

#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/scene/SceneManager.hpp"

namespace qk::game {

class Game;
class Hud;

class ScreenGame : public Scene {
public:
    static constexpr const char* kModuleName = "Screens.ScreenGame.ScreenGame";
    static constexpr const char* kAnalyticsScreenName = "Game";
    static constexpr const char* kStartedMatchCategory = "StartedMatch";
    static constexpr const char* kCurrentGameModeKey = "kCurrentGameMode";
    static constexpr const char* kNumberOfGamesKey = "kNumberOfGamesThisSession";
    static constexpr const char* kFirstPlayKey = "firstPlay";

    static std::shared_ptr<ScreenGame> create();
    // Registers the scene module: its value is the scene (one per run).
    static void defineModule();

    std::string typeName() const override { return "ScreenGame"; }

    // The current game and HUD (null before the scene is created and after it is destroyed).
    const std::shared_ptr<Game>& game() const { return game_; }
    const std::shared_ptr<Hud>& hud() const { return hud_; }
    // The listener table registered on the hub while the scene is shown.
    const TablePtr& listenerTable() const { return listeners_; }

protected:
    void createScene(const TablePtr& event) override;
    void enterScene(const TablePtr& event) override;
    void exitScene(const TablePtr& event) override;
    void destroyScene(const TablePtr& event) override;

private:
    ScreenGame() = default;

    void newGame();
    void enterHandling();
    void exitHandling();
    void removeGameAndHud();
    void buildListeners();

    void stopGame();
    void showRestartGamePopup();
    void restartGame();
    void stopHudAndGameAndRestart();
    void changedHighlightCardsEnabled();

    std::shared_ptr<Game> game_;
    std::shared_ptr<Hud> hud_;
    TablePtr listeners_;
    // While shown: the listener table on the hub and "system" on the runtime.
    Subscription hubListeners_;
    Subscription systemEvents_;
    bool shown_ = false;
};

}  // namespace qk::game
