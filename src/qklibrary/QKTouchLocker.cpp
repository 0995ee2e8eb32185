#include "qklibrary/QKTouchLocker.hpp"

#include <cmath>

#include "qklibrary/QKGlobals.hpp"

namespace qk::QKTouchLocker {
namespace {

constexpr const char* kField = "touchLock";

Lock localLock(const GroupPtr& owner, double margin) {
    const Bounds b = owner->contentBounds();
    const Point corner = owner->contentToLocal({b.xMin, b.yMin});
    return new_(margin, b.width(), b.height(), round(corner.x), round(corner.y));
}

Lock globalLock(double margin) {
    const auto m = QKGlobals::screenMetrics();
    return new_(margin, m.screenWidth, m.screenHeight, m.screenLeft, m.screenTop);
}

Lock record(const GroupPtr& owner, const Lock& lock) {
    unlockTouch(owner);
    owner->insert(lock);
    owner->setProperty(kField, Value(lock));
    return lock;
}

}  // namespace

double round(double v) { return std::floor(v + 0.50001); }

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
    lock->setPosition(round(x) - margin + w / 2, round(y) - margin + h / 2);
    lock->setVisible(false);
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

}  // namespace qk::QKTouchLocker
