/*
 * Counts lives within fixed bounds and tells listeners of each change and of reaching the minimum.
 * Every change of the count runs through `setLives`, which clamps, updates the dynamic face and
 * then dispatches, in that order. The manager knows its face only weakly, while the face holds the
 * manager strongly, so neither keeps the other alive in a circle.
 */
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGameLivesManager.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/OptionReader.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

constexpr const char* kWhere = "ERROR : QKGameLivesManager";

// Drops a leading argument that is the face itself, so the operations work with or without it.
Values rest(const Values& args, const TablePtr& self) {
    if (!args.empty() && args[0].isTable() && self && args[0].asTable() == self)
        return Values(args.begin() + 1, args.end());
    return args;
}

// Nil gives the fallback, and anything that does not read as a number raises an error naming the
// operation. Infinity passes, which an unbounded `maxLives` relies on.
double countOf(const char* operation, const Value& v, double fallback) {
    if (v.isNil()) return fallback;
    const auto n = numberIn(v);
    if (!n || std::isnan(*n))
        throw Error(std::string(kWhere) + " : " + operation + " - the count must be a number, got " + v.toString());
    return *n;
}

}  // namespace

std::shared_ptr<QKGameLivesManager> QKGameLivesManager::new_(const TablePtr& given) {
    const TablePtr config = given ? given : Table::make();
    const OptionReader read("QKGameLivesManager : new", Value(config));
    auto manager = std::make_shared<QKGameLivesManager>();
    const double lives = countOf("new", read.fillValue("lives", 1), 1);
    manager->maxLives_ = countOf("new", read.fillValue("maxLives", std::numeric_limits<double>::infinity()), 0);
    manager->minLives_ = countOf("new", read.fillValue("minLives", 0), 0);
    manager->initialLives_ = lives;
    // Set before `setLives`, so a count within the bounds announces no change. With `lives` 5 and
    // `maxLives` 3, the call below announces "changed" with `increased` false and 3 lives, while
    // `initialLives_` stays 5.
    manager->lives_ = lives;
    manager->setLives(lives);
    return manager;
}

void QKGameLivesManager::dispatch(const char* phase, const Value& increased) {
    // Listeners get the face as target while one exists, otherwise the manager object, as happens
    // during construction.
    const TablePtr face = dynamic_.lock();
    TablePtr event = Table::make({{"name", kLivesEvent},
                                  {"phase", phase},
                                  {"target", face ? Value(face) : Value(shared_from_this())},
                                  {"lives", lives_},
                                  {"initialLives", initialLives_}});
    if (!increased.isNil()) event->set("increased", increased);
    kernel::runtime().dispatchEvent(event);
}

void QKGameLivesManager::setLives(double count) {
    // A double is never nil, so this call is there only to raise on NaN, which the clamping could
    // not order.
    countOf("setLives", Value(count), 0);
    // The upper bound is applied last, so it wins if `minLives` is above `maxLives`.
    const double clamped = std::min(std::max(count, minLives_), maxLives_);
    if (clamped != lives_) {
        const bool increased = lives_ < clamped;
        lives_ = clamped;
        // The face is refreshed before the event goes out, so a listener that reads its fields
        // sees the new count.
        refreshFace();
        dispatch(kLivesEventPhaseChanged, Value(increased));
    }
    if (clamped == minLives_) dispatch(kLivesEventPhaseEnded);
}

void QKGameLivesManager::increaseLives(double amount) {
    countOf("increaseLives", Value(amount), 0);
    setLives(lives_ + amount);
}

void QKGameLivesManager::decreaseLives(double amount) {
    countOf("decreaseLives", Value(amount), 0);
    // Taking lives is adding a negative amount: from 3 lives, a decrease of 1 becomes
    // `setLives(2)`.
    increaseLives(-amount);
}

// The initial count is clamped again here, and at the minimum this also announces "ended".
void QKGameLivesManager::resetLives() { setLives(initialLives_); }

// Copies one way only. A value the game writes into these fields does not reach the manager and is
// overwritten by the next refresh.
void QKGameLivesManager::refreshFace() {
    if (const TablePtr face = dynamic_.lock()) {
        face->set("lives", lives_);
        face->set("initialLives", initialLives_);
        face->set("maxLives", maxLives_);
        face->set("minLives", minLives_);
    }
}

TablePtr QKGameLivesManager::dynamicTable() {
    // One face is shared by all callers while it lives; once it is released, the next call builds
    // another.
    if (TablePtr existing = dynamic_.lock()) return existing;
    std::weak_ptr<QKGameLivesManager> weak = std::static_pointer_cast<QKGameLivesManager>(shared_from_this());
    TablePtr t = Table::make();
    std::weak_ptr<Table> weakTable = t;
    auto op = [weak, weakTable](auto body) {
        return Function([weak, weakTable, body](const Values& args) -> Values {
            auto self = weak.lock();
            if (!self) throw Error(std::string(kWhere) + " : the manager is gone");
            body(*self, rest(args, weakTable.lock()));
            return {};
        });
    };
    t->set("setLives",
           op([](QKGameLivesManager& m, const Values& a) { m.setLives(countOf("setLives", arg(a, 0), 0)); }));
    // A missing amount means 1 here and in `decreaseLives`, whereas `setLives` without an argument
    // means 0.
    t->set("increaseLives",
           op([](QKGameLivesManager& m, const Values& a) { m.increaseLives(countOf("increaseLives", arg(a, 0), 1)); }));
    t->set("decreaseLives",
           op([](QKGameLivesManager& m, const Values& a) { m.decreaseLives(countOf("decreaseLives", arg(a, 0), 1)); }));
    t->set("resetLives", op([](QKGameLivesManager& m, const Values&) { m.resetLives(); }));
    t->set("__manager", Value(std::static_pointer_cast<Object>(shared_from_this())));
    // Must come before `refreshFace`, which finds the table through `dynamic_` and would otherwise
    // fill nothing.
    dynamic_ = t;
    refreshFace();
    return t;
}

Value QKGameLivesManager::makeModule() { return Value(moduleWithNew<QKGameLivesManager>()); }

void QKGameLivesManager::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        // The event names become globals while the module is being made, not when it is defined.
        QKGlobals::set("kLivesEvent", Value(kLivesEvent));
        QKGlobals::set("kLivesEventPhaseChanged", Value(kLivesEventPhaseChanged));
        QKGlobals::set("kLivesEventPhaseEnded", Value(kLivesEventPhaseEnded));
        return makeModule();
    });
}

}  // namespace qk
