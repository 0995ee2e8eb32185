#include "platform/display/Stage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/display/Screen.hpp"
#include "platform/graphics/WireframeCanvas.hpp"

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

// A drawn box grown by the damage margin. One that is not a number (a transform overflowed) could
// be anywhere: it covers everything.
Bounds withMargin(const Bounds& b, double margin) {
    if (std::isnan(b.xMin) || std::isnan(b.yMin) || std::isnan(b.xMax) || std::isnan(b.yMax)) {
        const double inf = std::numeric_limits<double>::infinity();
        return Bounds{-inf, -inf, inf, inf};
    }
    if (b.empty()) return Bounds{};
    return Bounds{b.xMin - margin, b.yMin - margin, b.xMax + margin, b.yMax + margin};
}

int depthOf(const DisplayObject& object) {
    int depth = 0;
    for (const DisplayObject* p = object.parent(); p; p = p->parent()) ++depth;
    return depth;
}

}  // namespace

Stage::Stage(Screen& screen, EventDispatcher& globalDispatcher) : screen_(screen), global_(globalDispatcher) {}

Stage::~Stage() {
    if (currentStage == this) currentStage = nullptr;
    unlist();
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

DisplayObjectPtr Stage::listeningAncestor(const DisplayObjectPtr& focus) {
    for (DisplayObject* o = focus.get(); o; o = o->parent()) {
        if (o->hasEventListeners("touch")) return o->self();
    }
    return focus;
}

// ---------------------------------------------------------------- damage

void Stage::noteChanged(DisplayObject& object) {
    // Until the next frame draws everything there is nothing to list.
    if (damageEverything_ || object.damageListedBy_ == this) return;
    std::weak_ptr<Object> weak = object.weak_from_this();
    if (&object == this || weak.expired() || changed_.size() >= kMaxTrackedChanges) {
        // The stage itself (its whole tree moves), or an object the list cannot hold.
        damageEverything();
        return;
    }
    object.damageListedBy_ = this;
    changed_.push_back(std::move(weak));
}

void Stage::noteLeaving(DisplayObject& object) {
    if (damageEverything_ || !object.shownValid_) return;
    if (left_.size() >= kMaxTrackedChanges) {
        damageEverything();
        return;
    }
    left_.push_back(object.shown_);
}

std::optional<Stage::DrawMode> Stage::drawModeFromName(std::string_view name) {
    for (DrawMode m : {DrawMode::Default, DrawMode::Wireframe, DrawMode::Hybrid})
        if (name == drawModeName(m)) return m;
    return std::nullopt;
}

std::string_view Stage::drawModeName(DrawMode mode) {
    switch (mode) {
        case DrawMode::Wireframe: return "wireframe";
        case DrawMode::Hybrid: return "hybrid";
        case DrawMode::Default: break;
    }
    return "default";
}

void Stage::setDrawMode(DrawMode mode) {
    if (mode == drawMode_) return;
    drawMode_ = mode;
    damageEverything();
}

void Stage::drawFrame(Canvas& canvas, const DrawState& root) const {
    if (drawMode_ == DrawMode::Wireframe) {
        WireframeCanvas outlines(canvas);
        draw(outlines, root);
        return;
    }
    draw(canvas, root);
    if (drawMode_ == DrawMode::Hybrid && hybridOverlay_) hybridOverlay_(canvas, root);
}

void Stage::damageEverything() {
    damageEverything_ = true;
    unlist();
    left_.clear();
}

void Stage::unlist() {
    for (const auto& weak : changed_) {
        if (auto o = weak.lock()) {
            auto& object = static_cast<DisplayObject&>(*o);
            if (object.damageListedBy_ == this) object.damageListedBy_ = nullptr;
        }
    }
    changed_.clear();
}

Bounds Stage::refreshBoxes(DisplayObject& object, const Affine& parentToPixels, bool drawn) {
    Bounds box;
    // A hidden subtree draws nothing; the boxes below keep what they were, which is never less
    // than nothing, and are worked out again when it shows.
    if (drawn && object.visible_ && object.alpha_ > 0) {
        const Affine toPixels = parentToPixels * object.localTransform();
        box = withMargin(toPixels.apply(object.paintBounds()), kDamageMargin);
        if (auto* group = dynamic_cast<Group*>(&object)) {
            for (const auto& child : group->children_) box.add(refreshBoxes(*child, toPixels, true));
        }
    }
    object.shown_ = box;
    object.shownValid_ = true;
    return box;
}

Stage::Damage Stage::takeDamage(const Affine& contentToPixels) {
    Damage out;
    if (!damageEverything_ && damageMap_ && *damageMap_ == contentToPixels) {
        // Every box as it was last drawn first: a changed object's box is worked out again below,
        // and it may hold other changed objects.
        out.boxes = std::move(left_);
        std::vector<std::shared_ptr<Object>> live;
        live.reserve(changed_.size());
        for (const auto& weak : changed_) {
            auto o = weak.lock();
            if (!o) continue;
            auto& object = static_cast<DisplayObject&>(*o);
            if (object.damageListedBy_ == this) object.damageListedBy_ = nullptr;
            if (object.stage() != this) continue;  // it left; its box went with it
            if (object.shownValid_) out.boxes.push_back(object.shown_);
            live.push_back(std::move(o));
        }
        changed_.clear();
        left_.clear();
        // Parents before their children: a child whose parent changed too is inside the box worked
        // out for the parent, and every parent knows its box when a child's is added to it.
        std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
            return depthOf(static_cast<DisplayObject&>(*a)) < depthOf(static_cast<DisplayObject&>(*b));
        });
        bool bounded = true;
        for (const auto& o : live) {
            auto& object = static_cast<DisplayObject&>(*o);
            bool drawn = true;
            for (const Group* p = object.parent_; p; p = p->parent_) {
                if (!p->visible_ || !(p->alpha_ > 0)) drawn = false;
                // Every parent holds the boxes of its subtree. One that does not know its own
                // was never drawn nor listed as changed: then nothing here is sure.
                if (!p->shownValid_) bounded = false;
            }
            if (!bounded) break;
            const Affine parentToPixels =
                object.parent_ ? contentToPixels * object.parent_->contentTransform() : contentToPixels;
            const Bounds now = refreshBoxes(object, parentToPixels, drawn);
            out.boxes.push_back(now);
            for (Group* p = object.parent_; p; p = p->parent_) p->shown_.add(now);
        }
        if (bounded) {
            out.boxes.erase(
                std::remove_if(out.boxes.begin(), out.boxes.end(), [](const Bounds& b) { return b.empty(); }),
                out.boxes.end());
            return out;
        }
        out.boxes.clear();
    }
    damageEverything();
    damageEverything_ = false;
    damageMap_ = contentToPixels;
    refreshBoxes(*this, contentToPixels, true);
    out.everything = true;
    return out;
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
        target = listeningAncestor(target);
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
