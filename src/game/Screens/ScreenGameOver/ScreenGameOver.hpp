#pragma once

// The game-over overlay, the scene "Screens.ScreenGameOver.ScreenGameOver" (the global
// `gameOverScreenQuillFile` names it): shown as an overlay over the game scene with a game result
// {win, score, highScore, time (seconds), bestTime, moves, bestMoves} as its parameters; a missing
// best counts as 0 and the time shown is `time` rounded down to whole seconds (t).
//
// - create: "kNumberOfWins" + 1 is written at once (after a loss too); the rating scheduler logs
//   ("wins", that count modulo 3); the hit {"EndedMatch", no action, the mode after its first ten
//   characters, t} goes out; then `contentGroup` is built, at alpha 0, invisible and hit-testable:
//   the dimmer, the 250 x 200 box, the Moves, Score and Time columns (title, value, holder; a new
//   best in text and holder style 2), the title image ("title_youwin" or "title_nomoremoves") at
//   the box's top and the New Game button at its lower edge, disabled.
// - enter: a touch on `contentGroup` shows it; the New Game action goes to the top of the back-key
//   stack; 250 ms later the overlay shows itself unless a touch did first.
// - exit: the touch listener and the back-key entry come off.
// Showing (once): visible, a linear fade to alpha 1 over 500 ms, the New Game button enabled when
// that ends, the level-clear sound. New Game (button or back key, at any time): the click sound,
// {"kRestartGame"} on the hub, and the overlay hides with "fade" over 400 ms.
//
// New best: Score when won and (highScore <= score or score = 0); Time when won and (t <= bestTime
// or bestTime = 0); Moves when won and (moves <= bestMoves or bestMoves = 0). Holder texts
// "NEW\nBEST!" (Score, Time), "NEW\nBEST" (Moves), else "BEST\n" and the best (the time as mm:ss).

#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/scene/SceneManager.hpp"

namespace qk::game {

class ScreenGameOver : public Scene {
public:
    static constexpr const char* kModuleName = "Screens.ScreenGameOver.ScreenGameOver";
    static constexpr const char* kGlobal = "gameOverScreenQuillFile";
    static constexpr const char* kNumberOfWinsKey = "kNumberOfWins";
    static constexpr const char* kEndedMatchCategory = "EndedMatch";
    static constexpr double kBoxWidth = 250;
    static constexpr double kBoxHeight = 200;
    static constexpr double kShowDelay = 250;
    static constexpr double kFadeInTime = 500;
    static constexpr double kHideTime = 400;

    static std::shared_ptr<ScreenGameOver> create();
    // Registers the scene module (a fresh scene each time the manager asks for it).
    static void defineModule();

    // "%2.2d:%2.2d" of whole minutes and seconds; a negative or non-finite time shows as 00:00.
    static std::string formatTime(double seconds);

    std::string typeName() const override { return "ScreenGameOver"; }

    // The show routine and the New Game action.
    void touchEventListener();
    void newGameButtonEvent();

    bool showing() const { return showing_; }
    const std::shared_ptr<Group>& contentGroup() const { return contentGroup_; }
    const GroupPtr& newGameButton() const { return newGameButton_; }
    // The column's value text and holder ("Score", "Time", "Moves").
    DisplayObjectPtr value(const std::string& column) const;
    DisplayObjectPtr holder(const std::string& column) const;
    const DisplayObjectPtr& title() const { return title_; }

protected:
    void createScene(const TablePtr& event) override;
    void enterScene(const TablePtr& event) override;
    void exitScene(const TablePtr& event) override;

private:
    ScreenGameOver() = default;
    void build(const Value& result);

    bool showing_ = false;
    // Counts creations, so that a timer knows the showing it was set for.
    unsigned showings_ = 0;
    std::shared_ptr<Group> contentGroup_;
    GroupPtr newGameButton_;
    DisplayObjectPtr title_;
    TablePtr values_, holders_;
    Function newGameButtonEventClosure_;
    Function touchEventListenerClosure_;
    Subscription touch_, backKey_;
};

}  // namespace qk::game
