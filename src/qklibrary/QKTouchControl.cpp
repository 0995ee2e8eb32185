/*
 * Reduces all touches on a group to one pointer and reports it through the runtime's dispatcher.
 * While active, the group's listener feeds `onTouch`, which keeps the held ids in order of
 * arrival, the last being the current touch, and the beginning event of each by id. Events worth
 * reporting pass through `dispatch`, which stores the position and then sends them.
 */
#include "qklibrary/QKTouchControl.hpp"

#include <algorithm>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

std::shared_ptr<QKTouchControl> QKTouchControl::new_(const DisplayObjectPtr& group) {
    if (!group) throw Error("QKTouchControl.new: a group is needed");
    auto control = std::make_shared<QKTouchControl>();
    control->group_ = group;
    control->initialize();
    control->calibrate();
    return control;
}

TablePtr QKTouchControl::touchRecord(double id) const {
    auto found = touches_.find(id);
    return found == touches_.end() ? nullptr : found->second;
}

void QKTouchControl::initialize() {
    x_.reset();
    y_.reset();
}

void QKTouchControl::activate() {
    // A strong capture would close a ring, since the control holds the group and the group's
    // listener would hold the control.
    std::weak_ptr<QKTouchControl> weak = std::static_pointer_cast<QKTouchControl>(shared_from_this());
    listening_ = group_->listen("touch", Function::fromValue([weak](const Values& a) {
                                    auto self = weak.lock();
                                    if (!self || !arg(a, 0).isTable()) return Value(false);
                                    return Value(self->onTouch(arg(a, 0).asTable()));
                                }));
}

void QKTouchControl::deactivate() {
    listening_.reset();
    removeFocus();
    // The end is sent whether or not a touch is held, and before the held touches are forgotten,
    // so a handler can still read them. Coordinates without a value are left out of the event.
    auto event = Table::make({{"name", kTouchControlEvent}, {"phase", "ended"}});
    if (x_) event->set("x", *x_);
    if (y_) event->set("y", *y_);
    Engine::current().runtime().dispatchEvent(event);
    touchIds_.clear();
    touches_.clear();
}

void QKTouchControl::setFocus(const Value&) {
    if (Stage* stage = Stage::current()) stage->setFocus(group_);
}

void QKTouchControl::removeFocus() {
    if (Stage* stage = Stage::current()) stage->setFocus(nullptr);
}

void QKTouchControl::dispatch(const TablePtr& event) {
    const Value ex = event->get("x"), ey = event->get("y");
    // The position is stored before the event goes out, so a handler asking the control for `x()`
    // gets the new one. A coordinate that is not a number clears the stored value.
    x_ = ex.isNumber() ? std::optional<double>(ex.asNumber()) : std::nullopt;
    y_ = ey.isNumber() ? std::optional<double>(ey.asNumber()) : std::nullopt;
    event->set("name", kTouchControlEvent);
    Engine::current().runtime().dispatchEvent(event);
}

bool QKTouchControl::onTouch(const TablePtr& event) {
    // Read before the list changes: once a lifted touch is erased, `back()` names a different one
    // and the comparison below could not tell that the current touch went.
    const std::optional<double> current = touchIds_.empty() ? std::nullopt : std::optional<double>(touchIds_.back());
    const Value phase = event->get("phase");
    const double id = event->get("id").numberOr(0);
    if (phase == Value("began")) {
        const bool first = touchIds_.empty();
        if (first) {
            setFocus(event->get("id"));
            // Sent before the id is recorded, so handlers of this first event still see an empty
            // `touchIds()`.
            dispatch(event);
        }
        touchIds_.push_back(id);
        touches_[id] = event;
        x_ = event->get("x").numberOr(0);
        y_ = event->get("y").numberOr(0);
    } else if (phase == Value("ended") || phase == Value("cancelled")) {
        // With 1, 2 and 3 held, lifting 3 moves the position to where 2 began, and from then on
        // the moves of 2 are sent. Lifting 1 instead only shortens the list.
        auto found = std::find(touchIds_.begin(), touchIds_.end(), id);
        if (found != touchIds_.end()) touchIds_.erase(found);
        touches_.erase(id);
        if (touchIds_.empty()) {
            removeFocus();
            dispatch(event);
        } else if (current && *current == id) {
            // The newest touch left takes over from where it began.
            const TablePtr& record = touches_[touchIds_.back()];
            if (record) {
                x_ = record->get("x").numberOr(0);
                y_ = record->get("y").numberOr(0);
            }
        }
    } else if (current && *current == id) {
        dispatch(event);
    }
    return true;
}

void QKTouchControl::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       const Value group = arg(a, 0)["group"];
                                       // A group that is missing or no display object arrives as
                                       // null, and `new_` raises its error.
                                       return Value(new_(group.as<DisplayObject>()));
                                   })}}));
    });
}

}  // namespace qk
