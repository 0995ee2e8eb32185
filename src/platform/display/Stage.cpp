#include "platform/display/Stage.hpp"

#include <cmath>

#include "platform/display/Screen.hpp"

namespace qk {

namespace {

Stage* currentStage = nullptr;

bool isInside(const DisplayObject* object, const DisplayObject& root) {
    for (const DisplayObject* o = object; o; o = o->parent()) {
        if (o == &root) return true;
    }
    return false;
}

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

}  // namespace

Stage::Stage(Screen& screen, EventDispatcher& globalDispatcher) : screen_(screen), global_(globalDispatcher) {}

Stage::~Stage() {
    if (currentStage == this) currentStage = nullptr;
}

Stage* Stage::current() { return currentStage; }
void Stage::setCurrent(Stage* stage) { currentStage = stage; }

void Stage::setMultitouchEnabled(bool enabled) { multitouch_ = enabled; }

// ---------------------------------------------------------------- focus

void Stage::setFocus(const DisplayObjectPtr& object, const Value& id) {
    if (!id.isNil() && !id.isNumber()) throw Error("setFocus: the touch id must be a number or nil");
    if (!object) {
        if (id.isNil()) {
            allFocus_.reset();
            allFocusRaw_ = nullptr;
            idFocus_.clear();
        } else {
            idFocus_.erase(id.asNumber());
        }
        return;
    }
    if (id.isNil()) {
        allFocus_ = object;
        allFocusRaw_ = object.get();
    } else {
        idFocus_[id.asNumber()] = object;
    }
}

DisplayObjectPtr Stage::focus(const Value& id) const {
    if (id.isNumber()) {
        auto found = idFocus_.find(id.asNumber());
        if (found != idFocus_.end()) {
            if (auto o = found->second.lock()) return o;
        }
    }
    if (auto o = allFocus_.lock()) return o;
    // The stage itself may hold the focus without being shared-owned.
    if (allFocusRaw_ == this) return const_cast<Stage*>(this)->self();
    return nullptr;
}

void Stage::forgetSubtree(const DisplayObject& root) {
    for (auto it = idFocus_.begin(); it != idFocus_.end();) {
        auto o = it->second.lock();
        if (!o || isInside(o.get(), root)) {
            it = idFocus_.erase(it);
        } else {
            ++it;
        }
    }
    if (auto o = allFocus_.lock(); o && isInside(o.get(), root)) {
        allFocus_.reset();
        allFocusRaw_ = nullptr;
    }
}

DisplayObjectPtr Stage::focusFor(double id) {
    // A focus object that has left this stage since it got the focus loses it here.
    auto found = idFocus_.find(id);
    if (found != idFocus_.end()) {
        auto o = found->second.lock();
        if (o && o->stage() == this) return o;
        idFocus_.erase(found);
    }
    if (allFocusRaw_ == this) return self();
    if (auto o = allFocus_.lock()) {
        if (o->stage() == this) return o;
    }
    allFocus_.reset();
    allFocusRaw_ = nullptr;
    return nullptr;
}

// ---------------------------------------------------------------- touches

bool Stage::routeToHits(const TablePtr& event, Point content) {
    const std::vector<DisplayObjectPtr> hits = hitTest(content);
    for (const auto& object : hits) {
        // Removed (or moved out of the stage) by an earlier listener of this event.
        if (object->stage() != this) continue;
        event->set("target", Value(object));
        if (object->dispatchEvent(event)) return true;
    }
    event->set("target", Value());
    return global_.dispatchEvent(event);
}

void Stage::touch(const TouchInput& input) {
    const std::string& phase = input.phase;
    const bool began = phase == "began";
    const bool finished = phase == "ended" || phase == "cancelled";
    if (!began && !finished && phase != "moved") throw Error("touch: unknown phase '" + phase + "'");
    if (!std::isfinite(input.x) || !std::isfinite(input.y)) throw Error("touch: the position must be finite");

    auto active = touches_.find(input.id);
    if (began) {
        // Without multitouch only the first finger down counts; the others are dropped whole.
        if (!multitouch_ && !touches_.empty() && active == touches_.end()) return;
        ActiveTouch& t = touches_[input.id];
        t.xStart = input.x;
        t.yStart = input.y;
        t.startTime = input.time;
        active = touches_.find(input.id);
    } else if (active == touches_.end()) {
        // A move or end of a touch whose beginning was dropped (another finger was down without
        // multitouch) or never seen: it is dropped too, so that it cannot hold the one touch slot.
        return;
    }
    active->second.lastX = input.x;
    active->second.lastY = input.y;
    const ActiveTouch start = active->second;

    auto event = Table::make({{"name", "touch"},
                              {"phase", phase},
                              {"x", input.x},
                              {"y", input.y},
                              {"xStart", start.xStart},
                              {"yStart", start.yStart},
                              {"id", input.id},
                              {"time", input.time}});

    if (DisplayObjectPtr target = focusFor(input.id)) {
        event->set("target", Value(target));
        target->dispatchEvent(event);
    } else {
        routeToHits(event, {input.x, input.y});
    }

    if (!finished) return;
    touches_.erase(input.id);
    idFocus_.erase(input.id);
    if (phase == "ended" && distance(start.xStart, start.yStart, input.x, input.y) <= kTapSlop) {
        deliverTap(input.x, input.y, start.startTime, input.time);
    }
}

void Stage::cancelTouches(double timeMs) {
    std::vector<std::pair<double, Point>> down;
    for (const auto& [id, t] : touches_) down.push_back({id, {t.lastX, t.lastY}});
    for (const auto& [id, at] : down) {
        if (touches_.count(id) == 0) continue;
        touch(TouchInput{id, "cancelled", at.x, at.y, timeMs});
    }
}

void Stage::deliverTap(double x, double y, double beganTime, double time) {
    const bool continues = lastTapEnd_ && beganTime - *lastTapEnd_ <= kMultiTapInterval &&
                           distance(lastTapPoint_.x, lastTapPoint_.y, x, y) <= kMultiTapSlop;
    tapCount_ = continues ? tapCount_ + 1 : 1;
    lastTapEnd_ = time;
    lastTapPoint_ = {x, y};
    auto event = Table::make({{"name", "tap"}, {"numTaps", tapCount_}, {"x", x}, {"y", y}});
    routeToHits(event, {x, y});
}

}  // namespace qk
