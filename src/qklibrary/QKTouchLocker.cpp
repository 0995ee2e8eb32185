/*
 * Builds hidden rectangles that swallow touches and taps, and keeps at most one of them recorded
 * per owner group. Sizes come from the owner's bounds or the screen metrics and go through `new_`;
 * the two locking functions then hand the rectangle to `record`, which swaps it in for the
 * previous one. `defineModule` wraps the same functions with argument checks for callers that pass
 * dynamic values.
 */
#include "qklibrary/QKTouchLocker.hpp"

#include <cmath>

#include "platform/OptionReader.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKTouchLocker {
namespace {

constexpr const char* kField = "touchLock";

Lock localLock(const GroupPtr& owner, double margin) {
    const Bounds b = owner->contentBounds();
    // The bounds are in content coordinates, while a child of the owner is placed in local ones.
    // The rounding here is harmless to repeat in `new_`, as a whole number rounds to itself.
    const Point corner = owner->contentToLocal({b.xMin, b.yMin});
    return new_(margin, b.width(), b.height(), round(corner.x), round(corner.y));
}

Lock globalLock(double margin) {
    const auto m = QKGlobals::screenMetrics();
    return new_(margin, m.screenWidth, m.screenHeight, m.screenLeft, m.screenTop);
}

Lock record(const GroupPtr& owner, const Lock& lock) {
    // The old lock has to go first: once the field is overwritten, nothing on the owner would lead
    // to the old rectangle, and it would go on blocking touches.
    unlockTouch(owner);
    owner->insert(lock);
    owner->setProperty(kField, Value(lock));
    return lock;
}

}  // namespace

// 2.5 gives floor(3.00001) = 3, 2.4 gives 2, and -2.5 gives floor(-1.99999) = -2, so halves go up
// for negative values too.
double round(double v) { return std::floor(v + 0.50001); }

// A null owner answers null, which lets `unlockTouch` be called without a group.
Lock touchLock(const GroupPtr& owner) { return owner ? owner->getProperty(kField).as<Rect>() : nullptr; }

void unlockTouch(const GroupPtr& owner) {
    if (const Lock lock = touchLock(owner)) {
        lock->removeSelf();
        owner->setProperty(kField, Value());
    }
}

Lock new_(double margin, double width, double height, double x, double y) {
    const double w = width + 2 * margin;
    const double h = height + 2 * margin;
    auto lock = std::make_shared<Rect>(w, h);
    // The position is the rectangle's centre, hence the added half size. Margin 10, size 100 by 50
    // at (20, 30) gives 120 by 70 centred on (70, 55), which spans 10 to 130 across and 20 to 90
    // down.
    lock->setPosition(round(x) - margin + w / 2, round(y) - margin + h / 2);
    lock->setVisible(false);
    // Without this flag the hidden rectangle would be passed over when touches are matched to
    // objects.
    lock->setHitTestable(true);
    // Answering true ends the event's way down the display list.
    const Function swallow([](const Values&) { return Values{true}; });
    lock->addEventListener("touch", swallow);
    lock->addEventListener("tap", swallow);
    return lock;
}

Lock newLocalLocker(const GroupPtr& owner, double margin) { return localLock(owner, margin); }
Lock newGlobalLocker(const GroupPtr&, double margin) { return globalLock(margin); }
Lock lockLocalTouch(const GroupPtr& owner, double margin) { return record(owner, localLock(owner, margin)); }
Lock lockGlobalTouch(const GroupPtr& owner, double margin) { return record(owner, globalLock(margin)); }

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        // The table's functions outlive this call, so they capture these helpers by copy.
        const auto owner = [](const Values& a, const char* function) {
            GroupPtr group = arg(a, 0).as<Group>();
            if (!group) throw badArgumentType(1, function, "group", arg(a, 0));
            return group;
        };
        const auto size = [](const Values& a, std::size_t i) {
            // The index counts from 0 but the message from 1: a bad width, at index 2, is reported
            // as argument 3.
            if (!arg(a, i).isNumber()) throw badArgumentType(static_cast<int>(i) + 1, "new", "number", arg(a, i));
            return arg(a, i).asNumber();
        };
        const auto margin = [](const Values& a) { return arg(a, 1).numberOr(0); };
        return Value(Table::make({
            {"unlockTouch", Function::fromVoid([](const Values& a) { unlockTouch(arg(a, 0).as<Group>()); })},
            {"lockLocalTouch", Function::fromValue([=](const Values& a) {
                 return Value(lockLocalTouch(owner(a, "lockLocalTouch"), margin(a)));
             })},
            {"lockGlobalTouch", Function::fromValue([=](const Values& a) {
                 return Value(lockGlobalTouch(owner(a, "lockGlobalTouch"), margin(a)));
             })},
            {"new", Function::fromValue([=](const Values& a) {
                 return Value(new_(margin(a), size(a, 2), size(a, 3), arg(a, 4).numberOr(0), arg(a, 5).numberOr(0)));
             })},
            {"newLocalLocker", Function::fromValue([=](const Values& a) {
                 return Value(newLocalLocker(owner(a, "newLocalLocker"), margin(a)));
             })},
            {"newGlobalLocker", Function::fromValue([=](const Values& a) {
                 return Value(newGlobalLocker(arg(a, 0).as<Group>(), margin(a)));
             })},
        }));
    });
}

}  // namespace qk::QKTouchLocker
