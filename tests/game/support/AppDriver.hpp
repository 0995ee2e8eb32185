#pragma once

// Runs the whole app in the headless backend the way its entry does (the engine, the desktop ad
// plug-in bound to `appodeal`, the game's modules, QKMain::main) and plays it as a person would:
// synthetic touches through the stage at the cards' places, the back key, the app's suspend and
// resume, and native alerts answered by hand. The clock moves only when the driver steps it.
//
// The driver reads the game's sixteen stacks into a FreeCellSolver position, so a test can ask the
// solver for moves, play them through touches and check after each one that the stacks hold what
// FreeCell's rules say they must.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/support/FreeCellSolver.hpp"
#include "platform/Engine.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/graphics/Geometry.hpp"

namespace qk {
class Loop;
class Alert;
}  // namespace qk

namespace qk::game {
class CardModel;
class Game;
class Hud;
class ScreenGame;
class Stack;
}  // namespace qk::game

namespace qk::game::testing {

class AppDriver {
public:
    // `dataDir`: the app's documents, caches and settings; a second run over the same folder is a
    // restart of the app.
    explicit AppDriver(std::filesystem::path dataDir);
    ~AppDriver();
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    // The start-up up to the game scene with its first game started. `seed` goes to the shared
    // random generator right after QKMain::main (QKUtil seeds it from the clock when it loads), so
    // the deal is fixed. Raises std::runtime_error when the scene does not come within 30 s.
    void launch(std::optional<double> seed);
    // Whether the start-up of the last launch showed its loading content before the scene.
    bool showedLoadingContent() const { return showedLoadingContent_; }
    // Ends the run as closing the window does (the app's exit event, then the engine goes); the
    // data folder stays. After the app asked to end itself (`Native::requestExit`, which sent the
    // exit event), only the engine goes, as the window's loop then ends.
    void quit();
    bool running() const { return engine_ != nullptr; }

    Engine& engine();
    Loop& loop();
    ScreenGame& scene();
    Game& game();
    std::shared_ptr<Game> gamePtr();
    Hud& hud();

    // Steps 60 fps frames until `ms` more have passed.
    void step(double ms);
    // Steps until no card is in flight (a recorded tween): at most `limitMs`. Answers whether the
    // cards landed.
    bool settle(double limitMs = 2000);
    // Steps until the current game's deal has landed and the table is unlocked.
    void waitForDeal();

    // The deck's cards in the order the deal takes them (only before the deal has ended).
    std::vector<SolverCard> deckOrder();
    // The game's stacks now.
    SolverPosition position();

    // --- Touches, in content units ---

    void touch(const std::string& phase, Point at);
    // The clock when the last touch ended: a release makes its move there.
    double lastReleaseAt() const { return lastReleaseAt_; }
    void tapAt(Point at);
    // Began, moved more than the drag threshold, moved to `to`, ended there; a frame between each.
    void dragFrom(Point from, Point to);
    // Where a card's group stands on the screen.
    Point contentPosition(const CardModel& card);

    // The card of that name on the table (raises std::runtime_error when there is none).
    std::shared_ptr<CardModel> card(const std::string& name);
    Stack& stack(const std::string& name);

    // Plays one single-card move by a drag of the card onto its target: dropped a little beside the
    // target's next-card place, on the side where no stack the drop test tries first would take
    // it. With `tapWhenSame`, a tap instead when the game's smart move would choose the same target.
    // Answers "tap" or "drag".
    std::string play(const SolverMove& move, bool tapWhenSame);
    // Where the game's smart move would send the top card of `from`, by FreeCell's rules and the
    // order the game tries (the foundations, then the columns in index order), or "".
    static std::string smartTarget(const SolverPosition& position, const std::string& from);

    // --- Keys, the app, alerts and the popup ---

    // The back key (Escape on the desktop): down, then up.
    void pressBack();
    void suspend();
    void resume();
    // The newest open native alert, or null.
    std::shared_ptr<Alert> openAlert();
    void answerAlert(int button);

    // The no-more-moves popup on the stage, or null.
    DisplayObjectPtr popup();
    // The centre of a display object on the screen.
    static Point centreOf(const DisplayObject& object);
    // The texts shown inside a display object's tree, in drawing order.
    static std::vector<std::string> textsIn(const DisplayObject& object);

    // Where the HUD's button of that label ("Undo", "Hint", "New", "Auto") shows its label on the
    // screen (raises std::runtime_error when the HUD shows no such label).
    Point hudButton(const std::string& label);
    // Where a text of that content shows inside a display object's tree (raises
    // std::runtime_error when there is none).
    static Point labelIn(const DisplayObject& root, const std::string& label);

private:
    std::filesystem::path dataDir_;
    std::unique_ptr<Engine> engine_;
    bool showedLoadingContent_ = false;
    double lastReleaseAt_ = 0;
};

// Every card of the table, by name.
std::vector<std::shared_ptr<CardModel>> allCards(Game& game);

}  // namespace qk::game::testing
