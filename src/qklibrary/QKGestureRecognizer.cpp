/*
 * Turns the touch events of a parent group into a single gesture report. The listener set up by
 * start passes each event to touchEventListener, which stores it in touches_ under its touch id
 * and tags it with the gesture it makes so far. After each recorded move or lift, analiseGestures
 * compares the tags and either calls the callback or lets resetRecognitionIfNeeded decide whether
 * to give up. The flag startRecognizing_ gates all this: a touch beginning inside the reference
 * area raises it, and a report or a reset lowers it.
 */
#include "qklibrary/QKGestureRecognizer.hpp"

#include <cmath>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk {

namespace {

// The same numbers stand as fallbacks in new_ and as initial values in Thresholds, so a changed
// default has to be changed in all three places.
TablePtr defaults() {
    return Table::make({{"minHorizontalDeltaForSwipe", 30},
                        {"verticalLimitForHorizontalSwipe", 20},
                        {"minVerticaDeltaForSwipe", 30},
                        {"horizontalLimitForVerticalSwipe", 20},
                        {"deltaLimitForTap", 10}});
}

// A cancelled touch counts as ended, so it cannot hold a recording open for good.
bool finished(const Value& phase) { return phase == Value("ended") || phase == Value("cancelled"); }

}  // namespace

std::shared_ptr<QKGestureRecognizer> QKGestureRecognizer::new_(const Value& options) {
    if (!options.isTable()) throw badArgumentType(1, "new", "table", options);
    const TablePtr o = QKTable::insertDefaultKeys(options.asTable(), defaults());
    OptionReader read("QKGestureRecognizer.new", Value(o));
    auto r = std::make_shared<QKGestureRecognizer>();
    r->thresholds_.minHorizontalDeltaForSwipe = read.number("minHorizontalDeltaForSwipe", 30);
    r->thresholds_.verticalLimitForHorizontalSwipe = read.number("verticalLimitForHorizontalSwipe", 20);
    r->thresholds_.minVerticaDeltaForSwipe = read.number("minVerticaDeltaForSwipe", 30);
    r->thresholds_.horizontalLimitForVerticalSwipe = read.number("horizontalLimitForVerticalSwipe", 20);
    r->thresholds_.deltaLimitForTap = read.number("deltaLimitForTap", 10);
    r->group_ = o->get("group").as<DisplayObject>();
    r->parentGroup_ = o->get("parentGroup").as<DisplayObject>();
    if (!r->group_ || !r->parentGroup_) {
        throw Error("QKGestureRecognizer.new: `group` and `parentGroup` must be display objects");
    }
    // The callback is not checked here. analiseGestures tests it before the call, so a recognizer
    // without one still runs and reports nothing.
    r->callback_ = o->get("callback");
    return r;
}

// The strict sign tests keep a zero displacement from being a swipe even when a minimum is 0. With
// the default thresholds (40, 15) is a right swipe, (40, 35) a bottom right one, and (40, 25) is
// nil, being too steep for the first and too flat for the second. Order matters once a limit
// reaches the other axis's minimum: with a vertical limit of 40, (50, 35) is right but (-50, 35)
// is bottom left, because the left-hand diagonals are tested before left.
Value QKGestureRecognizer::classify(double dx, double dy, const Thresholds& t) {
    const double minH = t.minHorizontalDeltaForSwipe, minV = t.minVerticaDeltaForSwipe;
    if (dx > 0 && dx >= minH && std::abs(dy) <= t.verticalLimitForHorizontalSwipe) return kGestureSwipeRight;
    if (dx > 0 && dx >= minH && dy > 0 && dy >= minV) return kGestureSwipeBottomRight;
    if (dx > 0 && dx >= minH && dy < 0 && -dy >= minV) return kGestureSwipeUpperRight;
    if (dx < 0 && -dx >= minH && dy > 0 && dy >= minV) return kGestureSwipeBottomLeft;
    if (dx < 0 && -dx >= minH && dy < 0 && -dy >= minV) return kGestureSwipeUpperLeft;
    if (dx < 0 && -dx >= minH && std::abs(dy) <= t.verticalLimitForHorizontalSwipe) return kGestureSwipeLeft;
    if (dy > 0 && dy >= minV && std::abs(dx) <= t.horizontalLimitForVerticalSwipe) return kGestureSwipeDown;
    if (dy < 0 && -dy >= minV && std::abs(dx) <= t.horizontalLimitForVerticalSwipe) return kGestureSwipeUp;
    return Value();
}

void QKGestureRecognizer::start() {
    if (Stage* stage = Stage::current()) stage->setMultitouchEnabled(true);
    // The listener holds a weak pointer, since a strong one would keep the recognizer alive for as
    // long as the listener exists. shared_from_this needs an object already owned by a shared_ptr,
    // as new_ makes it.
    std::weak_ptr<QKGestureRecognizer> weak = std::static_pointer_cast<QKGestureRecognizer>(shared_from_this());
    listening_ = parentGroup_->listen("touch", Function::fromValue([weak](const Values& a) {
                                          auto self = weak.lock();
                                          if (self && arg(a, 0).isTable())
                                              self->touchEventListener(arg(a, 0).asTable());
                                          // Not handled: the touch goes on beneath.
                                          return Value(false);
                                      }));
    touches_ = Table::make();
}

void QKGestureRecognizer::stop(bool keepMultitouch) {
    listening_.reset();
    Stage* stage = Stage::current();
    // Ids leave the set when their touch ends, so those still in it belong to touches that are
    // down.
    for (double id : touchIDs_) {
        if (stage) stage->setFocus(nullptr, Value(id));
    }
    touchIDs_.clear();
    if (!keepMultitouch && stage) stage->setMultitouchEnabled(false);
}

bool QKGestureRecognizer::touchEventListener(const TablePtr& event) {
    const Value phase = event->get("phase");
    const Value id = event->get("id");
    const double x = event->get("x").numberOr(0), y = event->get("y").numberOr(0);
    Stage* stage = Stage::current();
    if (phase == Value("began")) {
        const Point local = group_->contentToLocal({x, y});
        // The test is on absolute values, so the area reaches to both sides of the group's local
        // origin: a width of 100 accepts x from above -100 to below 100.
        if (std::abs(local.x) < group_->width() && std::abs(local.y) < group_->height()) {
            startRecognizing_ = true;
            touches_->set(id, event);
        }
        // The id is noted even for a touch outside the area, because focus is set for that touch
        // too and has to be released later.
        touchIDs_.insert(id.numberOr(0));
        if (stage) stage->setFocus(event->get("target").as<DisplayObject>());
    } else if (phase == Value("moved") && startRecognizing_) {
        // Moves are recorded wherever the touch began, so a finger that came down outside the area
        // also has to agree once another has started recognition.
        touches_->set(id, event);
        const Value gesture =
            classify(x - event->get("xStart").numberOr(x), y - event->get("yStart").numberOr(y), thresholds_);
        event->set("gesture", gesture);
        analiseGestures();
    } else if (finished(phase) && startRecognizing_) {
        const Value recorded = touches_->get(id);
        // The recorded event is the latest one, not the first, so its xStart and yStart are
        // preferred over its x and y. With a limit of 10, a touch from (100, 100) lifted at (107,
        // 95) is a tap, while one lifted at (107, 111) is not.
        const TablePtr start = recorded.isTable() ? recorded.asTable() : event;
        const double sx = start->get("xStart").numberOr(start->get("x").numberOr(x));
        const double sy = start->get("yStart").numberOr(start->get("y").numberOr(y));
        if (std::abs(x - sx) <= thresholds_.deltaLimitForTap && std::abs(y - sy) <= thresholds_.deltaLimitForTap) {
            event->set("gesture", kGestureTap);
        }
        // Storing the final event replaces the last move, which is how resetRecognitionIfNeeded
        // comes to see this touch as ended.
        touches_->set(id, event);
        analiseGestures();
    }
    // This stands outside the recognition branches so that focus and id are also given up by
    // touches that took no part.
    if (finished(phase)) {
        if (stage) stage->setFocus(nullptr);
        touchIDs_.erase(id.numberOr(0));
    }
    return true;
}

void QKGestureRecognizer::analiseGestures() {
    Value agreed;
    bool agree = touches_->size() > 0;
    touches_->forEach([&](const Value&, const Value& e) {
        const Value g = e["gesture"];
        // A touch without a gesture blocks agreement just as a different gesture does: one finger
        // swiping right waits while the other has not yet moved far enough.
        if (g.isNil() || (!agreed.isNil() && g != agreed)) {
            agree = false;
            return false;
        }
        agreed = g;
        return true;
    });
    if (!agree) {
        resetRecognitionIfNeeded();
        return;
    }
    // The state is cleared before the callback runs, so the callback meets a recognizer ready for
    // new touches and keeps the finished map to itself. Further moves of the same fingers are
    // ignored until a touch begins inside the area again, so one swipe is reported once.
    startRecognizing_ = false;
    const TablePtr reported = touches_;
    const double count = static_cast<double>(reported->size());
    touches_ = Table::make();
    if (callback_.isFunction()) callback_.asFunction()({agreed, count, Value(reported)});
}

// While one recorded touch is still down the recording is kept, as later moves may bring
// agreement. An empty map counts as all ended and resets too.
void QKGestureRecognizer::resetRecognitionIfNeeded() {
    bool allEnded = true;
    touches_->forEach([&](const Value&, const Value& e) {
        if (!finished(e["phase"])) {
            allEnded = false;
            return false;
        }
        return true;
    });
    if (!allEnded) return;
    startRecognizing_ = false;
    touches_ = Table::make();
}

void QKGestureRecognizer::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        const std::pair<const char*, const char*> globals[] = {{"kGestureEvent", kGestureEvent},
                                                               {"kGestureTap", kGestureTap},
                                                               {"kGestureSwipeLeft", kGestureSwipeLeft},
                                                               {"kGestureSwipeUpperLeft", kGestureSwipeUpperLeft},
                                                               {"kGestureSwipeUpperRight", kGestureSwipeUpperRight},
                                                               {"kGestureSwipeBottomLeft", kGestureSwipeBottomLeft},
                                                               {"kGestureSwipeBottomRight", kGestureSwipeBottomRight},
                                                               {"kGestureSwipeRight", kGestureSwipeRight},
                                                               {"kGestureSwipeDown", kGestureSwipeDown},
                                                               {"kGestureSwipeUp", kGestureSwipeUp}};
        for (const auto& [name, value] : globals) QKGlobals::set(name, value);
        return Value(
            Table::make({{"new", Function::fromValue([](const Values& a) { return Value(new_(arg(a, 0))); })}}));
    });
}

}  // namespace qk
