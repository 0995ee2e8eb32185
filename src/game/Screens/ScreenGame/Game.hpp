#pragma once

// The FreeCell game object: a display group with the game-object features that owns the table
// background, the deck, the sixteen stacks, the moves made, the score, the move count and the game
// clock, and is the only place where cards change stacks.
//
// Game.cpp: creation, start, the deal, the game signals, the drop test, the multi-card limit,
// making a move, scoring and undo. GameSearch.cpp: the smart move's and the hint's search, the hint
// and the auto-complete. GameEnd.cpp: the end-of-move tests, the no-more-moves popup, the finish
// with its high scores and result, the victory animation, fireworks and the saved-game keys.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Screens/ScreenGame/CardCell.hpp"
#include "game/Screens/ScreenGame/Deck.hpp"
#include "game/Screens/ScreenGame/Foundation.hpp"
#include "game/Screens/ScreenGame/GameConstants.hpp"
#include "game/Screens/ScreenGame/Tableau.hpp"
#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKChronometer.hpp"

namespace qk {
class TimerControls;
}

namespace qk::game {

// The keyed game timer of the auto-complete.
inline constexpr const char* kAutoCompleteTimer = "popAutoCompleteMove";

// A move from one stack to another, both named ("t1", "f2", "c3"). `type` is "undo" for the
// reverse move an undo makes and empty otherwise; `score` holds the points the move earned (on a
// reverse move, those of the move it reverses).
struct Move {
    std::string from;
    std::string to;
    std::string type;
    int score = 0;
};

// A move made, with the name of the lowest card it carried.
struct MoveRecord {
    Move move;
    std::string card;
};

// The payload of {"kStopGame", "finish"}.
struct GameResult {
    bool win = false;
    int score = 0;
    std::optional<double> highScore;
    double time = 0;
    std::optional<double> bestTime;
    int moves = 0;
    std::optional<double> bestMoves;

    TablePtr toTable() const;
};

// An entry of the auto-complete queue: a move to a foundation and the card the scan found on top
// of its source.
struct AutoCompleteEntry {
    Move move;
    CardPtr card;
};

namespace testing {
struct GameAccess;
}

// The game's state is its own: the HUD, the cards and the scene reach it through the signals and
// the operations below, and read it through the accessors at the end.
class Game : public std::enable_shared_from_this<Game> {
public:
    // The smart-move switch: one value of the settings store, which the settings overlay's toggle
    // shows and writes. Absent (never switched) means on; only a stored false turns it off.
    static constexpr const char* kSmartMovesEnabledKey = "kSmartMovesEnabled";
    static bool isSmartMoveEnabled();

    // `config`: a game configuration (GameConfiguration::make). `makeCard` makes the deck's cards;
    // by default the table's skeleton cards.
    static std::shared_ptr<Game> create(const TablePtr& config, Deck::CardFactory makeCard = {});
    virtual ~Game();

    const GroupPtr& group() const { return group_; }
    const TablePtr& config() const { return config_; }

    // The game-object lifecycle of the group.
    void start();
    void stop();
    void pause();
    void resume();

    // --- Game signals ---

    // A "kGameNotification" payload, heard from start to stop: each phase goes to its handler
    // ("autoComplete" to startAutoComplete, "hint" to findHintMove(true), "finishGame" to
    // finish(false), "continueGame" to resumeGame, the others to the handlers of their names); a
    // phase the game does not know does nothing.
    void onGameNotification(const Value& payload);
    // The first touch of any card, even a face-down one, starts the clock.
    void cardWasTouched();
    // The end of a touch a card took (the card sends itself): a drag goes to the drop test, a tap to
    // the smart move unless the smart-move switch is off. A card that lies on no stack of this game
    // (undealt, or another game's: the hub is shared) is not this game's to move.
    void cardWasReleased(const CardPtr& card);
    // The Undo button: ignored while an undo's cards are on their way; a move undone counts in the
    // saves store's "kNumberOfUndos".
    void clickedUndoButton();
    // The table picker's choice ("kSelectedTableIndex") is laid as the background.
    void changedBackground();

    // --- Deal, moves, scoring and undo ---

    // Carries out a move; `card` names the lowest card to move (a name no card of the source has
    // selects its top card).
    void makeMove(const Move& move, const std::string& card);
    bool undoMove();
    // The drop test of a dragged card: the move it makes, or a snap back.
    void checkForLegalMove(const CardPtr& card);
    // The move's nominal points; counts the move.
    int scoreMove(Move& move);
    void setScore(int score);
    void increaseScore(int points);
    void resetScore();
    void resetVariables();
    Stack* getStackByName(const std::string& name) const;
    int calculateNumberOfFreeCells() const;
    // Whether the run from `card` to the top of its column may go to a column.
    bool multiCardLimitAllows(const CardModel& card) const;
    void initBg();
    // The game's keyed timers (its game-object features'): they pause, resume and stop with it.
    TimerControls& timers() const;

    // --- Hint, smart move and auto-complete ---

    std::optional<Move> checkForAutoMove(const CardPtr& card, bool foundationsOnly = false) const;
    bool findHintMove(bool withCost);
    void hint(const std::vector<std::pair<Move, CardPtr>>& moves);
    void startAutoComplete();
    void pushAutoCompleteMoves();
    bool pushAutoCompleteMove(Stack& stack);
    void popAutoCompleteMove();

    // --- End of game ---

    bool checkForWinCondition() const;
    bool isComplete() const;
    bool checkForGameOver();
    void noMovesPopup();
    void resumeGame();
    void finish(bool win);
    void playGameOverAnimation();
    void dropRandomCard();
    void addFirework();
    void saveStatus();
    void clearSavedStatus();

    // --- State, read by the HUD, the scene and the tests ---

    // The table (1-9) and card back (1-15) from the settings "kSelectedTableIndex" and
    // "kSelectedCardBackIndex"; a stored value outside those ranges, or not a number, gives 1.
    int bgIndex() const { return bgIndex_; }
    // The card back; the victory animation's row counter once it runs.
    int cardIndex() const { return cardIndex_; }
    // The background picture in use, or null before the start.
    const DisplayObjectPtr& bg() const { return bg_; }
    // The deck of this game from its start (null before); empty once the deal has passed it out.
    const Deck* deck() const { return deck_.get(); }
    int cardDealCounter() const { return cardDealCounter_; }
    // The sixteen stacks by name, and each kind in index order. The game owns them; a caller may
    // read them and, to lay out a position, change their cards.
    const std::map<std::string, Stack*>& stacks() const { return stacks_; }
    const std::vector<std::unique_ptr<Tableau>>& tableaus() const { return tableaus_; }
    const std::vector<std::unique_ptr<Foundation>>& foundations() const { return foundations_; }
    const std::vector<std::unique_ptr<CardCell>>& cardCells() const { return cardCells_; }
    // The moves made, oldest first; an undone move leaves no record.
    const std::vector<MoveRecord>& moves() const { return moves_; }
    int score() const { return score_; }
    // Moves counted so far, undos included.
    int numberOfMoves() const { return numberOfMoves_; }
    // The game clock's last reported time, in seconds.
    double time() const { return time_; }
    std::shared_ptr<const QKChronometer> chronometer() const { return chronometer_; }
    // True from the first deal pass until 750 ms after the last: taps, hints and the auto-complete
    // find no move.
    bool isLocked() const { return isLocked_; }
    // True from an Undo press until the first card of that undo lands.
    bool isUndoLocked() const { return undoLocked_; }
    // Set by the first finish: a game finishes once, won or given up.
    bool isFinished() const { return finished_; }
    const std::vector<AutoCompleteEntry>& autoCompleteMoves() const { return autoCompleteMoves_; }

private:
    // What a test sets up that no operation reaches at once (tests/game/Screens/ScreenGame).
    friend struct testing::GameAccess;

    Game() = default;

    // The hooks the game-object features call.
    void onStart();
    void onStop();
    void onPause();
    void onResume();
    void dealPass(int pass);
    void onSystemEvent(const Value& event);
    // Only this game's chronometer sets its time; any other chronometer of the app is not the game's.
    void onChronometerEvent(const Value& event);
    // Starts one of the game's own timers (paused, resumed and stopped with the game).
    void startGameTimer(double delay, std::function<void(Game&)> action);

    GroupPtr group_;
    TablePtr config_;
    Deck::CardFactory makeCard_;
    // The table laid out for the screen of the start.
    GameConstants constants_;

    int bgIndex_ = 1;
    int cardIndex_ = 1;
    DisplayObjectPtr bg_;
    std::shared_ptr<Deck> deck_;
    int cardDealCounter_ = 0;
    std::map<std::string, Stack*> stacks_;
    std::vector<std::unique_ptr<Tableau>> tableaus_;
    std::vector<std::unique_ptr<Foundation>> foundations_;
    std::vector<std::unique_ptr<CardCell>> cardCells_;
    std::vector<MoveRecord> moves_;
    int score_ = 0;
    int numberOfMoves_ = 0;
    double time_ = 0;
    QKChronometerPtr chronometer_;
    bool isLocked_ = false;
    bool undoLocked_ = false;
    bool finished_ = false;
    std::vector<AutoCompleteEntry> autoCompleteMoves_;

    // While started: "system" and "chronometer" on the runtime, "kGameNotification" on the hub.
    Subscription systemEvents_;
    Subscription chronometerEvents_;
    Subscription notifications_;
};

// The cards of the table, the default of Game::create.
Deck::CardFactory tableCardFactory();

}  // namespace qk::game
