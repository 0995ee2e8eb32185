/*
 * Starts the app on an engine of its own, steps its clock by hand and plays it through synthetic
 * touches, keys and alert answers. launch() must come first: the accessors reach the live objects
 * through engine(), which raises while no engine exists, and quit() makes a new launch possible.
 * The game's stacks are read into a solver position, and play() checks a move against that
 * position before turning it into a tap or a drag. Touch helpers step the loop between phases, so
 * the app handles each phase in a frame of its own. Waiting for cards to land is left to the
 * caller, through settle() and waitForDeal().
 */
#include "game/support/AppDriver.hpp"

#include <functional>
#include <stdexcept>

#include "game/GameMain.hpp"
#include "game/GameModules.hpp"
#include "game/Screens/ScreenGame/Game.hpp"
#include "game/Screens/ScreenGame/Hud.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/Native.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKMain.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::game::testing {

namespace {

// Each touch carries this one id, so its began, moved and ended phases belong to the same finger.
constexpr double kTouchId = 1;
// Half the unscaled card size: the drop test's rectangles.
constexpr double kHalfWidth = 41.25 / 2;
constexpr double kHalfHeight = 60.25 / 2;
// How far beside a target's next-card place a card is dropped (see `play`).
constexpr double kDropShift = 3;

struct Box {
    double left, right, top, bottom;
};
// The y axis grows downwards, so top is the smaller number. A centre of (100, 200) gives left
// 79.375, right 120.625, top 169.875 and bottom 230.125.
Box boxAround(Point centre) {
    return {centre.x - kHalfWidth, centre.x + kHalfWidth, centre.y - kHalfHeight, centre.y + kHalfHeight};
}
// Rectangles that only touch at an edge meet.
bool meet(const Box& a, const Box& b) {
    return !(a.right < b.left || a.left > b.right || a.bottom < b.top || a.top > b.bottom);
}

// Visits a parent before its children, and children in their group's order. An object that is no
// Group is a leaf.
void walk(const DisplayObject& object, const std::function<void(const DisplayObject&)>& visit) {
    visit(object);
    if (const auto* group = dynamic_cast<const Group*>(&object))
        for (const DisplayObjectPtr& child : group->children()) walk(*child, visit);
}

}  // namespace

// During the deal the cards are split between the deck and the stacks, so both are read, the deck
// first. Without a deck the stacks alone are listed.
std::vector<std::shared_ptr<CardModel>> allCards(Game& game) {
    std::vector<std::shared_ptr<CardModel>> out;
    if (game.deck())
        for (const CardPtr& c : game.deck()->cards()) out.push_back(c);
    for (const auto& [name, stack] : game.stacks())
        for (const CardPtr& c : stack->cards()) out.push_back(c);
    return out;
}

AppDriver::AppDriver(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

AppDriver::~AppDriver() { quit(); }

void AppDriver::launch(std::optional<double> seed) {
    // A second launch needs a quit() before it, also after a launch that raised once the engine
    // was made.
    if (engine_) throw std::logic_error("the app runs already");
    EngineOptions options;
    options.dataDir = dataDir_.string();
    engine_ = std::make_unique<Engine>(options);
    // As the program's entry does it, before the start-up.
    QKGlobals::set(GameMain::kAdPluginGlobal, engine_->plugins().require("plugin.appodeal"));
    defineModules();
    if (!QKMain::main(Table::make())) throw std::runtime_error("the start-up failed");
    if (seed) QKUtil::setRandomSeed(*seed);
    showedLoadingContent_ = false;
    while (loop().now() < 30000) {
        // Sampled before each step and never set back within the loop, so loading content that has
        // gone by the time the scene comes still counts.
        showedLoadingContent_ = showedLoadingContent_ || !QKMain::contentLoading().isNil();
        loop().step();
        auto current = std::dynamic_pointer_cast<ScreenGame>(engine_->scenes().currentScene());
        // A deck and eight tableaus mean that the table is built, not that the cards are dealt;
        // waitForDeal() covers the rest.
        if (current && current->game() && current->game()->deck() && current->game()->tableaus().size() == 8) return;
    }
    throw std::runtime_error("the game scene did not come");
}

// Does nothing when no engine runs, so the destructor may follow an explicit quit().
void AppDriver::quit() {
    if (!engine_) return;
    // As closing the window ends the app: its exit event first, then the engine goes. An app that
    // ended itself (Quit in the exit alert) sent its exit event then, and the window sends none after.
    if (!engine_->native().exitRequested()) engine_->runtime().dispatchSystemEvent("applicationExit");
    engine_.reset();
}

Engine& AppDriver::engine() {
    if (!engine_) throw std::logic_error("the app does not run");
    return *engine_;
}
Loop& AppDriver::loop() { return engine().loop(); }

ScreenGame& AppDriver::scene() {
    auto current = std::dynamic_pointer_cast<ScreenGame>(engine().scenes().currentScene());
    if (!current) throw std::runtime_error("the game scene is not shown");
    return *current;
}
Game& AppDriver::game() {
    if (!scene().game()) throw std::runtime_error("the scene has no game");
    return *scene().game();
}
// Unlike game(), this hands back null when the scene has no game yet; it still raises when another
// scene is shown.
std::shared_ptr<Game> AppDriver::gamePtr() { return scene().game(); }
Hud& AppDriver::hud() {
    if (!scene().hud()) throw std::runtime_error("the scene has no HUD");
    return *scene().hud();
}

void AppDriver::step(double ms) { loop().runFor(ms); }

// Looks before it steps: with no card in flight it returns true and the clock stays put. The limit
// is tested after the cards, so a landing on the very last frame still counts. The card list is
// read anew each turn because steps can move cards between stacks.
bool AppDriver::settle(double limitMs) {
    const double until = loop().now() + limitMs;
    for (;;) {
        bool flying = false;
        for (const auto& c : allCards(game())) flying = flying || !c->transition.isNil();
        if (!flying) return true;
        if (loop().now() >= until) return false;
        loop().step();
    }
}

void AppDriver::waitForDeal() {
    const double until = loop().now() + 10000;
    // An unlocked table alone is not enough: the deck must also be empty and the deal counter at
    // 52. After 10 seconds of app time the wait ends without raising, so a caller that depends on
    // the deal should check the table.
    while (loop().now() < until &&
           (game().isLocked() || !game().deck() || !game().deck()->cards().empty() || game().cardDealCounter() < 52))
        loop().step();
    // The last card lands 50 ms after the table unlocks.
    step(100);
}

std::vector<SolverCard> AppDriver::deckOrder() {
    std::vector<SolverCard> out;
    for (const CardPtr& c : game().deck()->cards()) out.push_back(SolverCard::fromName(c->name()));
    return out;
}

// Each list keeps its stack's order, and the solver takes the last entry as the top card.
SolverPosition AppDriver::position() {
    SolverPosition p;
    auto names = [](const Stack& s) {
        std::vector<SolverCard> out;
        for (const CardPtr& c : s.cards()) out.push_back(SolverCard::fromName(c->name()));
        return out;
    };
    Game& g = game();
    for (int i = 0; i < 8; ++i) p.columns[i] = names(*g.tableaus().at(i));
    for (int i = 0; i < 4; ++i) {
        const auto cell = names(*g.cardCells().at(i));
        // The solver's cell has room for one card, so a second one would vanish from the position
        // unnoticed.
        if (cell.size() > 1) throw std::runtime_error("a free cell holds more than one card");
        if (!cell.empty()) p.cells[i] = cell.front();
        p.foundations[i] = names(*g.foundations().at(i));
    }
    return p;
}

void AppDriver::touch(const std::string& phase, Point at) {
    // Noted before the stage gets the touch, so the time is that of the release itself.
    if (phase == "ended") lastReleaseAt_ = loop().now();
    engine().stage().touch(TouchInput{kTouchId, phase, at.x, at.y, loop().now()});
}

void AppDriver::tapAt(Point at) {
    touch("began", at);
    loop().step();
    touch("ended", at);
    loop().step();
}

// The short first move turns the touch into a drag; the second carries the card to its place, and
// a frame passes there before the release.
void AppDriver::dragFrom(Point from, Point to) {
    touch("began", from);
    loop().step();
    touch("moved", Point{from.x + 12, from.y + 12});  // 17 units: past the threshold
    loop().step();
    touch("moved", to);
    loop().step();
    touch("ended", to);
    loop().step();
}

// A group's x and y are in its parent's coordinates, so the parent does the conversion, and a card
// without a parent has no place on the screen.
Point AppDriver::contentPosition(const CardModel& card) {
    const GroupPtr group = card.group();
    const Group* parent = group->parent();
    if (!parent) throw std::runtime_error("the card " + card.name() + " is not on the display");
    return parent->localToContent(Point{group->x(), group->y()});
}

std::shared_ptr<CardModel> AppDriver::card(const std::string& name) {
    for (const auto& c : allCards(game()))
        if (c->name() == name) return c;
    throw std::runtime_error("no card " + name + " on the table");
}

Stack& AppDriver::stack(const std::string& name) {
    Stack* s = game().getStackByName(name);
    if (!s) throw std::runtime_error("no stack " + name);
    return *s;
}

// Works on the position alone and touches nothing. `from` must name a column or a cell: "t3" reads
// columns[2], and a digit out of range makes at() raise.
std::string AppDriver::smartTarget(const SolverPosition& position, const std::string& from) {
    SolverCard top;
    if (from[0] == 't') {
        const auto& column = position.columns.at(static_cast<std::size_t>(from[1] - '1'));
        if (column.empty()) return "";
        top = column.back();
    } else {
        const auto& cell = position.cells.at(static_cast<std::size_t>(from[1] - '1'));
        if (!cell) return "";
        top = *cell;
    }
    // The first legal target wins. An ace goes to the lowest empty foundation, and an empty column
    // takes any card: with t2 empty, a red 7 that no foundation or t1 takes goes there even if a
    // black 8 waits on t5.
    for (const char* to : {"f1", "f2", "f3", "f4", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"})
        if (FreeCellSolver::isLegal(position, {from, to, top})) return to;
    return "";
}

std::string AppDriver::play(const SolverMove& move, bool tapWhenSame) {
    const SolverPosition model = position();
    if (!FreeCellSolver::isLegal(model, move))
        throw std::runtime_error("the move " + move.describe() + " is not legal on the table:\n" + model.describe());
    // The legality check above has shown that the source holds a card and that its top one is the
    // move's.
    const CardPtr moved = stack(move.from).getTopCard();
    const Point grab = contentPosition(*moved);
    if (tapWhenSame && smartTarget(model, move.from) == move.to) {
        tapAt(grab);
        return "tap";
    }
    // The drop test takes the first stack, foundations first, then the columns and the free cells
    // in index order, whose rectangle meets the card's and which takes the card; neighbouring
    // stacks stand closer than a card is wide, so a card dropped on a place meets its neighbours
    // too. Of the two places just beside the target, take one where the target comes first.
    Game& g = game();
    // This order must stay the same as the drop test's, or the stack predicted below is not the
    // one the game picks.
    std::vector<Stack*> order;
    for (const auto& f : g.foundations()) order.push_back(f.get());
    for (const auto& t : g.tableaus()) order.push_back(t.get());
    for (const auto& c : g.cardCells()) order.push_back(c.get());
    const Point target = stack(move.to).getCardPosition();
    // With the target at x, a shift of 3 covers x - 17.625 to x + 23.625, and -3 covers x - 23.625
    // to x + 17.625. A left neighbour whose right edge is at x - 20 is met only by the second.
    for (const double shift : {kDropShift, -kDropShift}) {
        const Point drop{target.x + shift, target.y};
        std::string first;
        for (Stack* s : order) {
            const QKMath::Rect r = s->getRect();
            if (meet(Box{r.left, r.right, r.top, r.bottom}, boxAround(drop)) &&
                FreeCellSolver::isLegal(model, {move.from, s->name(), move.card})) {
                first = s->name();
                break;
            }
        }
        // Also passes over a place where no stack would take the card, since `first` is then
        // empty.
        if (first != move.to) continue;
        // The card follows the finger with the offset the touch found, so the finger goes to the
        // drop place shifted by that offset; the card's parent is the game's group, where the
        // stacks' places are.
        const Point dropOnScreen = moved->group()->parent()->localToContent(drop);
        dragFrom(grab, dropOnScreen);
        return "drag";
    }
    throw std::runtime_error("no place to drop " + move.describe() + " where the drop test would choose it");
}

// Both halves of the key press arrive before the one frame that follows.
void AppDriver::pressBack() {
    engine().runtime().dispatchKey("back", "down");
    engine().runtime().dispatchKey("back", "up");
    loop().step();
}

void AppDriver::suspend() {
    // What the window does when it is minimised.
    engine().stage().cancelTouches(loop().now());
    engine().runtime().dispatchSystemEvent("applicationSuspend");
}

void AppDriver::resume() { engine().runtime().dispatchSystemEvent("applicationResume"); }

std::shared_ptr<Alert> AppDriver::openAlert() { return engine().native().alerts().top(); }

// Tells apart an answer with no alert open from a button the alert does not have.
void AppDriver::answerAlert(int button) {
    const auto alert = openAlert();
    if (!alert) throw std::runtime_error("no alert is open");
    if (!engine().native().alerts().answer(alert, button)) throw std::runtime_error("the alert has no such button");
    loop().step();
}

// Searches depth first and stops at the first match. It passes owning pointers along, which walk()
// does not, because the caller gets the object itself.
DisplayObjectPtr AppDriver::popup() {
    DisplayObjectPtr found;
    std::function<void(const DisplayObjectPtr&)> search = [&](const DisplayObjectPtr& object) {
        if (found) return;
        if (object->typeName() == "ScreenNoMoves") {
            found = object;
            return;
        }
        if (const auto* group = dynamic_cast<const Group*>(object.get()))
            for (const DisplayObjectPtr& child : group->children()) search(child);
    };
    for (const DisplayObjectPtr& child : engine().stage().children()) search(child);
    return found;
}

Point AppDriver::centreOf(const DisplayObject& object) {
    const Bounds b = object.contentBounds();
    return Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

std::vector<std::string> AppDriver::textsIn(const DisplayObject& object) {
    std::vector<std::string> out;
    walk(object, [&](const DisplayObject& o) {
        if (const auto* text = dynamic_cast<const TextObject*>(&o)) out.push_back(text->text());
    });
    return out;
}

Point AppDriver::hudButton(const std::string& label) { return labelIn(*hud().group(), label); }

Point AppDriver::labelIn(const DisplayObject& root, const std::string& label) {
    std::optional<Point> found;
    walk(root, [&](const DisplayObject& o) {
        const auto* text = dynamic_cast<const TextObject*>(&o);
        // The text must match in full. walk() cannot stop early, so the `!found` test keeps the
        // first of several equal labels.
        if (!found && text && text->text() == label) found = centreOf(*text);
    });
    if (!found) throw std::runtime_error("no text \"" + label + "\" is shown there");
    return *found;
}

}  // namespace qk::game::testing
