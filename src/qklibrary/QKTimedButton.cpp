/*
 * Shows a button that disables itself for a set time while a fill image sweeps over it. A state
 * machine drives it: the public calls send inputs, entering a state sets the button and the fill,
 * and entering the disabled state starts a tween whose completion sends the input that leads back.
 * Pausing, resuming and stopping act on the tweens alone and leave the state as it is. The
 * callbacks hold the button weakly, so a sweep that outlives it does nothing.
 */
#include "qklibrary/QKTimedButton.hpp"

#include "platform/display/Images.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStateMachine.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {

namespace {

TablePtr defaults() {
    return Table::make({{"fillInitialOffsetX", 0},
                        {"fillInitialOffsetY", -50},
                        {"fillFinalOffsetX", 0},
                        {"fillFinalOffsetY", -50},
                        {"fillOffsetX", 0},
                        {"fillOffsetY", 0},
                        {"delayTime", 1000},
                        {"orientation", Value(Table::make({{"x", 0}, {"y", -1}}))}});
}

using Self = std::weak_ptr<QKTimedButton>;

// Serves both states. The state machine attached to the button keeps these functions, so a strong
// capture would make the button hold itself.
Function onEnter(Self weak, int state) {
    return Function::fromVoid([weak, state](const Values&) {
        auto self = weak.lock();
        if (!self) return;
        self->button()->setState(Value(state));
        self->fillGroup()->setVisible(state == 2);
        if (state == 2) {
            // the sweep's completion restores the button, if it is still there
            self->makeDelayAnimation(Function::fromVoid([weak](const Values&) {
                if (auto s = weak.lock()) s->restore();
            }));
        }
    });
}

}  // namespace

// Builds the button first, then the fill, then the tween slots, and the state machine last,
// because entering a state uses all of the others. Throws when the image or a named mask cannot be
// made.
QKTimedButtonPtr QKTimedButton::new_(const TablePtr& given) {
    const TablePtr params = QKTable::insertDefaultKeys(given ? given : Table::make(), defaults());
    auto self = std::make_shared<QKTimedButton>();

    self->button_ = QKStyle::newStateButton(Table::make(
        {{"initialState", 1},
         {"states", Value(Table::list({params->get("enabledButtonParams"), params->get("disabledButtonParams")}))}}));
    self->button_->setAnchorChildren(true);
    self->button_->setPosition(0, 0);
    self->insert(self->button_);

    self->fillGroup_ = std::make_shared<Group>();
    self->image_ = QKStyle::newImage(params->get("fillImage")).as<DisplayObject>();
    // The image's size sets the start of the sweep below, so construction cannot go on without it.
    if (!self->image_) throw Error("QKTimedButton.new: `fillImage` gave no image");
    self->fillGroup_->insert(self->image_);
    self->fillGroup_->userData()->set("image", Value(self->image_));
    const Value mask = params->get("fillMask");
    // The mask is optional: a value that is not a string leaves the fill unmasked, while a name
    // that does not load is an error.
    if (mask.isString()) {
        if (BitmapPtr bitmap = display::loadBitmap(mask.asString())) self->fillGroup_->setMask(bitmap);
        else throw Error("QKTimedButton.new: cannot load the mask " + mask.asString());
    }
    // Inserted after the button so that the fill is drawn over it.
    self->insert(self->fillGroup_);

    const Value orientation = params->get("orientation");
    const double ox = orientation["x"].numberOr(0), oy = orientation["y"].numberOr(-1);
    const double w = self->image_->contentWidth(), h = self->image_->contentHeight();
    // The start lies one image size back from the direction of travel. With the default y of -1,
    // an offset of -50 and an image 100 high, `initialY` is -50 + 100 = 50, and the fill moves up
    // from 50 to -50. An axis with 0 adds nothing.
    self->initialX = params->get("fillInitialOffsetX").numberOr(0) - (ox > 0 ? w : 0) + (ox < 0 ? w : 0);
    self->initialY = params->get("fillInitialOffsetY").numberOr(-50) - (oy > 0 ? h : 0) + (oy < 0 ? h : 0);
    self->finalX = params->get("fillFinalOffsetX").numberOr(0);
    self->finalY = params->get("fillFinalOffsetY").numberOr(-50);
    self->delayTime = params->get("delayTime").numberOr(1000);
    self->fillGroup_->setAnchorChildren(true);
    self->fillGroup_->setPosition(params->get("fillOffsetX").numberOr(0), params->get("fillOffsetY").numberOr(0));

    self->slots_ = QKTransitionImproved::addImprovedTransitionControlsToTable(Value(self));
    const Self weak = self;
    // One cooldown goes 1 to 2 on "kInputDelay" and back to 1 on "kInputRestore"; each state lists
    // just the one input that leaves it.
    auto states = Table::make();
    states->set(1, Value(Table::make({{"onEnter", Value(onEnter(weak, 1))},
                                      {"transitionTable", Value(Table::make({{"kInputDelay", 2}}))}})));
    states->set(2, Value(Table::make({{"onEnter", Value(onEnter(weak, 2))},
                                      {"transitionTable", Value(Table::make({{"kInputRestore", 1}}))}})));
    auto machine =
        QKStateMachine::addStateMachine(Value(self), Table::make({{"initialState", 1}, {"states", Value(states)}}));
    machine->resetState();
    return self;
}

// shared_from_this needs the button to be owned by a shared pointer, as new_ arranges.
void QKTimedButton::input(const char* name) {
    QKStateMachine::transitionMachineWithInput(Value(shared_from_this()), Value(name));
}

void QKTimedButton::delay() { input("kInputDelay"); }
void QKTimedButton::restore() { input("kInputRestore"); }
// A paused cooldown stays in state 2, with the button disabled, until the sweep is resumed and
// completes or `restore` is called.
void QKTimedButton::pause() { slots_->pauseAllTransitions(); }
void QKTimedButton::resume() { slots_->resumeAllTransitions(); }
void QKTimedButton::stop() { slots_->cancelAllTransitions(); }

void QKTimedButton::makeDelayAnimation(const Function& onComplete) {
    // Each sweep goes back to the start first, since the last one left the image at its final
    // offset. The offsets and `delayTime` are public and read on each call, so a change takes
    // effect with the next sweep.
    image_->setPosition(initialX, initialY);
    ImprovedTweenOptions options;
    options.target(TweenProperty::x, finalX).target(TweenProperty::y, finalY);
    options.time = delayTime;
    options.onComplete = onComplete;
    slots_->startTransition(QKTransitionImproved::to(Value(image_), options));
}

namespace QKTimedButtonModule {

Value makeModule() {
    auto module = Table::make();
    module->set("new", Function::fromValue([](const Values& a) {
                    // An argument that is not a table is passed as null, which new_ treats as an
                    // empty table to be filled with the defaults.
                    return Value(QKTimedButton::new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + QKTimedButton::kModuleName,
                                   [](const std::string&) { return makeModule(); });
}

}  // namespace QKTimedButtonModule
}  // namespace qk
