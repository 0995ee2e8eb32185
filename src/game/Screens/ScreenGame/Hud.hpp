#pragma once

// The in-game heads-up display: score, time and moves at the top, Undo, Hint and New at the bottom
// and the Auto button once the game can finish itself. It holds no game state; it sends the
// buttons' presses as hub signals and redraws its counters from the game's signals.
//
// The group is a game object that stops on "kStopObjects". While started it hears the hub signals
// "kIngameScoreChanged" {score, moves} and "kShowAutoCompleteButton" and the runtime event
// "chronometer" {time}; stopped, it hears nothing and its texts stay as they are. Counter changes are
// mirrored into the settings store as deferred writes ("kCurrentScore", "kNumberOfMoves",
// "kCurrentTime"), so no tick or move writes the settings file.
//
// Ownership: the scene holds the HUD and inserts its group in the view; listeners and button actions
// hold the HUD weakly.

#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::game {

class Hud : public std::enable_shared_from_this<Hud> {
public:
    static constexpr double kButtonWidth = 60;
    static constexpr double kButtonHeight = 35;
    static constexpr double kButtonGap = 10;
    static constexpr const char* kButtonImage = "assets/ScreenGame/bt_notpressed.png";
    static constexpr const char* kButtonPressedImage = "assets/ScreenGame/bt_pressed.png";
    static constexpr double kButtonFontSize = 18;
    static constexpr const char* kCongratulationsText = "Congratulations!";
    static constexpr double kCongratulationsFontSize = 30;
    // How far the dark outline of "Congratulations!" reaches around its letters.
    static constexpr double kCongratulationsOutline = 2;

    // Built, not started. `config` is the scene's game configuration; the HUD does not read it.
    static std::shared_ptr<Hud> create(const TablePtr& config);
    virtual ~Hud();

    const GroupPtr& group() const { return group_; }

    // The game-object lifecycle of the group.
    void start();
    void stop();

    // The end-of-game form: the pulsing "Congratulations!", Undo and Hint hidden, the bottom row
    // raised, the Auto button (when shown) lowered off the screen. The text is a style factory text
    // with shadow copies (a `ShadowText`): white, outlined in black, so it reads over the cards.
    void showEndOfGame();
    // True once the end-of-game form shows: the game has ended.
    bool hasCongratulations() const;
    // What a press of Hint does.
    void hintButtonEvent();

    // "%2.2d:%2.2d" of the whole minutes and the whole seconds left over: 61.7 is "01:01".
    static std::string formatTime(double seconds);

    // The counters, re-anchored on their spots after each change.
    void updateScoreText(const Value& score);
    void updateMovesText(const Value& moves);
    void updateTimeText(double seconds);
    // Once only: the bottom row leaves downwards and the Auto button comes up in Undo's place.
    void showAutoCompleteButton();
    // Makes a ribbon menu with `new` of the module bound to the global `Ribbon` (the game binds
    // "Screens.ScreenGame.Ribbon" when it loads), inserts it on top of the HUD and keeps it as
    // `ribbon`, in place of one inserted before. Nothing calls it in play. Raises
    // "Hud: insertRibbon - the global Ribbon is not bound to a module with new" otherwise.
    DisplayObjectPtr insertRibbon();

    const DisplayObjectPtr& scoreText() const { return scoreText_; }
    const GroupPtr& scoreTextGroup() const { return scoreTextGroup_; }
    const DisplayObjectPtr& timeText() const { return timeText_; }
    const DisplayObjectPtr& movesText() const { return movesText_; }
    const DisplayObjectPtr& scoreTitle() const { return scoreTitle_; }
    const DisplayObjectPtr& timeTitle() const { return timeTitle_; }
    const DisplayObjectPtr& movesTitle() const { return movesTitle_; }
    const GroupPtr& bottomButtons() const { return bottomButtons_; }
    const DisplayObjectPtr& undoButton() const { return undoButton_; }
    const DisplayObjectPtr& hintButton() const { return hintButton_; }
    const DisplayObjectPtr& newButton() const { return newButton_; }
    const DisplayObjectPtr& autoCompleteButton() const { return autoCompleteButton_; }
    bool showingAutoCompleteButton() const { return showingAutoCompleteButton_; }
    const DisplayObjectPtr& congratulations() const { return congratulations_; }
    const DisplayObjectPtr& ribbon() const { return ribbon_; }
    // The last time shown, in seconds.
    double time() const { return time_; }

protected:
    Hud() = default;

    GroupPtr group_;

private:
    void build();
    void onStart();
    void onStop();
    void onScoreChanged(const Value& payload);

    GroupPtr scoreTextGroup_;
    DisplayObjectPtr scoreText_, timeText_, movesText_;
    DisplayObjectPtr scoreTitle_, timeTitle_, movesTitle_;
    GroupPtr bottomButtons_;
    DisplayObjectPtr undoButton_, hintButton_, newButton_;
    DisplayObjectPtr autoCompleteButton_;
    bool showingAutoCompleteButton_ = false;
    DisplayObjectPtr congratulations_;
    DisplayObjectPtr ribbon_;
    double time_ = 0;
    bool listening_ = false;

    // While started: "chronometer" on the runtime, the score and auto-complete signals on the hub.
    Subscription chronometerEvents_, scoreChanges_, autoCompleteShown_;
};

}  // namespace qk::game
