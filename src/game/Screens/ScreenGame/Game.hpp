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

class Game : public std::enable_shared_from_this<Game> {
public:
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
    // A "kGameNotification" payload.
    void onGameNotification(const Value& payload);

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
    int bgIndex = 1;
    int cardIndex = 1;  // the card back; the victory animation's row counter afterwards
    DisplayObjectPtr bg;
    std::shared_ptr<Deck> deck;
    int cardDealCounter = 0;
    std::map<std::string, Stack*> stacks;
    std::vector<std::unique_ptr<Tableau>> tableaus;
    std::vector<std::unique_ptr<Foundation>> foundations;
    std::vector<std::unique_ptr<CardCell>> cardCells;
    std::vector<MoveRecord> moves;
    int score = 0;
    int numberOfMoves = 0;
    double time = 0;
    QKChronometerPtr chronometer;
    bool isLocked = false;
    bool undoLocked = false;
    // Set by the first finish: a game finishes once, won or given up.
    bool finished = false;
    std::vector<AutoCompleteEntry> autoCompleteMoves;

protected:
    Game() = default;

    GroupPtr group_;
    TablePtr config_;
    Deck::CardFactory makeCard_;

private:
    // The hooks the game-object features call.
    void onStart();
    void onStop();
    void onPause();
    void onResume();
    void dealPass(int pass);
    void onSystemEvent(const Value& event);
    // Only this game's chronometer sets its time; any other chronometer of the app is not the game's.
    void onChronometerEvent(const Value& event);
    // The card a "cardWasReleased" payload names: its display group or its name.
    CardPtr findCard(const Value& card) const;
    // Starts one of the game's own timers (paused, resumed and stopped with the game).
    void startGameTimer(double delay, std::function<void(Game&)> action);

    // The table laid out for the screen of the start.
    GameConstants constants_;
    // While started: "system" and "chronometer" on the runtime, "kGameNotification" on the hub.
    Subscription systemEvents_;
    Subscription chronometerEvents_;
    Subscription notifications_;
};

// The cards of the table, the default of Game::create.
Deck::CardFactory tableCardFactory();

}  // namespace qk::game
