/*
 * Turns touches and frame ticks into an offset for a content group, held between a computed lower
 * limit and 0. onTouch drags the content and measures its speed; a release leaves behind a spring
 * animation, momentum or rest, and frame() carries the motion on from tick to tick. Moves go
 * through place(), which also adjusts the scroll bar, and contentPosition() reads the offset back
 * from the group, so no second copy of it has to be kept in step. create() does the wiring of
 * touch listener and frame hook that the constructor leaves out.
 */
#include "platform/widget/ScrollView.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

namespace {

constexpr double kSpringMs = 300;
// Below this speed (units per ms) momentum stops.
constexpr double kRestSpeed = 0.005;
// A release after the finger rested this long carries no momentum.
constexpr double kStillMs = 100;

// Nil gives the fallback whole, but a table does not mix with it: a component that is missing or
// not a number becomes 1. So {0.5} reads as 0.5, 1, 1, 1, whatever the fallback was.
Color colorField(const Value& v, Color fallback) {
    if (v.isNil()) return fallback;
    if (!v.isTable())
        throw Error("newScrollView: a colour expected a list of components, got " + std::string(v.typeName()));
    Values c = v.asTable()->listValues();
    auto at = [&](std::size_t i, double d) { return i < c.size() ? c[i].numberOr(d) : d; };
    return Color{at(0, 1), at(1, 1), at(2, 1), at(3, 1)};
}

// Starts fast and slows towards the end: p = 0 gives 0, p = 0.5 gives 0.75 and p = 1 gives 1.
double easeOutQuad(double p) { return -p * (p - 2); }

}  // namespace

ScrollViewOptions ScrollViewOptions::fromValue(const Value& options) {
    ScrollViewOptions o;
    const OptionReader read("newScrollView", options);
    o.width = read.number("width", o.width);
    o.height = read.number("height", o.height);
    // Width and height are read first because a centre is turned into a corner with them: x = 200
    // with width 320 gives left = 40. An explicit left or top wins over x or y.
    o.left = read.number("left", read.has("x") ? read.number("x", 0) - o.width / 2 : 0);
    o.top = read.number("top", read.has("y") ? read.number("y", 0) - o.height / 2 : 0);
    o.scrollWidth = read.number("scrollWidth", 0);
    o.scrollHeight = read.number("scrollHeight", 0);
    o.topPadding = read.number("topPadding", 0);
    o.bottomPadding = read.number("bottomPadding", 0);
    o.leftPadding = read.number("leftPadding", 0);
    o.rightPadding = read.number("rightPadding", 0);
    o.horizontalScrollDisabled = read.flag("horizontalScrollDisabled", false);
    o.verticalScrollDisabled = read.flag("verticalScrollDisabled", false);
    o.isBounceEnabled = read.flag("isBounceEnabled", true);
    o.friction = read.number("friction", o.friction);
    o.hideBackground = read.flag("hideBackground", false);
    o.backgroundColor =
        colorField(read.has("backgroundColor") ? read.get("backgroundColor") : read.get("bgColor"), o.backgroundColor);
    o.hideScrollBar = read.flag("hideScrollBar", false);
    o.isLocked = read.flag("isLocked", false);
    if (auto id = read.stringOr("id")) o.id = *id;
    if (Value l = read.get("listener"); l.isFunction()) o.listener = l.asFunction();
    return o;
}

// What one drag and the motion after it need between calls. Momentum and animation exclude each
// other: each place that starts one has cleared the other or found it off.
struct ScrollView::State {
    bool dragging = false;
    double touchId = 0;
    Point touchStart;
    // The content's offset when the touch began. Each move is worked out from this and touchStart,
    // not from the previous move, so rounding and edge damping do not build up.
    Point contentStart;
    Point lastPos;
    double lastTime = 0;
    Point velocity;  // units per ms
    bool momentum = false;
    // A timed move between two offsets, used for the spring back to an edge as well as for
    // scrollToPosition. The start is loop time and the time is a length in milliseconds, above 0
    // since frame() divides by it.
    struct Animation {
        Point from, to;
        double start = 0, time = 0;
        std::function<void()> done;
    };
    std::optional<Animation> animation;
    double lastFrame = 0;
};

ScrollView::ScrollView(Loop& loop, ScrollViewOptions options)
    : loop_(loop), options_(std::move(options)), state_(std::make_unique<State>()) {
    const double w = std::max(0.0, options_.width), h = std::max(0.0, options_.height);
    options_.width = w;
    options_.height = h;
    setPosition(options_.left, options_.top);

    // The background is the view's hit area, shown or not.
    background_ = std::make_shared<Rect>(w, h);
    background_->setPosition(w / 2, h / 2);
    background_->setFillColor(options_.backgroundColor);
    if (options_.hideBackground) background_->setVisible(false);
    background_->setHitTestable(true);
    insert(background_);

    content_ = std::make_shared<Group>();
    insert(content_);

    scrollBar_ = std::make_shared<Rect>(3, 10);
    scrollBar_->setFillColor(0, 0, 0, 0.4);
    scrollBar_->setVisible(false);
    insert(scrollBar_);

    // Clip drawing and touches to the view.
    const int mw = std::max(1, static_cast<int>(std::ceil(w))), mh = std::max(1, static_cast<int>(std::ceil(h)));
    // An all-white bitmap lets everything within its extent through, so its size alone does the
    // clipping. Sizes are rounded up so that a fractional edge stays visible (100.5 becomes 101),
    // and are at least 1 so that an empty view still has a bitmap.
    auto mask = std::make_shared<Bitmap>(mw, mh);
    for (int y = 0; y < mh; ++y) {
        for (int x = 0; x < mw; ++x) mask->setPixel(x, y, Color{1, 1, 1, 1});
    }
    setMask(mask, 1);
    setMaskX(mw / 2.0);
    setMaskY(mh / 2.0);

    // Has to come after the content and the bar exist, since place() moves both and measures the
    // content.
    place(0, 0);
    state_->lastFrame = loop_.now();
}

ScrollView::~ScrollView() {
    if (hook_) loop_.removeFrameHook(hook_);
}

// A view built with the constructor alone neither answers touches nor moves by itself. The
// callbacks hold the view weakly: a strong pointer in its own listener or in the loop's hook would
// keep it alive, and the destructor that removes the hook would not run.
std::shared_ptr<ScrollView> ScrollView::create(Loop& loop, ScrollViewOptions options, Group* parent) {
    auto view = std::make_shared<ScrollView>(loop, std::move(options));
    std::weak_ptr<ScrollView> weak = view;
    view->addEventListener("touch", Function([weak](const Values& args) -> Values {
                               auto v = weak.lock();
                               const Value& e = arg(args, 0);
                               if (!v || !e.isTable()) return {};
                               return v->onTouch(e.asTable()) ? values(true) : Values{};
                           }));
    view->hook_ = loop.addFrameHook(
        [weak] {
            if (auto v = weak.lock()) v->frame();
        },
        [weak] {
            auto v = weak.lock();
            return v && v->isMoving();
        });
    // With neither a parent nor a current stage the view is returned uninserted, and the caller's
    // pointer then has to keep it alive.
    Group* into = parent ? parent : Stage::current();
    if (into) into->insert(view);
    return view;
}

std::shared_ptr<ScrollView> ScrollView::newScrollView(const TablePtr& options) {
    ScrollViewOptions o;
    if (Engine::exists()) {
        // The defaults cover the visible screen.
        const Screen& s = Engine::current().screen();
        o.left = s.screenOriginX();
        o.top = s.screenOriginY();
        o.width = s.actualContentWidth();
        o.height = s.actualContentHeight();
    }
    if (options) {
        ScrollViewOptions given = ScrollViewOptions::fromValue(options);
        if (!options->has("width")) given.width = o.width;
        if (!options->has("height")) given.height = o.height;
        if (!options->has("left") && !options->has("x")) given.left = o.left;
        if (!options->has("top") && !options->has("y")) given.top = o.top;
        o = given;
    }
    return create(Engine::current().loop(), std::move(o));
}

void ScrollView::insertContent(const DisplayObjectPtr& object) { content_->insert(object); }

// Works like minY, on the horizontal axis.
double ScrollView::minX() const {
    double inner = options_.scrollWidth;
    if (inner <= 0) {
        Bounds b = content_->localBounds();
        inner = b.empty() ? 0 : std::max(0.0, b.xMax);
    }
    const double total = options_.leftPadding + inner + options_.rightPadding;
    return std::min(0.0, options_.width - total);
}

// The lower limit is the view's height less the padded content's height, capped at 0. A height of
// 480 with content reaching down to 1000 and paddings of 10 each gives 480 - 1020 = -540; content
// that fits gives 0. The cap also keeps the range valid for the std::clamp calls that use it as
// their lower bound. It is computed anew on each call, so inserted content counts at once.
double ScrollView::minY() const {
    double inner = options_.scrollHeight;
    if (inner <= 0) {
        Bounds b = content_->localBounds();
        // Measured from the content's origin, not from its topmost object: content spanning 50 to
        // 1000 counts as 1000, and what lies above the origin adds nothing.
        inner = b.empty() ? 0 : std::max(0.0, b.yMax);
    }
    const double total = options_.topPadding + inner + options_.bottomPadding;
    return std::min(0.0, options_.height - total);
}

// The inverse of place(): the paddings are taken off again, so content at rest at the top with a
// top padding of 10 reports 0, not 10.
Point ScrollView::contentPosition() const {
    return {content_->x() - options_.leftPadding, content_->y() - options_.topPadding};
}

// Does not clamp: callers pass offsets beyond the edges on purpose while the content is bouncing.
void ScrollView::place(double x, double y) {
    content_->setPosition(options_.leftPadding + x, options_.topPadding + y);
    // The bar shows where the view is along the content's height.
    const double range = -minY();
    if (range > 0 && !options_.hideScrollBar) {
        // The bar's share of the view equals the view's share of the content, with 20 as the
        // shortest bar. For height 400 and range 400 it is 400 * 400 / 800 = 200 long; at y =
        // -100, p is 0.25 and the bar's centre lies at 100 + 0.25 * 200 = 150. Clamping p keeps
        // the bar at its end while the content is past an edge.
        const double barH = std::max(20.0, options_.height * options_.height / (options_.height + range));
        const double p = std::clamp(-y / range, 0.0, 1.0);
        scrollBar_->setHeight(barH);
        scrollBar_->setPosition(options_.width - 3, barH / 2 + p * (options_.height - barH));
    }
}

// The extra fields are set last, so one with the same key as a standard field would replace it.
void ScrollView::notify(const std::string& phase, const TablePtr& fields) {
    if (!options_.listener) return;
    auto e = Table::make();
    e->set("name", "scrollView");
    e->set("phase", phase);
    e->set("target", Value(std::static_pointer_cast<Object>(self())));
    if (fields) {
        fields->forEach([&](const Value& k, const Value& v) {
            e->set(k, v);
            return true;
        });
    }
    Function l = options_.listener;
    l.call(e);
}

bool ScrollView::isMoving() const { return state_->momentum || state_->animation.has_value(); }

// Starting a scroll drops a running animation together with its onComplete, which is then not
// called; a touch that begins does the same.
void ScrollView::scrollToPosition(double x, double y, double timeMs, std::function<void()> onComplete) {
    const Point target{std::clamp(x, minX(), 0.0), std::clamp(y, minY(), 0.0)};
    state_->momentum = false;
    // Written as a negation so that NaN also takes the immediate path, along with zero and
    // negative times.
    if (!(timeMs > 0)) {
        state_->animation.reset();
        place(target.x, target.y);
        if (onComplete) runGuarded(onComplete);
        return;
    }
    // The target was clamped against the limits of this moment; content that grows or shrinks
    // during the animation does not change it.
    state_->animation = State::Animation{contentPosition(), target, loop_.now(), timeMs, std::move(onComplete)};
}

// The axis that is not named keeps its present offset, though scrollToPosition still clamps it.
// Content caught beyond a side edge is therefore brought back by "top" as well.
void ScrollView::scrollTo(const std::string& where, double timeMs, std::function<void()> onComplete) {
    const Point now = contentPosition();
    if (where == "top") scrollToPosition(now.x, 0, timeMs, std::move(onComplete));
    else if (where == "bottom") scrollToPosition(now.x, minY(), timeMs, std::move(onComplete));
    else if (where == "left") scrollToPosition(0, now.y, timeMs, std::move(onComplete));
    else if (where == "right") scrollToPosition(minX(), now.y, timeMs, std::move(onComplete));
    else throw Error("scrollTo: \"top\", \"bottom\", \"left\" or \"right\" expected, got \"" + where + "\"");
}

// Zero or less returns to measuring the inserted content. The content is not moved here: the new
// limit counts from the next drag, scroll or frame that asks for it.
void ScrollView::setScrollWidth(double width) { options_.scrollWidth = std::max(0.0, width); }
void ScrollView::setScrollHeight(double height) { options_.scrollHeight = std::max(0.0, height); }
// The lock is tested when a touch begins, so a drag already under way goes on, and scrollTo still
// works on a locked view.
void ScrollView::setIsLocked(bool locked) { options_.isLocked = locked; }

// Replays the event as a beginning at the finger's present point, so the content does not jump by
// the distance already travelled. The phase is changed on a copy, which leaves the caller's event
// as it was. A locked view ignores the handover.
void ScrollView::takeFocus(const TablePtr& event) {
    if (!event) return;
    auto copy = event->shallowcopy();
    copy->set("phase", "began");
    onTouch(copy);
}

bool ScrollView::onTouch(const TablePtr& event) {
    const std::string phase = event->get("phase").stringOr("");
    const Point at{event->get("x").numberOr(0), event->get("y").numberOr(0)};
    const double id = event->get("id").numberOr(0);
    State& s = *state_;
    auto fields = [&] { return Table::make({{"x", at.x}, {"y", at.y}}); };

    if (phase == "began") {
        if (options_.isLocked) return false;
        s.momentum = false;
        s.animation.reset();
        s.dragging = true;
        s.touchId = id;
        s.touchStart = at;
        s.contentStart = contentPosition();
        s.lastPos = s.contentStart;
        s.lastTime = loop_.now();
        s.velocity = {};
        if (Stage* st = stage()) st->setFocus(self(), Value(id));
        notify("began", fields());
        return true;
    }
    // Moves and releases count for the touch that began the drag; for others the answer is false,
    // which leaves them unhandled.
    if (!s.dragging || id != s.touchId) return false;

    if (phase == "moved") {
        // Past an edge the content follows at half the finger's distance, or stops there without
        // bounce. With low = -540, a start of -500 and a delta of -100 give -600, which becomes
        // -540 - 30 = -570. A disabled axis keeps its start, so its velocity stays 0 and it gains
        // no momentum either.
        auto follow = [&](double start, double delta, double low, bool disabled) {
            if (disabled) return start;
            double v = start + delta;
            if (v > 0) v = options_.isBounceEnabled ? v * 0.5 : 0;
            if (v < low) v = options_.isBounceEnabled ? low + (v - low) * 0.5 : low;
            return v;
        };
        const Point pos{follow(s.contentStart.x, at.x - s.touchStart.x, minX(), options_.horizontalScrollDisabled),
                        follow(s.contentStart.y, at.y - s.touchStart.y, minY(), options_.verticalScrollDisabled)};
        const double now = loop_.now();
        // At least 1 ms, so two moves at the same loop time do not divide by zero.
        const double dt = std::max(1.0, now - s.lastTime);
        s.velocity = {(pos.x - s.lastPos.x) / dt, (pos.y - s.lastPos.y) / dt};
        s.lastPos = pos;
        s.lastTime = now;
        place(pos.x, pos.y);
        scrollBar_->setVisible(!options_.hideScrollBar && minY() < 0);
        notify("moved", fields());
        return true;
    }
    // A cancelled touch is finished like a released one, and the listener hears "ended" for both.
    if (phase == "ended" || phase == "cancelled") {
        s.dragging = false;
        if (Stage* st = stage()) st->setFocus(nullptr, Value(id));
        // A resting finger sends no moves, so the speed of the last one would still be stored and
        // would fling the content.
        if (loop_.now() - s.lastTime > kStillMs) s.velocity = {};
        const Point pos = contentPosition();
        const Point inside{std::clamp(pos.x, minX(), 0.0), std::clamp(pos.y, minY(), 0.0)};
        // Returning to the edge goes before momentum. In both cases the bar stays as it is, and
        // frame() hides it when the motion ends.
        if (inside.x != pos.x || inside.y != pos.y) {
            s.animation = State::Animation{pos, inside, loop_.now(), kSpringMs, nullptr};
        } else if (std::abs(s.velocity.x) > kRestSpeed || std::abs(s.velocity.y) > kRestSpeed) {
            s.momentum = true;
        } else {
            scrollBar_->setVisible(false);
        }
        notify("ended", fields());
        return true;
    }
    return false;
}

void ScrollView::frame() {
    State& s = *state_;
    const double now = loop_.now();
    // Frames skipped while the view rested are not time it moved in.
    const double dt = std::max(0.0, now - std::max(s.lastFrame, loop_.frameStart()));
    s.lastFrame = now;

    if (s.animation) {
        const auto& a = *s.animation;
        const double p = std::clamp((now - a.start) / a.time, 0.0, 1.0);
        const double e = easeOutQuad(p);
        place(a.from.x + (a.to.x - a.from.x) * e, a.from.y + (a.to.y - a.from.y) * e);
        if (p >= 1) {
            // The callback is taken out before the animation is cleared and run after it, so that
            // it can start another scroll without having it wiped by the reset.
            auto done = std::move(s.animation->done);
            place(a.to.x, a.to.y);
            s.animation.reset();
            scrollBar_->setVisible(false);
            if (done) runGuarded(done);
        }
        return;
    }
    if (!s.momentum || dt <= 0) return;

    Point pos = contentPosition();
    pos.x += s.velocity.x * dt;
    pos.y += s.velocity.y * dt;
    // Friction is given per frame and scaled to the time that passed: with 0.972, one frame's
    // length keeps 0.972 of the speed and two keep about 0.945, so the slowdown does not depend on
    // the frame rate.
    const double decay = std::pow(std::clamp(options_.friction, 0.0, 1.0), dt / Loop::kFrameMs);
    s.velocity.x *= decay;
    s.velocity.y *= decay;

    std::string direction;
    const double lowX = minX(), lowY = minY();
    // The vertical edge is tested first, so content that passes both edges in one frame reports
    // "up" or "down". The direction is the way the content was moving: beyond 0 on y it was going
    // down.
    if (pos.y > 0 || pos.y < lowY) {
        direction = pos.y > 0 ? "down" : "up";
    } else if (pos.x > 0 || pos.x < lowX) {
        direction = pos.x > 0 ? "right" : "left";
    }
    if (!direction.empty()) {
        const Point inside{std::clamp(pos.x, lowX, 0.0), std::clamp(pos.y, lowY, 0.0)};
        s.momentum = false;
        s.velocity = {};
        // With bounce the overshoot is shown and then sprung back; without it the content goes
        // straight to the edge. Momentum ends on both axes even if one was still within its
        // limits.
        if (options_.isBounceEnabled) {
            place(pos.x, pos.y);
            s.animation = State::Animation{pos, inside, now, kSpringMs, nullptr};
        } else {
            place(inside.x, inside.y);
            scrollBar_->setVisible(false);
        }
        notify("moved", Table::make({{"limitReached", true}, {"direction", direction}}));
        return;
    }
    place(pos.x, pos.y);
    scrollBar_->setVisible(!options_.hideScrollBar && lowY < 0);
    if (std::abs(s.velocity.x) < kRestSpeed && std::abs(s.velocity.y) < kRestSpeed) {
        s.momentum = false;
        scrollBar_->setVisible(false);
    }
}

}  // namespace qk
