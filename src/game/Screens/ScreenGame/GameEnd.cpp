// The end of a game: the tests after a move, the no-more-moves popup and its answers, the finish
// with its high scores and result, the victory animation, fireworks and the saved-game keys.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/Configs/EmittersConfig.hpp"
#include "game/QKConfig/GameConfiguration.hpp"
#include "game/Screens/ScreenGame/Game.hpp"
#include "platform/Engine.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKHighScoresManager.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKParticleLoader.hpp"
#include "qklibrary/QKPausableTimer.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToFile.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk::game {

namespace {

constexpr const char* kDispatchTimer = "dispatchGameOverTimer";
constexpr const char* kAnimationTimer = "gameOverAnimation";
constexpr const char* kNoMovesContent = "Screens.ScreenGameOver.ScreenNoMoves";

constexpr double kWinResultDelayMs = 3400;
constexpr double kGiveUpResultDelayMs = 200;
constexpr double kRowIntervalMs = 320;
constexpr double kFirstCardDelayMs = 1;
constexpr double kCardStepMs = 75;
constexpr int kCardsPerSuit = 13;

// A game's timer callback that holds the game weakly: a game that is gone takes its timer with it.
Function gameTimerListener(const std::weak_ptr<Game>& weak, void (Game::*member)()) {
    return Function([weak, member](const Values& args) {
        if (auto self = weak.lock()) {
            ((*self).*member)();
        } else if (auto timer = arg(args, 0)["source"].as<QKPausableTimer::Timer>()) {
            timer->cancel();
        }
        return Values{};
    });
}

// The high-score manager of the run, made from the game's configuration of it on first use and
// released with the engine.
struct RunHighScores {
    explicit RunHighScores(Loop&) {
        const Value config =
            QKRequire::require(std::string(GameConfiguration::kLibConfigPath) + "QKHighScoresManagerConfig");
        manager = QKHighScoresManager::new_(config.isTable() ? config.asTable() : nullptr);
    }
    std::shared_ptr<QKHighScoresManager> manager;
};

QKHighScoresManager& highScores() { return *kernel::perLoop<RunHighScores>(kernel::loop())->manager; }

std::string category(const TablePtr& config, const char* key) {
    return config ? config->get(key).stringOr("") : std::string();
}

// The best kept value of a category: the first number of its best list, or nothing. A list that
// no score was added to since it was stored may still hold an entry that is not a number.
std::optional<double> bestOf(const std::string& name) {
    if (name.empty()) return std::nullopt;
    for (const Value& best : highScores().getHighScoresForCategory(name)->listValues())
        if (best.isNumber() && !std::isnan(best.asNumber())) return best.asNumber();
    return std::nullopt;
}

}  // namespace

TablePtr GameResult::toTable() const {
    auto table = Table::make({{"win", win}, {"score", score}, {"time", time}, {"moves", moves}});
    if (highScore) table->set("highScore", *highScore);
    if (bestTime) table->set("bestTime", *bestTime);
    if (bestMoves) table->set("bestMoves", *bestMoves);
    return table;
}

bool Game::checkForWinCondition() const {
    for (const auto& tableau : tableaus_) {
        CardPtr first = tableau->getFirstMovableCard();
        if (first && first != tableau->cards().front()) return false;
    }
    return true;
}

bool Game::isComplete() const {
    return std::all_of(foundations_.begin(), foundations_.end(),
                       [](const auto& foundation) { return foundation->cards().size() == kCardsPerSuit; });
}

bool Game::checkForGameOver() {
    // While a free cell is empty some move is always left.
    return calculateNumberOfFreeCells() == 0 && !findHintMove(false);
}

void Game::noMovesPopup() {
    pause();
    // A stack of its own, never started: the popup lives on it above the table until it closes.
    auto stack = QKContentStack::new_();
    stack->pushContentAndStart(Value(kNoMovesContent),
                               {Value(Table::make({{"effect", "fade"}, {"time", 400}, {"isModal", true}}))});
}

void Game::resumeGame() {
    resume();
    undoMove();
}

void Game::finish(bool win) {
    if (finished_) return;
    finished_ = true;

    if (win) playGameOverAnimation();
    if (chronometer_) chronometer_->stop();

    GameResult result;
    result.win = win;
    result.score = score_;
    result.time = time_;
    result.moves = numberOfMoves_;

    const std::string highScoreCategory = category(config_, "highScoreCategory");
    const std::string bestMovesCategory = category(config_, "bestMovesCategory");
    const std::string bestTimeCategory = category(config_, "bestTimeCategory");
    if (win) {
        if (!highScoreCategory.empty()) highScores().addScoreToCategory(highScoreCategory, result.score);
        if (!bestMovesCategory.empty()) highScores().addScoreToCategory(bestMovesCategory, result.moves);
        if (!bestTimeCategory.empty()) highScores().addScoreToCategory(bestTimeCategory, result.time);
    }
    result.highScore = bestOf(highScoreCategory);
    result.bestMoves = bestOf(bestMovesCategory);
    result.bestTime = bestOf(bestTimeCategory);

    std::weak_ptr<Game> weak = weak_from_this();
    Function dispatch([weak, result](const Values&) {
        if (auto self = weak.lock()) {
            QKNotification::shared()->notify(Value(Table::list({"kStopGame", "finish"})), {Value(result.toTable())});
            self->timers().stopTimer(kAnimationTimer);
        }
        return Values{};
    });
    timers().startTimer(kDispatchTimer, win ? kWinResultDelayMs : kGiveUpResultDelayMs, dispatch);
}

void Game::playGameOverAnimation() {
    cardIndex_ = kCardsPerSuit;
    timers().startTimer(kAnimationTimer, kRowIntervalMs, gameTimerListener(weak_from_this(), &Game::dropRandomCard), 0);
}

void Game::dropRandomCard() {
    if (cardIndex_ <= 0) {
        timers().stopTimer(kAnimationTimer);
        return;
    }
    const auto first = Engine::current().random().integer(1, 4);
    const int parity = static_cast<int>(std::llround(time_)) % 2;
    for (int k = 1; k <= 4; ++k) {
        const auto number = static_cast<std::size_t>((first + k) % 4 + 1);
        if (number > foundations_.size()) continue;
        const auto& cards = foundations_[number - 1]->cards();
        if (static_cast<int>(cards.size()) < cardIndex_) continue;
        std::weak_ptr<CardModel> weakCard = cards[static_cast<std::size_t>(cardIndex_ - 1)];
        Function leave([weakCard, parity](const Values&) {
            if (auto card = weakCard.lock()) {
                card->toFront();
                card->gameOver(parity);
            }
            return Values{};
        });
        timers().startTimer(kFirstCardDelayMs + (k - 1) * kCardStepMs, leave);
    }
    --cardIndex_;
}

void Game::addFirework() {
    Random& random = Engine::current().random();
    const auto colour = EmittersConfig::kColours[static_cast<std::size_t>(
        random.integer(1, static_cast<long long>(EmittersConfig::kColours.size())) - 1)];
    const Value emitters = QKRequire::require(EmittersConfig::kModuleName);
    const Value descriptor = emitters[Value(colour)];
    if (!descriptor.isTable()) return;
    auto emitter = QKParticleLoader::newEmitter(Value(group_), descriptor.asTable());
    emitter->start();
    emitter->setPosition((0.2 + 0.6 * random.real()) * QKGlobals::screenWidth(),
                         (0.25 + 0.55 * random.real()) * QKGlobals::screenHeight());
}

void Game::saveStatus() {
    QKSettingsFile::write("kGameInProgress", true);
    // The deck keeps no seed to store.
    QKSettingsFile::write("kGameDeckSeed", Value());
    auto list = Table::make();
    for (const MoveRecord& record : moves_) {
        auto move = Table::make({{"from", record.move.from}, {"to", record.move.to}, {"score", record.move.score}});
        if (!record.move.type.empty()) move->set("type", record.move.type);
        list->append(Table::make({{"move", move}, {"card", record.card}}));
    }
    static_cast<void>(QKTableToFile::write(list, "moves.json", BaseDirectory::Documents));  // a debug record; reported
}

void Game::clearSavedStatus() {
    QKSettingsFile::write("kGameInProgress", false);
    QKSettingsFile::write("kGameDeckSeed", Value());
    QKSettingsFile::write("kGameMoves", Value());
}

}  // namespace qk::game
