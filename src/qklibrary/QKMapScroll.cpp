/*
 * Lets a map group be dragged, flicked, pinched and moved to a point inside a fixed window, and
 * draws sliders that show which part of the map is in view. A builder wraps the map in a container
 * with an invisible hit area below it and hangs the state on the map as a property, so the map
 * owns the state and the state refers back to the map weakly. Touches on the hit area gather a
 * pending shift that a frame listener applies, start a glide or feed the pinch. Pans, glides,
 * focus moves and slider drags go through one clamped move that also shifts the sliders, while a
 * zoom rescales the map and rebuilds them. An optional overlay above the map counts fingers and
 * passes touches on to the hit area.
 */
#include "qklibrary/QKMapScroll.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "platform/system/Files.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/PerLoop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

namespace {

// Used by refreshFade: the bars fade in over 150 ms, stay until 500 ms have passed without a
// further move, then fade out over 500 ms.
constexpr double kFadeInMs = 150;
constexpr double kFadeOutMs = 500;
constexpr double kFadeWaitMs = 500;
// Counted in frames, not in time, so a focus move takes longer at a lower frame rate.
constexpr int kFocusSteps = 25;

// The one glide of the module in this run: at most one map glides at a time.
struct GlideState {
    // The loop argument is there for kernel::perLoop, which makes the state; nothing is read from
    // it.
    explicit GlideState(Loop&) {}
    // Weak, so a glide does not keep a removed map alive; the frame listener stops once this no
    // longer locks.
    std::weak_ptr<MapScroll> map;
    // Speed in content units per millisecond, as the frame listener multiplies it by the
    // milliseconds since the last frame.
    double vx = 0, vy = 0;
    // Empty until the first frame of a glide, which has no earlier frame to measure from.
    std::optional<double> lastTime;
    Subscription frames;

    // Harmless when nothing glides, so callers stop first and start afterwards without asking.
    void stop() {
        frames.reset();
        map.reset();
        lastTime.reset();
    }
};

std::shared_ptr<GlideState> glideState() { return kernel::perLoop<GlideState>(kernel::loop()); }

Stage& stage() { return Engine::current().stage(); }

// A missing or non-numeric field reads as 0, so an incomplete event gives a zero coordinate rather
// than an error.
double numberOf(const TablePtr& event, const char* key) { return event->get(key).numberOr(0); }

}  // namespace

// The four edges are required; there is no fallback to the screen's size.
MapBorders MapBorders::fromValue(const Value& borders) {
    const OptionReader read("QKMapScroll", borders);
    return {read.requiredNumber("xMin"), read.requiredNumber("xMax"), read.requiredNumber("yMin"),
            read.requiredNumber("yMax")};
}

// Nil leaves the struct's own defaults untouched, while a table, even an empty one, goes through
// the fallbacks below.
MapBarOptions MapBarOptions::fromValue(const Value& options) {
    MapBarOptions o;
    if (options.isNil()) return o;
    // A given table: its missing keys take the fallbacks, not the default table's values.
    const OptionReader read("QKMapScroll: barOptions", options);
    o.width = read.number("width", 10);
    o.xOffset = read.number("xOffset", 0);
    o.yOffset = read.number("yOffset", 0);
    o.fade = read.get("fade").truthy();
    // Grey unless customSliderRGB is given. The parts stay in the range 0 to 255 here and are
    // divided by 255 when the sliders are drawn.
    o.rgb[0] = o.rgb[1] = o.rgb[2] = 75;
    // Reads one optional image. Anything but a table counts as not given, yet a given table must
    // have a width and a height, since the bars are placed by them.
    const auto image = [&read](const char* key) -> std::optional<MapBarImage> {
        const Value v = read.get(key);
        if (!v.isTable()) return std::nullopt;
        const OptionReader at(std::string("QKMapScroll: barOptions.") + key, v);
        MapBarImage i;
        i.file = at.optionalString("file").value_or("");
        i.width = at.requiredNumber("width");
        i.height = at.requiredNumber("height");
        i.xOffset = at.number("xOffset", 0);
        i.yOffset = at.number("yOffset", 0);
        return i;
    };
    o.customArrow = image("customArrow");
    o.bottomBarBG = image("bottomBarBG");
    o.sideBarBG = image("sideBarBG");
    const Value rgb = read.get("customSliderRGB");
    if (rgb.isTable()) {
        // Lists in tables count from 1, hence i + 1 for the array's i.
        for (int i = 0; i < 3; ++i) o.rgb[i] = read.numberOf(rgb.asTable()->get(i + 1), "customSliderRGB");
    }
    return o;
}

// A plain number is short for the maximum: 2 gives max = 2 and no minimum. Anything that is
// neither a number nor a table throws, nil included, so callers must pass some limits.
MapZoomLimits MapZoomLimits::fromValue(const Value& limits) {
    MapZoomLimits z;
    if (limits.isNumber()) {
        z.max = limits.asNumber();
        return z;
    }
    if (!limits.isTable()) throw Error("QKMapScroll: zoomLimits must be a number or a table, got " + limits.toString());
    const OptionReader read("QKMapScroll: zoomLimits", limits);
    z.max = read.optionalNumber("max");
    z.min = read.optionalNumber("min");
    z.limitByLargerSide = read.get("limitByLargerSide").truthy();
    return z;
}

// Empty bounds stand for "there is no usable map": it has been destroyed, finalized or taken out
// of its parent. The other methods test for this before they divide by the size or move the map.
// The bounds are read afresh at each call, so they reflect a move or scale just made.
Bounds MapScroll::mapBounds() const {
    const auto map = map_.lock();
    if (!map || map->isFinalized() || !map->parent()) return Bounds{};
    return map->contentBounds();
}

// The glide state is shared by the maps of the run, so an active listener is not enough: the
// gliding map must also be this one.
bool MapScroll::isGliding() const {
    const auto glide = glideState();
    return glide->frames.isActive() && glide->map.lock().get() == this;
}

// Notes that visibility has been chosen explicitly, so that buildSliders gives the sliders it
// makes on a later zoom the same visibility instead of showing them again.
void MapScroll::hideBars() {
    barsShownOrHidden_ = true;
    if (!sideBar_->getProperty("shouldShow").truthy()) {
        sideBar_->setVisible(false);
        bottomBar_->setVisible(false);
    }
    sideSlider_->setVisible(false);
    bottomSlider_->setVisible(false);
    barsVisible_ = false;
}

void MapScroll::showBars() {
    barsShownOrHidden_ = true;
    // The plain bars are marked shouldShow = false by the builder: they give the sliders their
    // track and are not meant to be seen, so showing the bars leaves them hidden.
    if (sideBar_->getProperty("shouldShow").truthy()) {
        sideBar_->setVisible(true);
        bottomBar_->setVisible(true);
    }
    sideSlider_->setVisible(true);
    bottomSlider_->setVisible(true);
    barsVisible_ = true;
}

// The one way to pan the map: it cuts the shift so that no gap opens between map and window, then
// moves the sliders to match. It answers false when there is no map, which ends a glide; a shift
// cut down to 0 still answers true.
bool MapScroll::moveMapWithinBorders(double dx, double dy) {
    const Bounds b = mapBounds();
    if (b.empty()) return false;
    const MapBorders& w = window_;
    // Per axis, with a window of 0 to 320 and a map of -100 to 500: a shift of 150 would bring the
    // left edge to 50, so it becomes 100 and the edge stops at 0. A shift of -200 would bring the
    // right edge to 300, so it becomes -180 and the edge stops at 320.
    const auto clampAxis = [](double d, double bMin, double bMax, double wMin, double wMax) {
        if (d > 0 && bMin + d >= wMin) d = wMin - bMin;
        else if (d < 0 && bMax + d <= wMax) d = wMax - bMax;
        // Holds a map that is smaller than the window on this axis. With a map of 50 to 200 in the
        // window 0 to 320, a shift of 10 is first turned into -50 by the line above; as the right
        // edge is already inside the window, it ends as 0.
        if ((bMin > wMin && d > 0) || (bMax < wMax && d < 0)) d = 0;
        return d;
    };
    dx = clampAxis(dx, b.xMin, b.xMax, w.xMin, w.xMax);
    dy = clampAxis(dy, b.yMin, b.yMax, w.yMin, w.yMax);
    map_.lock()->translate(dx, dy);
    // The shifts really made are added up, after clamping, not the ones asked for.
    xOffset_ += dx;
    yOffset_ += dy;
    slidersFollow(dx, dy);
    return true;
}

// A slider goes the opposite way to the map and in the scale of its bar: if a map 600 wide moves
// by -60 over a bar 300 wide, the slider moves by 30. The shift must already be applied and
// clamped, or the sliders would drift away from the map.
void MapScroll::slidersFollow(double dx, double dy) {
    const Bounds b = mapBounds();
    if (dx != 0 && b.width() > 0) {
        bottomSlider_->translate(-dx / b.width() * bottomBar_->width(), 0);
        if (bottomArrow_) bottomArrow_->setPosition(bottomSlider_->x(), bottomSlider_->y());
    }
    if (dy != 0 && b.height() > 0) {
        sideSlider_->translate(0, -dy / b.height() * sideBar_->height());
        if (sideArrow_) sideArrow_->setPosition(sideSlider_->x(), sideSlider_->y());
    }
    // Reached by a move of zero as well, so pushing against a border keeps fading bars in view.
    if (bars_.fade) refreshFade();
}

// Brings the bars into view and restarts the countdown to their fade-out. It runs on each move, so
// it must cope with any stage of the previous round: a running fade-out is cancelled, a waiting
// timer is replaced, and a fade-in already begun is left alone.
void MapScroll::refreshFade() {
    Transitions* tweens = Transitions::current();
    if (!tweens) return;
    if (fadeTransition_) {
        tweens->cancel(fadeTransition_);
        fadeTransition_.reset();
    }
    if (!fadeTimer_.isNil()) {
        kernel::loop().cancel(fadeTimer_);
        fadeTimer_ = Value();
    }
    const auto target = TweenTarget::of(std::static_pointer_cast<DisplayObject>(barGroup_));
    // The fade-in's handle is kept until the fade-out starts. Without this test a steady drag
    // would start a new fade-in on each frame.
    if (!unfadeTransition_) {
        TweenParams in;
        in.time = kFadeInMs;
        in.properties = {{"alpha", 1}};
        unfadeTransition_ = tweens->to(target, in);
    }
    // The timer may fire after the map has gone, so it holds the state weakly and does nothing
    // then.
    const std::weak_ptr<MapScroll> weak = std::static_pointer_cast<MapScroll>(shared_from_this());
    fadeTimer_ = kernel::loop().performWithDelay(
        kFadeWaitMs, Function::fromVoid([weak](const Values&) {
            auto self = weak.lock();
            Transitions* t = Transitions::current();
            if (!self || !t) return;
            // The timer has fired; forgetting it keeps the next refresh from cancelling a spent
            // one.
            self->fadeTimer_ = Value();
            TweenParams out;
            out.time = kFadeOutMs;
            out.properties = {{"alpha", 0}};
            self->fadeTransition_ =
                t->to(TweenTarget::of(std::static_pointer_cast<DisplayObject>(self->barGroup_)), out);
            // Dropping the fade-in here lets the next move start a new one; cancelling it first
            // keeps two tweens from working on the same alpha.
            if (self->unfadeTransition_) {
                t->cancel(self->unfadeTransition_);
                self->unfadeTransition_.reset();
            }
        }));
}

// Makes both sliders anew, since their length depends on the zoom. It needs the bars, the bar
// group and the proportions, and a map that already has a parent. The new objects have no touch
// listeners, so whoever rebuilds them while bar control is on must call enableBarControl
// afterwards.
void MapScroll::buildSliders() {
    const Bounds b = mapBounds();
    const Point wc = window_.centre();
    // How far the window's centre lies from the map's centre, as a share of the map's size. For a
    // window of 0 to 320 and a map of -320 to 320 this is 160 / 640 = 0.25. On a bar 320 wide the
    // slider is then 160 long with its centre 80 right of the bar's centre, covering the right
    // half, as the window shows the map's right half. Empty bounds give 0 and avoid a division by
    // zero.
    const double rx = b.empty() ? 0 : (wc.x - (b.xMin + b.xMax) / 2) / b.width();
    const double ry = b.empty() ? 0 : (wc.y - (b.yMin + b.yMax) / 2) / b.height();
    const double t = bars_.width;
    const Color colour{bars_.rgb[0] / 255, bars_.rgb[1] / 255, bars_.rgb[2] / 255, 1};
    // Visible until hideBars or showBars has been called; from then on the last choice holds.
    const bool visible = barsShownOrHidden_ ? barsVisible_ : true;
    if (bottomSlider_) bottomSlider_->removeSelf();
    if (sideSlider_) sideSlider_->removeSelf();
    bottomSlider_ = std::make_shared<RoundedRect>(std::max(0.0, xProportion_ * bottomBar_->width()), t, t / 2);
    bottomSlider_->setFillColor(colour);
    bottomSlider_->setPosition(bottomBar_->x() + rx * bottomBar_->width(), bottomBar_->y());
    sideSlider_ = std::make_shared<RoundedRect>(t, std::max(0.0, yProportion_ * sideBar_->height()), t / 2);
    sideSlider_->setFillColor(colour);
    sideSlider_->setPosition(sideBar_->x(), sideBar_->y() + ry * sideBar_->height());
    bottomSlider_->setVisible(visible);
    sideSlider_->setVisible(visible);
    barGroup_->insert(bottomSlider_);
    barGroup_->insert(sideSlider_);
    // The new sliders were inserted last and would cover the arrows, so the arrows are placed on
    // them again and brought to the front.
    if (bottomArrow_) {
        bottomArrow_->setPosition(bottomSlider_->x(), bottomSlider_->y());
        bottomArrow_->toFront();
    }
    if (sideArrow_) {
        sideArrow_->setPosition(sideSlider_->x(), sideSlider_->y());
        sideArrow_->toFront();
    }
}

// A factor on the map's present scale, not a scale itself. For a window of 320 x 480 and a map of
// 640 x 640 the ratios are 0.5 and 0.75. The larger, 0.75, is the smallest size that still covers
// the window; with limitByLargerSide it is 0.5, where the whole map just fits and a gap is
// allowed. Without a usable size it answers 1.
double MapScroll::getMaxZoomOut() const {
    const Bounds b = mapBounds();
    if (b.empty() || b.width() <= 0 || b.height() <= 0) return 1;
    const double rw = window_.width() / b.width();
    const double rh = window_.height() / b.height();
    return limits_.limitByLargerSide ? std::min(rw, rh) : std::max(rw, rh);
}

// Scales the map by a factor of its present scale while keeping the point at the window's centre
// in place, limits the scale, closes gaps at the borders and rebuilds the sliders. The steps
// depend on their order: the offsets are measured before the scale changes, and the proportions
// after the last shift.
void MapScroll::zoom(double factor) {
    const auto map = map_.lock();
    const Bounds before = mapBounds();
    if (!map || before.empty()) return;
    const Point wc = window_.centre();
    // The map's distance from the window's centre in units of half its size. With the centre 100
    // off and a width of 400 this is 0.5. At a factor of 1.05 the right edge moves out by 10, so
    // the shift below is 5, and the distance becomes 105 = 100 * 1.05.
    const double rx = (map->x() - wc.x) / (before.width() / 2);
    const double ry = (map->y() - wc.y) / (before.height() / 2);
    double sx = map->xScale() * factor;
    double sy = map->yScale() * factor;
    const double m = getMaxZoomOut();
    // Floor for zooming out: when the map just covers the window, m is 1 and a step of 0.95 leaves
    // the scale as it is.
    sx = std::max(map->xScale() * m, sx);
    sy = std::max(map->yScale() * m, sy);
    if (limits_.min) {
        sx = std::max(*limits_.min, sx);
        sy = std::max(*limits_.min, sy);
    }
    // The maximum comes last and wins over both floors.
    if (limits_.max) {
        sx = std::min(*limits_.max, sx);
        sy = std::min(*limits_.max, sy);
    }
    map->setXScale(sx);
    map->setYScale(sy);
    const Bounds scaled = mapBounds();
    map->translate(rx * (scaled.xMax - before.xMax), ry * (scaled.yMax - before.yMax));

    // Scaling may have pulled an edge inside the window. If the left edge is at 12 with the window
    // starting at 0, the map goes back by 12. The left and top edges are tested first and win when
    // the map is smaller than the window.
    const Bounds b = mapBounds();
    double ax = 0, ay = 0;
    if (b.xMin > window_.xMin) ax = window_.xMin - b.xMin;
    else if (b.xMax < window_.xMax) ax = window_.xMax - b.xMax;
    if (b.yMin > window_.yMin) ay = window_.yMin - b.yMin;
    else if (b.yMax < window_.yMax) ay = window_.yMax - b.yMax;
    if (ax != 0 || ay != 0) {
        map->translate(ax, ay);
        xOffset_ += ax;
        yOffset_ += ay;
        slidersFollow(ax, ay);
    }
    const Bounds now = mapBounds();
    // Share of the map that the window shows: it sets the sliders' length and turns a slider's
    // drag into a map shift.
    xProportion_ = window_.width() / now.width();
    yProportion_ = window_.height() / now.height();
    buildSliders();
    // The listeners were on the sliders just replaced, so they have to be set on the new ones.
    if (barControl_) enableBarControl();
    if (bars_.fade) refreshFade();
}

// Compares the distance of the first two listed touches with a reference and zooms one fixed step
// when it has changed enough. Taking a new reference after each step turns a long pinch into a
// series of small zooms.
void MapScroll::pinchStep() {
    if (touches_.size() < 2) return;
    const TablePtr& a = touches_[0].second;
    const TablePtr& b = touches_[1].second;
    const double dx = numberOf(a, "x") - numberOf(b, "x");
    const double dy = numberOf(a, "y") - numberOf(b, "y");
    // Squared distances: the 1.1 threshold is about 4.9 % of the fingers' distance.
    const double d = dx * dx + dy * dy;
    // The first measurement has nothing to compare with and only sets the reference. For fingers
    // 100 apart that is 10000: zooming in needs more than 11000, about 104.9 apart, and zooming
    // out less than about 9091, about 95.3 apart. Distances between the two do nothing, so
    // trembling fingers do not zoom.
    if (!pinchReference_) {
        pinchReference_ = d;
        return;
    }
    if (*pinchReference_ * 1.1 < d) {
        zoom(1.05);
        pinchReference_ = d;
    } else if (d * 1.1 < *pinchReference_) {
        zoom(2 - 1.05);
        pinchReference_ = d;
    }
}

// Forgets the counted fingers, as on suspend. If the end of a touch never arrived, the count would
// stay too high and the next single finger would be handled as a second one.
void MapScroll::resetMapScrollTouches() {
    if (overlay_) {
        overlayTouches_ = 0;
        firstTouch_.reset();
    }
    numTouches_ = 0;
    touches_.clear();
}

// Takes the listener off the hit area by dropping its subscription; the flag lets a focus move
// restore the control afterwards.
void MapScroll::disableMapControl() {
    mapControl_ = false;
    hitTouches_.reset();
}

void MapScroll::enableMapControl() {
    mapControl_ = true;
    // The state owns the hit area and the hit area holds this listener; a strong pointer here
    // would close a circle that is never freed.
    const std::weak_ptr<MapScroll> weak = std::static_pointer_cast<MapScroll>(shared_from_this());
    hitTouches_ = hitArea_->listen("touch", Function([weak](const Values& a) -> Values {
                                       auto self = weak.lock();
                                       if (!self || !arg(a, 0).isTable()) return {false};
                                       return {self->hitAreaTouch(arg(a, 0).asTable())};
                                   }));
}

void MapScroll::disableBarControl() {
    barControl_ = false;
    sideTouches_.reset();
    bottomTouches_.reset();
}

// Listens on the slider objects that exist now, so it must run again after buildSliders. Assigning
// the subscriptions replaces those of the old sliders.
void MapScroll::enableBarControl() {
    barControl_ = true;
    const std::weak_ptr<MapScroll> weak = std::static_pointer_cast<MapScroll>(shared_from_this());
    sideTouches_ = sideSlider_->listen("touch", Function([weak](const Values& a) -> Values {
                                           auto self = weak.lock();
                                           if (!self || !arg(a, 0).isTable()) return {false};
                                           return {self->sideSliderControl(arg(a, 0).asTable())};
                                       }));
    bottomTouches_ = bottomSlider_->listen("touch", Function([weak](const Values& a) -> Values {
                                               auto self = weak.lock();
                                               if (!self || !arg(a, 0).isTable()) return {false};
                                               return {self->bottomSliderControl(arg(a, 0).asTable())};
                                           }));
}

// Drags the map by its vertical slider. The touch focus goes to the slider, so the drag goes on
// when the finger leaves its narrow shape. A phase other than began and moved ends the drag.
bool MapScroll::sideSliderControl(const TablePtr& event) {
    const std::string phase = event->get("phase").stringOr("");
    const double y = numberOf(event, "y");
    if (phase == "began") {
        sliderLast_ = y;
        if (event->get("id").isNumber()) stage().setFocus(sideSlider_, event->get("id"));
    } else if (phase == "moved") {
        // A move without a began starts from the present point, so the first shift is 0 instead of
        // a jump.
        if (!sliderLast_) sliderLast_ = y;
        // The reverse of slidersFollow: with half of the map in view (0.5), pulling the slider
        // down by 10 moves the map by -20. The slider itself is moved through
        // moveMapWithinBorders, so it stops when the map does.
        moveMapWithinBorders(0, -(y - *sliderLast_) / yProportion_);
        sliderLast_ = y;
    } else {
        sliderLast_.reset();
        if (event->get("id").isNumber()) stage().setFocus(nullptr, event->get("id"));
    }
    return true;
}

// The horizontal counterpart of sideSliderControl, with the same focus handling; both share
// sliderLast_.
bool MapScroll::bottomSliderControl(const TablePtr& event) {
    const std::string phase = event->get("phase").stringOr("");
    const double x = numberOf(event, "x");
    if (phase == "began") {
        sliderLast_ = x;
        if (event->get("id").isNumber()) stage().setFocus(bottomSlider_, event->get("id"));
    } else if (phase == "moved") {
        if (!sliderLast_) sliderLast_ = x;
        // Here a slider drag of 10 to the right at a proportion of 0.25 moves the map by -40.
        moveMapWithinBorders(-(x - *sliderLast_) / xProportion_, 0);
        sliderLast_ = x;
    } else {
        sliderLast_.reset();
        if (event->get("id").isNumber()) stage().setFocus(nullptr, event->get("id"));
    }
    return true;
}

// Starts tracking a finger, both on began and for one first seen while moving. A finger put down
// also stops a glide, so a touch catches the moving map.
void MapScroll::registerTouch(const TablePtr& event) {
    last_ = Point{numberOf(event, "x"), numberOf(event, "y")};
    if (event->get("id").isNumber()) stage().setFocus(hitArea_, event->get("id"));
    // Time and place of the start, from which the speed of a flick is worked out when the finger
    // lifts.
    start_ = Start{numberOf(event, "time"), numberOf(event, "x"), numberOf(event, "y")};
    glideState()->stop();
    ++numTouches_;
    const Value id = event->get("id");
    // One entry per touch id: a second start with the same id replaces the stored event, so
    // pinchStep does not measure a finger against itself.
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const auto& e) { return e.first == id; });
    if (it == touches_.end()) touches_.emplace_back(id, event);
    else it->second = event;
}

// Sorts a touch by its phase and the number of fingers down. The order of the branches matters:
// the ones for moves come before the one that counts a finger out, and the endings with several
// fingers come before those with one. It answers true throughout, so the touch counts as handled.
bool MapScroll::hitAreaTouch(const TablePtr& event) {
    const std::string phase = event->get("phase").stringOr("");
    const Value id = event->get("id");
    auto entry = std::find_if(touches_.begin(), touches_.end(), [&](const auto& e) { return e.first == id; });
    const bool registered = entry != touches_.end();
    const auto forget = [&] {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const auto& e) { return e.first == id; });
        if (it != touches_.end()) touches_.erase(it);
    };
    if (phase == "began") {
        registerTouch(event);
    } else if (phase == "moved" && numTouches_ < 2 && registered) {
        glideState()->stop();
        const Point p{numberOf(event, "x"), numberOf(event, "y")};
        if (!last_) last_ = p;
        if (!start_) start_ = Start{numberOf(event, "time"), p.x, p.y};
        // Only gathered here; panFrame applies the sum on the next frame, so several moves within
        // one frame cost one shift of the map.
        pendingX_ += p.x - last_->x;
        pendingY_ += p.y - last_->y;
        last_ = p;
    } else if (phase == "moved" && numTouches_ < 2) {
        // A finger that slid onto the hit area, or whose began went elsewhere, is taken on at its
        // first move.
        registerTouch(event);
    } else if (phase == "moved" && numTouches_ >= 2 && zoomEnabled_) {
        // Only the stored event of the finger that moved is renewed; the other keeps its last
        // position, and the pinch is measured between the two.
        if (registered) entry->second = event;
        pinchStep();
    } else if (numTouches_ >= 2) {
        --numTouches_;
        forget();
        // The finger that stays down starts from its own next position; measuring from the lifted
        // finger's point would make the map jump.
        last_.reset();
        if (phase == "ended" && overlay_) send(overlay_, event);
    } else if (phase == "ended" && numTouches_ == 1) {
        const double time = numberOf(event, "time");
        // A flick is a touch shorter than 250 ms. The test for equal times also keeps the duration
        // from being 0, as it divides below. Moving 50 units in 100 ms gives a speed of 0.5.
        if (start_ && time != start_->time && time - start_->time < 250) {
            const double duration = time - start_->time;
            glide((numberOf(event, "x") - start_->x) / duration, (numberOf(event, "y") - start_->y) / duration);
        }
        --numTouches_;
        forget();
        last_.reset();
        start_.reset();
        if (id.isNumber()) stage().setFocus(nullptr, id);
        // The overlay gets the end as well, so that overlayTouch can lower its own count of
        // fingers.
        if (overlay_) send(overlay_, event);
    } else if (phase == "cancelled" && numTouches_ > 0) {
        // Reached with exactly one counted finger, as two or more are caught further up. A
        // cancelled touch starts no glide and is not passed to the overlay.
        --numTouches_;
        forget();
        last_.reset();
        start_.reset();
        if (numTouches_ == 0 && id.isNumber()) stage().setFocus(nullptr, id);
    }
    return true;
}

// Passes the event on as a copy whose target is the receiver; the original keeps its own target
// for the listeners still to come.
void MapScroll::send(const std::shared_ptr<DisplayObject>& to, const TablePtr& event) {
    auto copy = event->shallowcopy();
    copy->set("target", Value(to));
    to->dispatchEvent(copy);
}

// Lets the map run on after a flick, slowing down frame by frame. Stopping first also ends the
// glide of any other map, since the state is shared.
void MapScroll::glide(double vx, double vy) {
    auto glide = glideState();
    glide->stop();
    glide->map = std::static_pointer_cast<MapScroll>(shared_from_this());
    glide->vx = vx;
    glide->vy = vy;
    // The glide's frame listener holds the module's state only; the map is held weakly.
    glide->frames = kernel::loop().listenFrames([]() {
        auto g = glideState();
        auto map = g->map.lock();
        if (!map) {
            g->stop();
            return;
        }
        const double now = kernel::loop().frameStart();
        // The first frame only notes the time; the map starts to move with the second.
        if (!g->lastTime) {
            g->lastTime = now;
            return;
        }
        const double dt = now - *g->lastTime;
        // Speed times elapsed time, so a late frame covers the distance it missed. At a border the
        // map stands still, but the glide goes on until it has slowed down.
        if (!map->moveMapWithinBorders(g->vx * dt, g->vy * dt)) {
            g->stop();
            return;
        }
        // The slowing is per frame: a speed of 0.5 falls to 0.45, 0.405 and so on, and after seven
        // moves to about 0.239, below the 0.25 at which the glide stops. Both axes have to be
        // below it.
        g->vx *= 0.9;
        g->vy *= 0.9;
        g->lastTime = now;
        if (std::abs(g->vx) < 0.25 && std::abs(g->vy) < 0.25) g->stop();
    });
}

// Runs once per frame for as long as the container exists. Once it has gone, dropping the
// subscription also releases the listener's own hold on the group around the map.
void MapScroll::panFrame() {
    const auto container = container_.lock();
    if (!container || container->isFinalized()) {
        panFrames_.reset();
        return;
    }
    // Skips idle frames: even a shift of zero would go through slidersFollow and keep fading bars
    // from ever fading out.
    if (std::abs(pendingX_) + std::abs(pendingY_) > 0.000001) {
        moveMapWithinBorders(pendingX_, pendingY_);
        pendingX_ = pendingY_ = 0;
    }
}

// Brings a point, given in the map's own coordinates, towards the window's centre in equal steps,
// one per frame. With the point at 410 on the screen and the centre at 160, a step is -250 / 25 =
// -10. The steps are clamped, so a point near the map's edge ends off centre. Touch controls are
// off during the move.
void MapScroll::focusOnPoint(double x, double y, const Value& onComplete) {
    const auto map = map_.lock();
    if (!map || mapBounds().empty()) return;
    const Point at = map->localToContent({x, y});
    const Point wc = window_.centre();
    const double stepX = (wc.x - at.x) / kFocusSteps;
    const double stepY = (wc.y - at.y) / kFocusSteps;
    // A move still running is ended first, telling its callback cancelled = true. This must come
    // before the flags are saved: it restores the controls, whereas saving first would record them
    // as off and they would stay off.
    if (focusFrames_.isActive()) stopFocusMove(true);
    focusHadMapControl_ = mapControl_;
    focusHadBarControl_ = barControl_;
    disableMapControl();
    disableBarControl();
    focusComplete_ = onComplete;
    const std::weak_ptr<MapScroll> weak = std::static_pointer_cast<MapScroll>(shared_from_this());
    // Shared, because the counter must outlive this call and keep its value between the listener's
    // runs.
    auto steps = std::make_shared<int>(0);
    focusFrames_ = kernel::loop().listenFrames([weak, steps, stepX, stepY, x, y]() {
        auto self = weak.lock();
        if (!self) return;
        const auto m = self->map_.lock();
        if (!m || self->mapBounds().empty()) {
            // The map has gone: the move ends silently and the controls stay off.
            self->focusFrames_.reset();
            return;
        }
        self->moveMapWithinBorders(stepX, stepY);
        ++*steps;
        if (*steps >= kFocusSteps || (m->x() == -x && m->y() == -y)) self->stopFocusMove(Value());
    });
}

// The item's x and y are taken as map coordinates, which they are for a direct child of the map.
void MapScroll::focusOnItem(const DisplayObjectPtr& item, const Value& onComplete) {
    if (!item) return;
    focusOnPoint(item->x(), item->y(), onComplete);
}

// Ends the move, gives back the controls that were on before it and reports to the callback. The
// argument becomes the event's cancelled field: true when a new move took over, nil at the normal
// end.
void MapScroll::stopFocusMove(const Value& cancelled) {
    focusFrames_.reset();
    if (focusHadBarControl_) enableBarControl();
    if (focusHadMapControl_) enableMapControl();
    // The callback is taken out before it is called, so that one which starts another focus move
    // does not have its new callback wiped afterwards.
    const Value done = focusComplete_;
    focusComplete_ = Value();
    if (done.isFunction()) done.asFunction().call(Value(Table::make({{"cancelled", cancelled}})));
}

// Decides which touches on the overlay also reach the map. A single finger is passed to the hit
// area when it moves, but the answer is false, so that what lies below can still react to a tap.
// From the second finger on, the events go to the hit area and are answered as handled, except for
// an end.
bool MapScroll::overlayTouch(const TablePtr& event) {
    const std::string phase = event->get("phase").stringOr("");
    const Value id = event->get("id");
    if (overlayTouches_ >= 2 && phase != "ended") {
        send(hitArea_, event);
        return true;
    }
    if (overlayTouches_ == 1 && phase == "began") {
        overlayTouches_ = 2;
        // The hit area has not seen the first finger if it has not moved yet, so its began is
        // replayed before the second one; otherwise only one finger would be counted and no pinch
        // could start.
        if (numTouches_ == 0 && firstTouch_) send(hitArea_, firstTouch_);
        send(hitArea_, event);
        return true;
    }
    if (phase == "began") {
        overlayTouches_ = 1;
        firstTouch_ = event;
        return false;
    }
    if (phase == "ended") {
        overlayTouches_ = std::max(0, overlayTouches_ - 1);
        if (overlayTouches_ == 0) firstTouch_.reset();
        return false;
    }
    if (phase == "moved") {
        const double x = numberOf(event, "x");
        const double y = numberOf(event, "y");
        const Bounds& b = overlayBounds_;
        // A finger within 5 units of the overlay's edge is taken to be leaving it and is counted
        // out, as its end may happen outside. On an overlay of 0 to 320 that means x up to 5 or
        // from 315.
        if (x >= b.xMax - 5 || x <= b.xMin + 5 || y >= b.yMax - 5 || y <= b.yMin + 5) {
            overlayTouches_ = std::max(0, overlayTouches_ - 1);
            if (firstTouch_ && firstTouch_->get("id") == id) firstTouch_.reset();
            return false;
        }
        // A finger that slid in, or came back from the edge, is counted as if it had begun here.
        if (overlayTouches_ == 0) {
            overlayTouches_ = 1;
            firstTouch_ = event;
        }
        send(hitArea_, event);
        return false;
    }
    return false;
}

namespace {

// The operations as fields of the map, for the dynamic interface; called as map:op(...), so the map
// comes first. Each holds the state weakly: the map owns it.
void installOperations(const GroupPtr& map, const std::shared_ptr<MapScroll>& state) {
    const std::weak_ptr<MapScroll> weak = state;
    // Stores one operation on the map. The stored function copies the weak pointer and the body,
    // as the references captured by op itself end with this call. When the state has gone, the
    // operation returns nothing.
    const auto op = [&](const char* name, std::function<Values(MapScroll&, const Values&)> body) {
        map->setProperty(name, Function([weak, body](const Values& a) -> Values {
                             auto self = weak.lock();
                             return self ? body(*self, a) : Values{};
                         }));
    };
    op("hideBars", [](MapScroll& m, const Values&) {
        m.hideBars();
        return Values{};
    });
    op("showBars", [](MapScroll& m, const Values&) {
        m.showBars();
        return Values{};
    });
    op("zoom", [](MapScroll& m, const Values& a) {
        // The reader wraps no options here; it is used for its number check, which names the
        // factor in its message. Index 0 holds the map, so the factor is at 1.
        m.zoom(OptionReader("QKMapScroll: zoom", Value()).numberOf(arg(a, 1), "factor"));
        return Values{};
    });
    op("resetMapScrollTouches", [](MapScroll& m, const Values&) {
        m.resetMapScrollTouches();
        return Values{};
    });
    op("sideSliderControl", [](MapScroll& m, const Values& a) {
        // Without an event table nothing moves, but the touch still counts as handled.
        return arg(a, 1).isTable() ? Values{m.sideSliderControl(arg(a, 1).asTable())} : Values{true};
    });
    op("bottomSliderControl", [](MapScroll& m, const Values& a) {
        return arg(a, 1).isTable() ? Values{m.bottomSliderControl(arg(a, 1).asTable())} : Values{true};
    });
    op("disableMapControl", [](MapScroll& m, const Values&) {
        m.disableMapControl();
        return Values{};
    });
    op("enableMapControl", [](MapScroll& m, const Values&) {
        m.enableMapControl();
        return Values{};
    });
    op("disableBarControl", [](MapScroll& m, const Values&) {
        m.disableBarControl();
        return Values{};
    });
    op("enableBarControl", [](MapScroll& m, const Values&) {
        m.enableBarControl();
        return Values{};
    });
    op("canZoom", [](MapScroll& m, const Values& a) {
        m.canZoom(arg(a, 1).truthy());
        return Values{};
    });
    op("focusOnPoint", [](MapScroll& m, const Values& a) {
        const OptionReader read("QKMapScroll: focusOnPoint", Value());
        m.focusOnPoint(read.numberOf(arg(a, 1), "x"), read.numberOf(arg(a, 2), "y"), arg(a, 3));
        return Values{};
    });
    op("focusOnItem", [](MapScroll& m, const Values& a) {
        const Value item = arg(a, 1);
        // An object of another kind ends as null, like a value that is no object at all, and both
        // are reported as a bad argument.
        auto object = item.isObject() ? std::dynamic_pointer_cast<DisplayObject>(item.asObject()) : nullptr;
        if (!object) throw badArgumentType(1, "focusOnItem", "display object", item);
        m.focusOnItem(object, arg(a, 2));
        return Values{};
    });
    op("getMaxZoomOut", [](MapScroll& m, const Values&) { return Values{m.getMaxZoomOut()}; });
}

}  // namespace

// Puts the display tree and the state together in one pass. From back to front the container holds
// the hit area, the map, the bars and, when asked for, the overlay. Sizes and positions are read
// from the map before it changes its parent, and the sliders are built only once the map and the
// bars are in place.
struct MapScrollBuilder {
    static std::shared_ptr<MapScroll> build(const GroupPtr& map, const Value& bordersValue, const Value& barOptions,
                                            const Value& mask, const Value& zoomLimits, bool withOverlay) {
        if (!map) throw Error("QKMapScroll: addMapScrolling needs a map display group");
        std::shared_ptr<MapScroll> s(new MapScroll());
        s->window_ = MapBorders::fromValue(bordersValue);
        s->bars_ = MapBarOptions::fromValue(barOptions);
        s->limits_ = MapZoomLimits::fromValue(zoomLimits);
        s->map_ = map;
        const MapBorders& w = s->window_;
        const Bounds b = map->contentBounds();
        // A map without size gets 1, so its sliders fill their bars and slider drags do not divide
        // by zero.
        s->xProportion_ = b.width() > 0 ? w.width() / b.width() : 1;
        s->yProportion_ = b.height() > 0 ? w.height() / b.height() : 1;

        // Read before the map goes into the container, which then becomes its parent; the finished
        // tree is put into this group at the end.
        Group* parent = map->parent();
        auto container = std::make_shared<Group>();
        s->container_ = container;
        s->hitArea_ = std::make_shared<Rect>(w.width(), w.height());
        s->hitArea_->setPosition(w.centre().x, w.centre().y);
        // Not drawn, yet still hit by touches. Being inserted before the map it lies behind it, so
        // objects on the map can take a touch first.
        s->hitArea_->setVisible(false);
        s->hitArea_->setHitTestable(true);
        container->insert(s->hitArea_);
        // The map keeps its place on the screen inside the container, which sits at the origin.
        const Point mapAt = parent ? parent->localToContent({map->x(), map->y()}) : Point{map->x(), map->y()};
        container->insert(map);
        map->setPosition(mapAt.x, mapAt.y);

        const double t = s->bars_.width;
        s->barGroup_ = std::make_shared<Group>();
        const MapBarOptions& o = s->bars_;
        const auto imageOf = [](const MapBarImage& i) -> DisplayObjectPtr {
            return display::newImageRect(nullptr, i.file, i.width, i.height);
        };
        DisplayObjectPtr bottomImage = o.bottomBarBG ? imageOf(*o.bottomBarBG) : nullptr;
        if (bottomImage) {
            bottomImage->setPosition(w.xMin + o.bottomBarBG->width / 2 + o.bottomBarBG->xOffset,
                                     w.yMax + o.bottomBarBG->height + o.bottomBarBG->yOffset);
            s->bottomBar_ = bottomImage;
        } else {
            // Without an image the bar is an invisible shape that serves as the slider's track.
            // Its centre is one bar width below the window: with a width of 10, no offset and a
            // window ending at 480 it is at 490, which leaves a gap of 5.
            s->bottomBar_ = std::make_shared<RoundedRect>(w.width(), t, t / 2);
            s->bottomBar_->setPosition(w.xMin + w.width() / 2, w.yMax + t / 2 + o.yOffset + t / 2);
            s->bottomBar_->setVisible(false);
            s->bottomBar_->setProperty("shouldShow", false);
        }
        DisplayObjectPtr sideImage = o.sideBarBG ? imageOf(*o.sideBarBG) : nullptr;
        if (sideImage) {
            sideImage->setPosition(w.xMax + o.sideBarBG->width + o.sideBarBG->xOffset,
                                   w.yMin + o.sideBarBG->height / 2 + o.sideBarBG->yOffset);
            s->sideBar_ = sideImage;
        } else {
            s->sideBar_ = std::make_shared<RoundedRect>(t, w.height(), t / 2);
            s->sideBar_->setPosition(w.xMax + t / 2 + o.xOffset + t / 2, w.yMin + w.height() / 2);
            s->sideBar_->setVisible(false);
            s->sideBar_->setProperty("shouldShow", false);
        }
        s->barGroup_->insert(s->bottomBar_);
        s->barGroup_->insert(s->sideBar_);
        if (o.customArrow) {
            s->bottomArrow_ = imageOf(*o.customArrow);
            // Two separate objects, since one cannot sit on both sliders; the bottom one is turned
            // by 90 degrees to lie along its bar.
            s->sideArrow_ = imageOf(*o.customArrow);
            if (s->bottomArrow_) s->bottomArrow_->setRotation(90);
        }
        // Has to follow the insertion of the map, as mapBounds is empty for a map without a parent
        // and the sliders would be centred regardless of the map's position.
        s->buildSliders();
        // Inserted after the sliders, so the arrows are drawn on top of them.
        if (s->bottomArrow_) s->barGroup_->insert(s->bottomArrow_);
        if (s->sideArrow_) s->barGroup_->insert(s->sideArrow_);
        container->insert(s->barGroup_);
        // With a mask a holder holds the container; the bars go into the holder above it, unmasked.
        GroupPtr top = container;
        if (mask.isTable()) {
            const OptionReader read("QKMapScroll: mask", mask);
            const std::string file = read.optionalString("maskFile").value_or("");
            const auto path = Engine::current().files().path(file, BaseDirectory::Resource);
            std::string error;
            const BitmapPtr bitmap = path.ok ? Bitmap::load(path.value.string(), &error) : nullptr;
            // Covers both a path that cannot be resolved and a file that cannot be loaded; only
            // the latter may add a reason to the message.
            if (!bitmap) throw Error("QKMapScroll: cannot load the mask " + file + (error.empty() ? "" : ": " + error));
            container->setMask(bitmap, 1);
            container->setMaskX(read.number("centerX", 0));
            container->setMaskY(read.number("centerY", 0));
            auto holder = std::make_shared<Group>();
            holder->insert(container);
            // Inserting the bars here takes them out of the container, whose mask would otherwise
            // cut them off outside the window.
            holder->insert(s->barGroup_);
            top = holder;
        }

        if (withOverlay) {
            s->overlay_ = std::make_shared<Rect>(w.width(), w.height());
            s->overlay_->setPosition(w.width() / 2, w.height() / 2);
            s->overlay_->setVisible(false);
            s->overlay_->setHitTestable(true);
            container->insert(s->overlay_);
            // Taken once, for the edge test in overlayTouch.
            s->overlayBounds_ = s->overlay_->contentBounds();
            const std::weak_ptr<MapScroll> weak = s;
            s->overlayTouches_Sub_ = s->overlay_->listen("touch", Function([weak](const Values& a) -> Values {
                                                             auto self = weak.lock();
                                                             if (!self || !arg(a, 0).isTable()) return {false};
                                                             return {self->overlayTouch(arg(a, 0).asTable())};
                                                         }));
            // The suspend and global touch listeners hold the map's state weakly; the state owns
            // their subscriptions, so they are removed once it has gone.
            Runtime& runtime = Engine::current().runtime();
            s->suspendListener_ = runtime.listen("system", Function([weak](const Values& a) -> Values {
                                                     auto self = weak.lock();
                                                     if (self && arg(a, 0)["type"] == Value("applicationSuspend"))
                                                         self->resetMapScrollTouches();
                                                     return {};
                                                 }));
            s->globalTouchListener_ =
                runtime.listen("touch", Function([weak](const Values& a) -> Values {
                                   auto self = weak.lock();
                                   const Value event = arg(a, 0);
                                   // An end seen by the global dispatcher lowers the overlay's
                                   // count too; the floor of 0 holds when the count is already
                                   // down. The answer is false, so other listeners still get the
                                   // touch.
                                   if (self && self->overlay_ && event["phase"] == Value("ended")) {
                                       self->overlayTouches_ = std::max(0, self->overlayTouches_ - 1);
                                       if (self->firstTouch_ && self->firstTouch_->get("id") == event["id"])
                                           self->firstTouch_.reset();
                                   }
                                   return {false};
                               }));
        }
        if (parent) parent->insert(top);

        const auto keep = top;
        const std::weak_ptr<MapScroll> weak = s;
        // The pan listener holds the container (nothing else may) until it has been removed.
        s->panFrames_ = kernel::loop().listenFrames([weak, keep]() {
            if (auto self = weak.lock()) self->panFrame();
        });
        // The sliders get no touch listeners here; dragging them needs a call of enableBarControl.
        s->enableMapControl();
        s->zoomEnabled_ = true;
        // Zoom scales about the map's centre: its children are anchored to it.
        map->setAnchorChildren(true);
        map->setAnchorX(0.5);
        map->setAnchorY(0.5);
        // This property is what keeps the state alive after the builder returns, and it is where
        // QKMapScroll::of finds it. The state ends with the map, and its subscriptions end with
        // the state.
        map->setProperty("mapScroll", Value(std::static_pointer_cast<Object>(s)));
        installOperations(map, s);
        return s;
    }
};

namespace QKMapScroll {

// The result may be dropped, as the map holds the state itself. A null map, incomplete borders or
// zoom limits that are neither a number nor a table end in an error.
std::shared_ptr<MapScroll> addMapScrolling(const GroupPtr& map, const Value& borders, const Value& barOptions,
                                           const Value& mask, const Value& zoomLimits, bool overlay) {
    return MapScrollBuilder::build(map, borders, barOptions, mask, zoomLimits, overlay);
}

// Null for a null map and for one that has not been given scrolling.
std::shared_ptr<MapScroll> of(const DisplayObjectPtr& map) {
    if (!map) return nullptr;
    const Value v = map->getProperty("mapScroll");
    return v.isObject() ? std::dynamic_pointer_cast<MapScroll>(v.asObject()) : nullptr;
}

// A module already defined under this name stays in place. The dynamic call returns nothing: its
// caller goes on with the operations stored on the map.
void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(
            Table::make({{"addMapScrolling", Function::fromVoid([](const Values& a) {
                              const Value m = arg(a, 0);
                              auto map = m.isObject() ? std::dynamic_pointer_cast<Group>(m.asObject()) : nullptr;
                              if (!map) throw badArgumentType(1, "addMapScrolling", "display group", m);
                              addMapScrolling(map, arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4), arg(a, 5).truthy());
                          })}}));
    });
}

}  // namespace QKMapScroll
}  // namespace qk
