/*
 * Builds the pad from an options table and turns raw touches into press, move and release events.
 * A touch is mapped to a sector's button by buttonAt, and onButtonTouch compares it with the
 * button that finger already holds. pressButton and releaseButton then keep three things in step:
 * the button's look, focused_ (touch id to button) and pressed_ (buttons in press order, newest
 * last). They also drive the two hold timers, whose ticks end in refresh, which repeats the newest
 * entry of pressed_. Events are sent by onButtonTouch and refresh, so calling pressButton or
 * releaseButton directly changes state silently.
 */
#include "qklibrary/QKDPad.hpp"

#include <algorithm>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKMath.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {

namespace {

// The pad's default place: from the screen when the module was first used in the run.
struct PadDefaults {
    double x, y;
    explicit PadDefaults(Loop&) {
        const auto m = QKGlobals::screenMetrics();
        x = m.centerX - 160;
        y = m.centerY + 75;
    }
};

// Directions in build order, with their option keys.
struct Direction {
    const char* key;
    const char* id;
};
constexpr Direction kDirections[] = {{"left", kDPadLeft}, {"up", kDPadUp}, {"right", kDPadRight}, {"down", kDPadDown}};

// Makes new tables on each call. Because every direction has a default entry holding just its id,
// a direction the caller leaves out is still built, and then fails for want of a sheet; only an
// explicit false drops it.
TablePtr defaults() {
    const auto d = kernel::perLoop<PadDefaults>(kernel::loop());
    auto buttons = Table::make();
    for (const Direction& dir : kDirections) buttons->set(dir.key, Table::make({{"id", dir.id}}));
    return Table::make({{"x", d->x},
                        {"y", d->y},
                        {"padding", 0},
                        {"holdRefreshTime", 75},
                        {"anchorX", 0.5},
                        {"anchorY", 0.5},
                        {"buttons", buttons}});
}

std::pair<double, double> anchorOf(const Value& description) {
    // A reference point takes precedence over both anchors; without one, each missing anchor falls
    // back to the middle on its own.
    const Value reference = description["referencePoint"];
    if (!reference.isNil()) return QKUtil::convertReferencePointConstantsToAnchor(reference);
    return {description["anchorX"].numberOr(0.5), description["anchorY"].numberOr(0.5)};
}

}  // namespace

// ---------------------------------------------------------------- buttons

QKDPadButton::QKDPadButton(Value id, DisplayObjectPtr defaultImage, DisplayObjectPtr overImage)
    : id_(std::move(id)), default_(std::move(defaultImage)), over_(std::move(overImage)) {
    setAnchorChildren(true);
    insert(default_);
    insert(over_);
    // Both images stay children for good; a press only swaps their alpha, so nothing is inserted
    // or removed during a touch.
    default_->setAlpha(1);
    over_->setAlpha(0);
}

void QKDPadButton::setPressed(bool pressed) {
    pressed_ = pressed;
    default_->setAlpha(pressed ? 0 : 1);
    over_->setAlpha(pressed ? 1 : 0);
}

Value QKDPadButton::getProperty(std::string_view name) const {
    if (name == "id") return id_;
    if (name == "pressed") return pressed_;
    return Group::getProperty(name);
}

// ---------------------------------------------------------------- the pad

QKDPadPtr QKDPad::new_(const Value& options) {
    if (!options.isNil() && !options.isTable()) throw badArgumentType(1, "new", "table", options);
    auto pad = std::make_shared<QKDPad>();
    pad->setAnchorChildren(true);
    // The defaults go into the caller's own table, so a table used for a second pad already
    // carries the values filled in for the first.
    const TablePtr o = QKTable::insertDefaultKeys(options.isTable() ? options.asTable() : Table::make(), defaults());
    OptionReader read("QKDPad.new", Value(o));
    pad->holdDelayTime_ = read.optionalNumber("holdDelayTime");
    pad->holdRefreshTime_ = read.optionalNumber("holdRefreshTime");
    const Value buttons = o->get("buttons");

    const Value center = buttons["center"];
    if (!center.isNil() && center != Value(false)) {
        const Value image = QKStyle::newImage(center);
        if (auto object = image.as<DisplayObject>()) pad->insert(object);
    }
    for (const Direction& dir : kDirections) {
        const Value d = buttons[dir.key];
        // False or another non-table value skips the direction. Nil is let through and ends in the
        // frame lookup's error.
        if (d == Value(false) || (!d.isNil() && !d.isTable())) continue;
        // A description without its sheet fails in the frame lookup, which names the missing input.
        Value sheet, info;
        if (!d["imageSheet"].isNil() && !d["sheetInfo"].isNil()) {
            const auto made = QKUtil::newImageSheet(d["imageSheet"], d["sheetInfo"]);
            sheet = Value(made.first);
            info = Value(made.second);
        }
        const auto defaultImage = QKUtil::imageFromImageSheet(sheet, info, d["defaultImageName"]);
        const auto overImage = QKUtil::imageFromImageSheet(sheet, info, d["overImageName"]);
        if (!defaultImage || !overImage) {
            throw Error("QKDPad.new: the sheet has no frame '" + d["defaultImageName"].toString() + "' or '" +
                        d["overImageName"].toString() + "'");
        }
        const Value id = d["id"].isNil() ? Value(dir.id) : d["id"];
        auto button = std::make_shared<QKDPadButton>(id, defaultImage, overImage);
        const auto [ax, ay] = anchorOf(d);
        button->setAnchorX(ax);
        button->setAnchorY(ay);
        button->setPosition(d["xButtonOffset"].numberOr(0), d["yButtonOffset"].numberOr(0));
        pad->insert(button);
        // Keyed by the direction's constant, not by the `id` option, because buttonAt looks
        // buttons up by sector. A left button with the id "jump" is found under "kDPadLeft", while
        // its events carry "jump".
        pad->buttons_[dir.id] = button;
    }
    const auto [ax, ay] = anchorOf(Value(o));
    pad->setAnchorX(ax);
    pad->setAnchorY(ay);
    pad->setPosition(read.number("x", 0), read.number("y", 0));

    // The hit rectangle: the pad's size measured before it, grown by the margin, centred on the origin.
    const double padding = read.number("padding", 0);
    // With a padding of 10, buttons spanning 160 by 160 give a rectangle of 180 by 180. Once
    // inserted it counts in the pad's size, from which buttonAt takes its sectors, so the margin
    // belongs to them.
    auto hit = std::make_shared<Rect>(pad->width() + 2 * padding, pad->height() + 2 * padding);
    hit->setVisible(false);
    // The rectangle is hidden, so it must be made hit-testable explicitly to catch touches in the
    // gaps and on the margin.
    hit->setHitTestable(true);
    pad->insert(hit);

    // The pad owns this subscription; a strong pointer in the closure would make the pad keep
    // itself alive.
    std::weak_ptr<QKDPad> weak = pad;
    pad->touches_ = pad->listen("touch", Function::fromValue([weak](const Values& a) {
                                    if (auto self = weak.lock(); self && arg(a, 0).isTable()) {
                                        self->onButtonTouch(arg(a, 0).asTable());
                                    }
                                    // Not handled: the touch goes on to what lies beneath the pad.
                                    return Value(false);
                                }));
    // The hold timers live in these controls; without them startHoldDelay and startHoldRefresh
    // return without doing anything.
    QKTimer::addTimerControlsToTable(Value(std::static_pointer_cast<Group>(pad)));
    if (Stage* stage = Stage::current()) stage->insert(pad);
    return pad;
}

QKDPadButtonPtr QKDPad::button(const std::string& direction) const {
    auto found = buttons_.find(direction);
    return found == buttons_.end() ? nullptr : found->second;
}

QKDPadButtonPtr QKDPad::buttonAt(double x, double y) const {
    // Testing in the pad's own coordinates keeps the sectors right wherever the pad is placed.
    // With half sizes of 100, the local point (60, -20) lies outside up, since 60 exceeds 20, and
    // inside right.
    const Point p = contentToLocal({x, y});
    const double w = width() / 2, h = height() / 2;
    const Point o{0, 0};
    const struct {
        const char* id;
        Point b, c;
    } sectors[] = {{kDPadUp, {-w, -h}, {w, -h}},
                   {kDPadRight, {w, -h}, {w, h}},
                   {kDPadDown, {-w, h}, {w, h}},
                   {kDPadLeft, {-w, -h}, {-w, h}}};
    for (const auto& s : sectors) {
        // The first sector containing the point decides, even when its direction has no button:
        // the answer is then null and no neighbour is tried.
        if (QKMath::pPointInTriangle(p, o, s.b, s.c)) return button(s.id);
    }
    return nullptr;
}

void QKDPad::dispatch(const char* phase, const QKDPadButtonPtr& button, bool fromButton) {
    // The target tells a repeat from a real press: both have the phase "pressed", but only a
    // repeat names the button itself as target.
    const Value target = fromButton ? Value(button) : Value(std::static_pointer_cast<Group>(shared()));
    Engine::current().runtime().dispatchEvent(
        Table::make({{"name", kDPadEvent}, {"phase", phase}, {"target", target}, {"button", button->id()}}));
}

bool QKDPad::onButtonTouch(const TablePtr& event) {
    const Value phase = event->get("phase");
    const double id = event->get("id").numberOr(0);
    const QKDPadButtonPtr b = buttonAt(event->get("x").numberOr(0), event->get("y").numberOr(0));
    auto found = focused_.find(id);
    const QKDPadButtonPtr f = found == focused_.end() ? nullptr : found->second;
    if (phase == Value("began")) {
        // A finger landing on a button that is already pressed sends no second "pressed" and takes
        // no focus here.
        if (b && !b->isPressed()) {
            pressButton(b, id);
            dispatch("pressed", b);
        }
    } else if (phase == Value("moved")) {
        if (b) {
            if (f == b) {
                dispatch("moved", b);
            } else {
                // On a slide from left to up, listeners hear "released" for left, then "pressed"
                // for up. The actual release of left happens inside pressButton.
                if (f) dispatch("released", f);
                pressButton(b, id);
                dispatch("pressed", b);
            }
        }
    } else if (phase == Value("ended") || phase == Value("cancelled")) {
        // Goes by the button this touch holds, not the one under it, so a finger lifted outside
        // the pad still releases its button.
        if (f && f->isPressed()) {
            releaseButton(id);
            dispatch("released", f);
        }
    }
    return true;
}

bool QKDPad::pressButton(const QKDPadButtonPtr& button, double touchId) {
    auto found = focused_.find(touchId);
    if (found != focused_.end() && found->second == button) return false;
    // A touch holds one button at a time, so the old one is let go before its entry in focused_ is
    // overwritten.
    if (found != focused_.end()) releaseButton(touchId);
    button->setPressed(true);
    // Focus is set per touch id, which lets several fingers hold different buttons at once.
    if (Stage* stage = Stage::current()) stage->setFocus(button, Value(touchId));
    focused_[touchId] = button;
    pressed_.push_back(button);
    resetHoldDelay();
    stopHoldRefresh();
    return true;
}

void QKDPad::releaseButton(double touchId) {
    auto found = focused_.find(touchId);
    if (found == focused_.end()) return;
    // A copy, because erasing the map entry below would leave a reference into it dangling.
    const QKDPadButtonPtr button = found->second;
    button->setPressed(false);
    if (Stage* stage = Stage::current()) stage->setFocus(nullptr, Value(touchId));
    focused_.erase(found);
    // Must be asked before the button leaves pressed_, as afterwards the last entry is a different
    // button.
    if (!pressed_.empty() && pressed_.back() == button) {
        stopHoldDelay();
        stopHoldRefresh();
    }
    auto first = std::find(pressed_.begin(), pressed_.end(), button);
    if (first != pressed_.end()) pressed_.erase(first);
    // This also applies after the newest button is released: with left and then up held, lifting
    // up leaves left, which repeats after a fresh delay.
    if (!pressed_.empty()) {
        resetHoldDelay();
        stopHoldRefresh();
    }
}

void QKDPad::releaseAllButtons() {
    // The ids are copied first because releaseButton erases from focused_, which would break a
    // loop running over it. No "released" events are sent.
    std::vector<double> ids;
    for (const auto& [id, button] : focused_) ids.push_back(id);
    for (double id : ids) releaseButton(id);
    // Releasing one of several buttons restarts the delay for the rest, so both timers are stopped
    // once more at the end.
    stopHoldDelay();
    stopHoldRefresh();
}

void QKDPad::startHoldDelay() {
    // Without a delay time nothing ever starts the repeat, since the end of this timer is what
    // calls startHoldRefresh.
    if (!holdDelayTime_) return;
    auto timers = QKTimer::timerControls(Value(std::static_pointer_cast<Group>(shared())));
    if (!timers) return;
    std::weak_ptr<QKDPad> weak = shared();
    timers->startTimer(Value(kHoldDelayTimerID), *holdDelayTime_, Value(Function::fromVoid([weak](const Values&) {
                           if (auto self = weak.lock()) self->startHoldRefresh();
                       })));
}

void QKDPad::stopHoldDelay() {
    if (auto timers = QKTimer::timerControls(Value(std::static_pointer_cast<Group>(shared())))) {
        timers->stopTimer(Value(kHoldDelayTimerID));
    }
}

void QKDPad::resetHoldDelay() {
    stopHoldDelay();
    startHoldDelay();
}

void QKDPad::startHoldRefresh() {
    if (!holdRefreshTime_) return;
    auto timers = QKTimer::timerControls(Value(std::static_pointer_cast<Group>(shared())));
    if (!timers) return;
    std::weak_ptr<QKDPad> weak = shared();
    // Each tick calls refresh, which looks up the newest button at that moment; the timer itself
    // is bound to no particular button.
    timers->startTimer(Value(kHoldRefreshTimerID), *holdRefreshTime_, Value(Function::fromVoid([weak](const Values&) {
                           if (auto self = weak.lock()) self->refresh();
                       })),
                       Value(0));
}

void QKDPad::stopHoldRefresh() {
    if (auto timers = QKTimer::timerControls(Value(std::static_pointer_cast<Group>(shared())))) {
        timers->stopTimer(Value(kHoldRefreshTimerID));
    }
}

void QKDPad::refresh() {
    // With nothing held, the repeat ends itself; this check also guards the call to back, which is
    // undefined on an empty vector.
    if (pressed_.empty()) {
        stopHoldRefresh();
        return;
    }
    dispatch("pressed", pressed_.back(), true);
}

void QKDPad::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        QKGlobals::set("kDPadEvent", kDPadEvent);
        QKGlobals::set("kDPadLeft", kDPadLeft);
        QKGlobals::set("kDPadUp", kDPadUp);
        QKGlobals::set("kDPadRight", kDPadRight);
        QKGlobals::set("kDPadDown", kDPadDown);
        // Fixes the default position as the module loads, rather than when the first pad is made.
        kernel::perLoop<PadDefaults>(kernel::loop());
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       return Value(std::static_pointer_cast<Group>(new_(arg(a, 0))));
                                   })}}));
    });
}

}  // namespace qk
