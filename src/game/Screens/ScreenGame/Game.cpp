/*
 * Builds a game in two stages: create reads the settings and hangs weak hooks on a display group,
 * then the start, reached through that group's game object, lays out the stacks and queues the
 * timed deal. After that, control arrives mostly as hub signals. A released card goes through the
 * drop test or the smart-move search, and a move found by either goes to makeMove, which changes
 * the stacks at once while the cards' flights run behind. Undo sends the last record back through
 * makeMove with its ends swapped, so both must agree on when a record is added.
 */
#include "game/Screens/ScreenGame/Game.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "game/GameMain.hpp"
#include "game/Managers/SaveGameConfigsManager.hpp"
#include "game/Screens/ScreenGame/Card.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKPausableTimer.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTransitionImproved.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::game {

namespace {

constexpr const char* kGameNotification = "kGameNotification";
constexpr double kDealPassInterval = 500;
constexpr int kDealPasses = 7;
constexpr double kDealColumnDelay = 100;
constexpr double kTurnAfterTweenStart = 300;
// The last pass runs at 7 x 500 = 3500 ms. Its fourth card sets off 300 ms later and turns 300 ms
// after that, at 4100 ms, so the unlock at 4250 ms comes after the last turn. Changing one of
// these delays means checking this sum again.
constexpr double kUnlockAfterLastPass = 750;

void writeSetting(const char* key, Value value) { QKSettingsFile::write(key, std::move(value)); }

// The pictures the pickers offer: tables 1-9 and card backs 1-15.
constexpr int kTables = 9;
constexpr int kCardBacks = 15;

// A picture number kept in the settings. The pickers write 1 to `count`, but the settings file is
// the device's data: a value that names no picture (not a number, out of range, NaN) is picture 1.
int storedPicture(const char* key, int count) {
    // The number is clamped to an int before the range test, so a huge stored value cannot
    // overflow the conversion. With 9 tables, a stored 12 gives 1 and a stored 9 stays 9.
    const int index = clampToInt(QKSettingsFile::read(key, 1).numberOr(1));
    return index >= 1 && index <= count ? index : 1;
}

}  // namespace

Deck::CardFactory tableCardFactory() { return &Card::make; }

// --- Creation ---

std::shared_ptr<Game> Game::create(const TablePtr& config, Deck::CardFactory makeCard) {
    writeSetting("kCurrentScore", 0);
    writeSetting("kNumberOfMoves", 0);
    writeSetting("kCurrentTime", 0);
    writeSetting("kNumberOfUndos", 0);
    writeSetting("kNumberOfGames", QKSettingsFile::read("kNumberOfGames", 0).numberOr(0) + 1);

    // The constructor is private, so std::make_shared cannot reach it. The game must still be held
    // by a shared_ptr from here on, because the hooks, timers and subscriptions all take weak
    // pointers to it.
    std::shared_ptr<Game> game(new Game());
    game->group_ = std::make_shared<Group>();
    game->config_ = config ? config : Table::make();
    game->makeCard_ = makeCard ? std::move(makeCard) : tableCardFactory();
    game->bgIndex_ = storedPicture("kSelectedTableIndex", kTables);
    game->cardIndex_ = storedPicture("kSelectedCardBackIndex", kCardBacks);
    // The checked numbers are written, not the raw settings, so these two keys always name a
    // picture that is in range.
    writeSetting("kCurrentTable", game->bgIndex_);
    writeSetting("kCurrentCardBack", game->cardIndex_);

    // The group owns its game object and so these hooks; they reach the game weakly, since the game
    // owns the group.
    const std::weak_ptr<Game> weak = game;
    const TablePtr callbacks = Table::make({
        {"onStart", Function::fromVoid(weakCall(weak, &Game::onStart))},
        {"onStop", Function::fromVoid(weakCall(weak, &Game::onStop))},
        {"onPause", Function::fromVoid(weakCall(weak, &Game::onPause))},
        {"onResume", Function::fromVoid(weakCall(weak, &Game::onResume))},
    });
    QKGameObject::addFeaturesTo(Value(game->group_), Value(callbacks));

    const Value chronometerOptions = game->config_->get("gameChronometer");
    game->chronometer_ =
        QKChronometer::new_(chronometerOptions.isTable() ? chronometerOptions.asTable() : Table::make());
    // The HUD shows whole seconds and the game reads the time in frames and events only, so a
    // still table wakes once a second for its clock, not at every tick.
    game->chronometer_->setShownUnit(1);
    game->stacks_.clear();
    game->numberOfMoves_ = 0;
    game->moves_.clear();

    // Every new game asks for an interstitial; without the plug-in (tests, a bare engine) it is skipped.
    GameMain::callAdPlugin("show", {Value("interstitial")});
    return game;
}

// The subscriptions end with the game.
Game::~Game() = default;

// --- Lifecycle ---

void Game::start() {
    // The call goes to the group's game object, which calls back into onStart; stop, pause and
    // resume take the same route. Calling the hooks directly would bypass what the game object
    // does itself, such as pausing the timers.
    if (const GameObjectPtr object = QKGameObject::of(Value(group_))) object->start();
}
void Game::stop() {
    if (const GameObjectPtr object = QKGameObject::of(Value(group_))) object->stop();
}
void Game::pause() {
    if (const GameObjectPtr object = QKGameObject::of(Value(group_))) object->pause();
}
void Game::resume() {
    if (const GameObjectPtr object = QKGameObject::of(Value(group_))) object->resume();
}

void Game::onStart() {
    constants_ = GameConstants::load();
    initBg();

    deck_ = std::make_shared<Deck>(cardIndex_, makeCard_);
    deck_->shuffle();
    int i = 0;
    for (const CardPtr& card : deck_->cards()) {
        ++i;
        const GroupPtr g = card->group();
        group_->insert(g);
        // Each card lies half a unit further along than the one before, so the pack shows a
        // thickness: the 52nd card's y is 26 less than the deck position's.
        g->setPosition(constants_.kDeckPosition.x, constants_.kDeckPosition.y - 0.5 * i);
    }

    tableaus_.clear();
    foundations_.clear();
    cardCells_.clear();
    stacks_.clear();
    for (int index = 1; index <= GameConstants::kNumberOfTableaus; ++index) {
        auto column = std::make_unique<Tableau>(index, constants_);
        column->locked = true;
        tableaus_.push_back(std::move(column));
    }
    for (int index = 1; index <= 4; ++index) foundations_.push_back(std::make_unique<Foundation>(index, constants_));
    for (int index = 1; index <= 4; ++index) cardCells_.push_back(std::make_unique<CardCell>(index, constants_));
    // The map holds plain pointers into the stacks that the three vectors own. They stay valid
    // while the vectors keep their elements, so a vector must not be refilled without rebuilding
    // the map, as is done here.
    auto place = [this](Stack& s) {
        group_->insert(s.group());
        stacks_[s.name()] = &s;
    };
    for (auto& s : tableaus_) place(*s);
    for (auto& s : foundations_) place(*s);
    for (auto& s : cardCells_) place(*s);

    for (int pass = 1; pass <= kDealPasses; ++pass) {
        // All the passes are queued at once, at 500, 1000 and so on up to 3500 ms. Each timer
        // captures its own pass number.
        startGameTimer(kDealPassInterval * pass, [pass](Game& game) { game.dealPass(pass); });
    }

    resetVariables();

    const std::weak_ptr<Game> weak = weak_from_this();
    // Events carry the event first; hub signals carry the hub, then the payload.
    systemEvents_ = kernel::runtime().listen(
        "system",
        Function::fromVoid([call = weakCall(weak, &Game::onSystemEvent)](const Values& a) { call(arg(a, 0)); }));
    chronometerEvents_ = kernel::runtime().listen(
        kChronometerEvent,
        Function::fromVoid([call = weakCall(weak, &Game::onChronometerEvent)](const Values& a) { call(arg(a, 0)); }));
    notifications_ = QKNotification::shared()->subscribe(
        kGameNotification,
        Function::fromVoid([call = weakCall(weak, &Game::onGameNotification)](const Values& a) { call(arg(a, 1)); }));

    // The clock waits for the first touch of a card.
    chronometer_->start();
    // The chronometer is started and then paused at once, so that the first touch needs only a
    // resume.
    chronometer_->pause();
}

void Game::onStop() {
    // Timers go first, so a deal pass or an unlock still waiting cannot run on a game that is
    // being taken down.
    timers().stopAllTimers();
    QKNotification::shared()->notify(Value(GameConstants::kGameObjectNotifications.stop));
    systemEvents_.reset();
    chronometer_->stop();
    chronometerEvents_.reset();
    notifications_.reset();
}

// The game-object features pause and resume the game's timers themselves.
void Game::onPause() { chronometer_->pause(); }
void Game::onResume() { chronometer_->resume(); }

void Game::onSystemEvent(const Value& event) {
    const std::string type = event["type"].stringOr("");
    // These call the game's own pause and resume, not the onPause and onResume hooks, so the
    // timers halt together with the clock.
    if (type == "applicationExit" || type == "applicationSuspend") pause();
    else if (type == "applicationResume") resume();
}

void Game::onChronometerEvent(const Value& event) {
    // An event without a numeric time leaves the last known time in place.
    if (event["target"].as<QKChronometer>() == chronometer_) time_ = event["time"].numberOr(time_);
}

TimerControls& Game::timers() const { return *QKTimer::addTimerControlsToTable(Value(group_)); }

void Game::startGameTimer(double delay, std::function<void(Game&)> action) {
    // The timer's closure holds the game weakly. The game owns the group that carries these
    // timers, so a strong pointer would keep the game alive through its own timer; if the game is
    // gone when the timer fires, the action is skipped.
    const std::weak_ptr<Game> weak = weak_from_this();
    timers().startTimer(delay, Value(Function::fromVoid([weak, action = std::move(action)](const Values&) {
                            if (const auto self = weak.lock()) action(*self);
                        })));
}

void Game::initBg() {
    // The old picture leaves the display before the new one is made, so a change of table never
    // stacks two. If the new picture cannot be made, bg_ stays null and the game goes on without a
    // background.
    if (bg_) {
        bg_->removeSelf();
        bg_.reset();
    }
    char name[64];
    std::snprintf(name, sizeof name, "assets/Backgrounds/table%02d.png", bgIndex_);
    // The table pictures are 384 x 576 units. Scaled uniformly to cover the visible screen and
    // centred on it, they fill a window of any shape; the stacks and the HUD spread over the visible
    // width, so a picture of a fixed width would leave them on black beside it.
    constexpr double kTablePictureWidth = 384, kTablePictureHeight = 576;
    bg_ = QKUtil::bgImageFromImageName(name, kTablePictureWidth, kTablePictureHeight);
    if (!bg_) return;
    // Index 1 puts the picture first among the group's children, behind the cards and stacks,
    // which matters when the table is changed in the middle of a game.
    group_->insert(1, bg_);
}

// --- The deal ---

void Game::dealPass(int pass) {
    if (!deck_) return;
    if (pass == 1) {
        cardDealCounter_ = 0;
        isLocked_ = true;
    }
    // Six passes deal to all eight columns and the last to four: 6 x 8 + 4 = 52. The first four
    // columns thus get seven cards and the others six.
    const int columns = pass == kDealPasses ? 4 : GameConstants::kNumberOfTableaus;
    for (int i = 1; i <= columns; ++i) {
        if (cardDealCounter_ >= static_cast<int>(deck_->cards().size())) break;
        const CardPtr card = deck_->cards()[static_cast<std::size_t>(cardDealCounter_)];
        Tableau& column = *tableaus_[static_cast<std::size_t>(i - 1)];
        // The landing place is read before the card joins the column, so it is the place for this
        // card and not for the next one; makeMove keeps the same order.
        const Point target = column.getCardPosition();
        // The column holds the card from this moment, although its flight has yet to begin. Code
        // that reads the stacks during the deal sees them ahead of the picture.
        column.pushCard(card);
        card->toFront();
        card->cantBeTouched = true;
        // The card turns 300 ms after its flight starts, on its own timer where it has one.
        const std::weak_ptr<CardModel> weakCard = card;
        // The flight and the timer hold the card weakly, so neither keeps it alive; if the card is
        // gone by then, the turn is dropped.
        const Function turn = Function::fromVoid(weakCall(weakCard, &CardModel::turnToFace));
        const Function onStart = Function::fromVoid([weakCard, turn](const Values&) {
            const auto c = weakCard.lock();
            if (!c) return;
            if (const auto timers = QKTimer::timerControls(Value(c->group())))
                timers->startTimer(kTurnAfterTweenStart, Value(turn));
            else QKTimer::current()->performWithDelay(kTurnAfterTweenStart, Value(turn));
        });
        // Column 8 sets off 700 ms after its pass began, while the next pass begins after 500 ms,
        // so the flights of neighbouring passes overlap.
        QKTransitionImproved::to(Value(card->group()), Table::make({
                                                           {"x", target.x},
                                                           {"y", target.y},
                                                           {"delay", (i - 1) * kDealColumnDelay},
                                                           {"onStart", onStart},
                                                       }));
        ++cardDealCounter_;
    }
    if (pass != kDealPasses) return;
    startGameTimer(kUnlockAfterLastPass, [](Game& game) { game.isLocked_ = false; });
    // The columns share ownership of the cards by now, so emptying the deck destroys none of them.
    // The Deck object itself stays.
    deck_->cards().clear();
    for (auto& column : tableaus_) {
        // Every dealt card was barred from touch; here the top card of each column is released.
        // The game itself stays locked until the timer set above fires.
        if (const CardPtr top = column->getTopCard()) top->cantBeTouched = false;
        column->enableSequences();
    }
}

// --- Game signals ---

// The dynamic face: the payload's phase picks the typed handler.
void Game::onGameNotification(const Value& payload) {
    const std::string phase = payload["phase"].stringOr("");
    if (phase == "cardWasTouched") cardWasTouched();
    else if (phase == "cardWasReleased") cardWasReleased(payload["card"].as<CardModel>());
    else if (phase == "clickedUndoButton") clickedUndoButton();
    else if (phase == "autoComplete") startAutoComplete();
    else if (phase == "hint") findHintMove(true);
    else if (phase == "changedBackground") changedBackground();
    else if (phase == "finishGame") finish(false);
    else if (phase == "continueGame") resumeGame();
}

// The clock runs from the first touch; once running or stopped, resuming changes nothing.
void Game::cardWasTouched() { chronometer_->resume(); }

bool Game::isSmartMoveEnabled() { return QKSettingsFile::read(kSmartMovesEnabledKey) != Value(false); }

void Game::cardWasReleased(const CardPtr& card) {
    // Comparing the name alone would not do, since every game has a stack called "t1". The stack
    // registered under that name must be the very object the card lies on.
    if (!card || !card->stack || getStackByName(card->stack->name()) != card->stack) return;
    if (card->crossedThreshold) {
        checkForLegalMove(card);
    } else if (isSmartMoveEnabled()) {
        if (const auto move = checkForAutoMove(card)) makeMove(*move, card->name());
    }
}

void Game::clickedUndoButton() {
    if (undoLocked_) return;
    // The lock is set before the move because makeMove's landing callbacks are what clear it. When
    // nothing was undone no card flies and no callback comes, so the else branch has to clear it,
    // or the button would stay dead.
    undoLocked_ = true;
    if (undoMove()) {
        const double undos = SaveGameConfigsManager::read(SaveGameConfigsManager::kNumberOfUndosKey, 0).numberOr(0);
        SaveGameConfigsManager::write(SaveGameConfigsManager::kNumberOfUndosKey, undos + 1);
    } else {
        undoLocked_ = false;
    }
}

void Game::changedBackground() {
    bgIndex_ = storedPicture("kSelectedTableIndex", kTables);
    initBg();
}

// --- Drop test and the multi-card limit ---

void Game::checkForLegalMove(const CardPtr& card) {
    if (!card || !card->stack) return;
    const QKMath::Rect r = card->getRect();
    // Foundations are tried first, then columns, then cells, and within each kind the lowest index
    // wins. A card dropped over both a foundation and a column therefore goes up if the foundation
    // accepts it.
    const Stack* hit = nullptr;
    for (const auto& f : foundations_) {
        if (QKMath::rectIntersectsRect(f->getRect(), r) && f->acceptsCard(*card)) {
            hit = f.get();
            break;
        }
    }
    if (!hit) {
        for (const auto& t : tableaus_) {
            if (QKMath::rectIntersectsRect(t->getRect(), r) && t->acceptsCard(*card) && multiCardLimitAllows(*card)) {
                hit = t.get();
                break;
            }
        }
    }
    // A cell takes a single card, so a card with others on it is not tested against the cells at
    // all.
    if (!hit && card->isTopCard()) {
        for (const auto& c : cardCells_) {
            if (QKMath::rectIntersectsRect(c->getRect(), r) && c->acceptsCard(*card)) {
                hit = c.get();
                break;
            }
        }
    }
    if (!hit) {
        card->snapBackToInitialCardPosition();
        return;
    }
    // The score is left at 0 here; makeMove works it out and stores it in the record.
    makeMove(Move{card->stack->name(), hit->name(), "", 0}, card->name());
}

int Game::calculateNumberOfFreeCells() const {
    return static_cast<int>(
        std::count_if(cardCells_.begin(), cardCells_.end(), [](const auto& c) { return !c->card; }));
}

bool Game::multiCardLimitAllows(const CardModel& card) const {
    // A card from a cell travels alone, so no limit applies to it.
    if (card.stack && card.stack->kind() == 'c') return true;
    const int empty = static_cast<int>(
        std::count_if(tableaus_.begin(), tableaus_.end(), [](const auto& t) { return t->numberOfCards() == 0; }));
    const int freeCells = calculateNumberOfFreeCells();
    int n = 1;
    if (const auto* column = dynamic_cast<const Tableau*>(card.stack)) {
        // Card indexes count from 1 at the bottom of the column: card 5 of 7 carries 7 - 5 + 1 = 3
        // cards. A card the column does not find counts as a run of one.
        if (const auto index = column->getCardIndex(card)) n = column->numberOfCards() - *index + 1;
    }
    // Each empty column doubles the limit. With two free cells and one empty column it is (1 + 2)
    // x 2 = 6 cards; with neither it is 1.
    return n <= (1 + freeCells) * std::ldexp(1.0, empty);
}

Stack* Game::getStackByName(const std::string& name) const {
    const auto it = stacks_.find(name);
    return it == stacks_.end() ? nullptr : it->second;
}

// --- Moves ---

void Game::makeMove(const Move& given, const std::string& cardName) {
    Stack* src = getStackByName(given.from);
    Stack* dst = getStackByName(given.to);
    // A move from an empty stack, or between stacks that do not exist, is no move at all.
    if (!src || !dst || !src->hasCards()) return;
    Move move = given;

    CardPtr base;
    for (const CardPtr& c : src->cards()) {
        if (c->name() == cardName) {
            base = c;
            break;
        }
    }
    if (!base) base = src->getTopCard();

    // Popping yields the run upside down: for 9, 8, 7 with base 9 the list is 7, 8, 9. The loop
    // below walks it in reverse, so 9 is pushed first and the run keeps its order.
    std::vector<CardPtr> popped;  // from the top down to the base
    while (const CardPtr c = src->popCard()) {
        popped.push_back(c);
        if (c == base) break;
    }

    // A cell's card field is kept apart from its card list, and the free-cell count reads the
    // field. Both must change together, or the multi-card limit would be computed from stale
    // cells.
    if (auto* cell = dynamic_cast<CardCell*>(src)) cell->card.reset();
    if (auto* cell = dynamic_cast<CardCell*>(dst)) cell->card = base;
    if (dst->kind() == 'f') base->cantBeTouched = true;

    const bool isUndo = move.type == "undo";
    const std::weak_ptr<Game> weakGame = weak_from_this();
    auto* column = dynamic_cast<Tableau*>(src);
    for (auto it = popped.rbegin(); it != popped.rend(); ++it) {
        const CardPtr& card = *it;
        const std::weak_ptr<CardModel> weakCard = card;
        std::vector<std::function<void()>> callbacks{weakCall(weakCard, &CardModel::pickUp)};
        if (isUndo) {
            // Each card of an undone run carries this callback. The first landing lifts the lock
            // and the later ones merely repeat it.
            callbacks.emplace_back([weakGame] {
                if (const auto game = weakGame.lock()) game->undoLocked_ = false;
            });
        }
        // Cards are raised from the base upwards, so each one ends up drawn over the card it lies
        // on.
        card->toFront();
        card->snapToPosition(dst->getCardPosition(), std::move(callbacks));
        dst->pushCard(card);
        if (column) column->enableSequences();
        // Going up to a foundation bars a card from touch, so coming back down, as an undo does,
        // has to lift that bar.
        if (src->kind() == 'f') card->cantBeTouched = false;
    }

    // An undo is scored by undoMove instead; scoring it here as well would count it twice.
    if (!isUndo) move.score = scoreMove(move);
    // The record is added for an undo too. undoMove relies on this: a longer list tells it that
    // the move took place, and it then removes the entry.
    moves_.push_back(MoveRecord{move, base->name()});

    if (checkForWinCondition()) QKNotification::shared()->notify(Value("kShowAutoCompleteButton"));
    if (isComplete()) {
        // The auto-complete timer is stopped before the finish, so it cannot try another move on a
        // completed table.
        timers().stopTimer(Value(kAutoCompleteTimer));
        finish(true);
    }
    if (checkForGameOver()) noMovesPopup();
}

bool Game::undoMove() {
    if (moves_.empty()) return false;
    const MoveRecord last = moves_.back();
    moves_.pop_back();
    // The reverse move carries the points of the original, which scoreMove needs to take them
    // back.
    const Move reverse{last.move.to, last.move.from, "undo", last.move.score};
    const std::size_t before = moves_.size();
    makeMove(reverse, last.card);
    if (moves_.size() == before) {
        // The reverse move could not be made: the record stays, nothing was undone.
        moves_.push_back(last);
        return false;
    }
    // With five records, the pop leaves four, makeMove adds the reverse as a fifth, and erasing
    // index 4 leaves the four that came before the undone move.
    moves_.erase(moves_.begin() + static_cast<std::ptrdiff_t>(before));
    Move counted = reverse;
    scoreMove(counted);
    return true;
}

// --- Scoring ---

int Game::scoreMove(Move& move) {
    // The count goes up before the score is set, because setScore sends both and would otherwise
    // announce the old count. A move worth 0 points still sends the signal.
    ++numberOfMoves_;
    int points = 0;
    // An undo takes back the points and 2 more: -12 for a foundation move, -2 for one that earned
    // nothing.
    if (move.type == "undo") points = -move.score - 2;
    else points = (!move.to.empty() && move.to.front() == 'f') ? 10 : 0;
    increaseScore(points);
    return points;
}

void Game::setScore(int s) {
    score_ = s;
    QKNotification::shared()->notify(Value("kIngameScoreChanged"),
                                     {Value(Table::make({{"score", score_}, {"moves", numberOfMoves_}}))});
}

// The total never falls below 0, though scoreMove still returns the full points: at a score of 10,
// undoing a foundation move gives 0, not -2.
void Game::increaseScore(int points) { setScore(std::max(0, score_ + points)); }

void Game::resetScore() { setScore(0); }

void Game::resetVariables() {
    chronometer_->reset();
    resetScore();
}

}  // namespace qk::game
