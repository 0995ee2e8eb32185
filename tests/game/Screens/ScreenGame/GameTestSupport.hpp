#pragma once

// A game on an exact 320 x 480 screen with fake cards, for the game object's tests. The fake card
// flies like the table's card (a real tween, callbacks on arrival, the handle recorded as its
// transition) and records every other call, so a test can play moves and read what the cards did.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/Screens/ScreenGame/Game.hpp"
#include "platform/Engine.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/KernelTestSupport.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTransitionImproved.hpp"
#include "qklibrary/QKUtil.hpp"
#include "qklibrary/ScreenMetricsSupport.hpp"

namespace qk::game::testing {

class FakeCard : public CardModel {
public:
    FakeCard(std::string suit, int value) : CardModel(std::move(suit), value) {}

    std::shared_ptr<FakeCard> self() { return std::static_pointer_cast<FakeCard>(shared_from_this()); }

    void start() override { record("start"); }
    GroupPtr group() const override { return group_; }

    // Tweens for min(d / 0.4, 400) ms with "inOutQuad" and runs the callbacks on arrival, like the
    // table's card.
    // The game's places are in its group, the card's parent, so `parent` is not looked at.
    void snapToPosition(Point pos, std::vector<std::function<void()>> callbacks, const GroupPtr&) override {
        record("snapToPosition");
        targets.push_back(pos);
        const double d = std::hypot(pos.x - group_->x(), pos.y - group_->y());
        const std::weak_ptr<FakeCard> weak = self();
        auto done = std::make_shared<std::vector<std::function<void()>>>(std::move(callbacks));
        const TablePtr params = Table::make({
            {"x", pos.x},
            {"y", pos.y},
            {"time", std::min(d / 0.4, 400.0)},
            {"transition", "inOutQuad"},
            {"onComplete", Function::fromVoid([weak, done](const Values&) {
                 for (const auto& callback : *done) callback();
                 if (const auto self = weak.lock()) self->setTransition(Value());
             })},
        });
        setTransition(Value(QKTransitionImproved::to(Value(group_), params)));
    }
    void snapBackToInitialCardPosition() override {
        record("snapBack");
        for (CardModel* c = this; c != nullptr;) {
            if (c->initialCardPosition) {
                static_cast<FakeCard*>(c)->record("snapBackTo");
                c->group()->setPosition(c->initialCardPosition->x, c->initialCardPosition->y);
            }
            const CardPtr next = c->child.lock();
            c = next.get();
        }
    }
    void pickUp() override { record("pickUp"); }
    void turnToFace() override {
        record("turnToFace");
        faceUp = true;
    }
    void toFront() override {
        record("toFront");
        group_->toFront();
    }
    void gameOver(int parity) override { record("gameOver " + std::to_string(parity)); }

    // The clock (ms) of the last call of that name, or -1.
    double lastAt(const std::string& call) const {
        for (std::size_t i = calls.size(); i-- > 0;) {
            if (calls[i] == call) return at[i];
        }
        return -1;
    }
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

    std::vector<std::string> calls;
    std::vector<double> at;      // the clock of each call
    std::vector<Point> targets;  // the places snapToPosition was asked for, in order

private:
    void record(const std::string& call) {
        calls.push_back(call);
        at.push_back(Engine::current().loop().now());
    }

    GroupPtr group_ = std::make_shared<Group>();
};

using FakeCardPtr = std::shared_ptr<FakeCard>;

// What a test sets up that no operation of the game reaches at once: hundreds of moves counted,
// minutes on the clock, a move list started afresh on a table laid out by hand.
struct GameAccess {
    static void setNumberOfMoves(Game& game, int moves) { game.numberOfMoves_ = moves; }
    static void setTime(Game& game, double seconds) { game.time_ = seconds; }
    static void clearMoves(Game& game) { game.moves_.clear(); }
};

// A game configuration with the game clock of the shipped one.
inline TablePtr gameConfig() {
    return Table::make({
        {"gameMode", "classic"},
        {"gameChronometer", Table::make({{"tick", 10}, {"initialTime", 0}})},
        {"highScoreCategory", "highScore"},
        {"bestMovesCategory", "bestMoves"},
        {"bestTimeCategory", "bestTime"},
    });
}

// The game, on a fresh headless engine with the clock stepped by hand.
class GameTest : public qk::testing_support::EngineTest {
protected:
    static constexpr double kDealDone = 4400;  // every deal tween has landed, isLocked is clear

    GameTest() {
        qk::testing_support::setExactScreen(320, 480);
        QKStyle::defineModule("qklibrary.");
    }
    ~GameTest() override {
        if (game) game->stop();
    }

    // The factory the game's deck calls: fake cards, remembered by name.
    Deck::CardFactory fakeCards() {
        return [this](int, const std::string& suit, int value) -> CardPtr {
            auto c = std::make_shared<FakeCard>(suit, value);
            cards[c->name()] = c;
            return c;
        };
    }

    // Makes the game, puts its group on the stage and starts it with a fixed deal.
    void makeGame(double seed = 1) {
        game = Game::create(gameConfig(), fakeCards());
        engine.stage().insert(game->group());
        QKUtil::setRandomSeed(seed);
        game->start();
    }
    // Makes, starts and deals the game; every card has landed when it answers.
    void startDealt(double seed = 1) {
        makeGame(seed);
        step(kDealDone);
    }

    void step(double ms) { run(ms); }

    FakeCard& card(const std::string& name) {
        auto it = cards.find(name);
        if (it == cards.end()) throw std::invalid_argument("no such card: " + name);
        return *it->second;
    }
    Stack& stack(const std::string& name) {
        Stack* s = game->getStackByName(name);
        if (s == nullptr) throw std::invalid_argument("no such stack: " + name);
        return *s;
    }

    // Lays out a position: every stack is emptied, then each named stack gets its cards, bottom
    // first, separated by blanks, in the system's names ("h12 s11 d10"). The cards lie face up on
    // their places, column runs and cell cards touchable, foundation cards not; cards named nowhere
    // wait face down off the screen. Every card's recorded calls start afresh. The move list, score
    // and move count are left alone.
    void layout(const std::map<std::string, std::string>& position) {
        for (const auto& [name, s] : game->stacks()) {
            while (s->popCard()) {
            }
            if (auto* cell = dynamic_cast<CardCell*>(s)) cell->card.reset();
        }
        for (auto& [name, c] : cards) {
            c->stack = nullptr;
            c->child.reset();
            c->faceUp = false;
            c->cantBeTouched = true;
            c->initialCardPosition.reset();
            c->group()->setPosition(-1000, -1000);
            c->calls.clear();
            c->at.clear();
            c->targets.clear();
        }
        for (const auto& [stackName, names] : position) {
            Stack& s = stack(stackName);
            std::istringstream in(names);
            for (std::string name; in >> name;) {
                FakeCard& c = card(name);
                const CardPtr ptr = c.self();
                const Point place = s.getCardPosition();
                c.group()->setPosition(place.x, place.y);
                c.faceUp = true;
                c.cantBeTouched = false;
                s.pushCard(ptr);
                if (auto* cell = dynamic_cast<CardCell*>(&s)) cell->card = ptr;
                if (s.kind() == 'f') c.cantBeTouched = true;
            }
        }
    }

    // The names of a stack's cards, bottom first, separated by blanks.
    std::string namesIn(const std::string& stackName) {
        std::string out;
        for (const CardPtr& c : stack(stackName).cards()) out += (out.empty() ? "" : " ") + c->name();
        return out;
    }

    // Sends a game signal as the cards and the HUD do.
    void signal(const std::string& phase, const TablePtr& extra = nullptr) {
        const TablePtr payload = extra ? extra : Table::make();
        payload->set("phase", phase);
        QKNotification::shared()->notify(Value("kGameNotification"), {Value(payload)});
    }
    // A card's release as the card reports it: `card` is the card itself. A drag sets
    // `crossedThreshold` first, a tap clears it.
    void release(const std::string& name, bool dragged = false) {
        FakeCard& c = card(name);
        c.crossedThreshold = dragged;
        signal("cardWasReleased", Table::make({{"card", Value(c.self())}}));
    }
    // A drag of a card (and the cards on it) to `to`, then its release: the cards remember where
    // the touch found them, as the table's card does.
    void dragTo(const std::string& name, Point to) {
        FakeCard& c = card(name);
        const Point from{c.group()->x(), c.group()->y()};
        for (CardPtr p = c.self(); p; p = p->child.lock()) {
            const GroupPtr g = p->group();
            p->initialCardPosition = CardPlace{g->x(), g->y(), {}};
            g->setPosition(g->x() + to.x - from.x, g->y() + to.y - from.y);
        }
        release(name, true);
    }

    std::shared_ptr<Game> game;
    std::map<std::string, FakeCardPtr> cards;
};

}  // namespace qk::game::testing
