/*
 * Builds and runs a level bar: a label, a background track and a fill that slides sideways under a
 * mask to show a percentage. Moves run one at a time: while one is under way busy_ is set, and
 * further calls to setPercentComplete and levelUp are queued as closures. A move that completes
 * goes through finishStep, which clears busy_ and passes control to the move's callback or else to
 * the next queued action. levelUp chains two such moves, up to 100 and back to 0. Scripts reach
 * the same methods through getProperty.
 */
#include "qklibrary/QKLevelBar.hpp"

#include <algorithm>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKOperationField.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {

namespace {

constexpr const char* kWhere = "QKStyle";
constexpr const char* kFillTransition = "kFillTransition";

Function functionIn(const Value& v) { return v.isFunction() ? v.asFunction() : Function(); }

// Makes an image under protection: whatever the maker raises, or an answer that is no display
// object, comes back as `message` plus a line feed and the cause.
DisplayObjectPtr protectedImage(const std::string& message, const Value& description) {
    Value made;
    try {
        made = QKStyle::newImage(description);
    } catch (const std::exception& e) {
        throw Error(message + "\n" + e.what());
    }
    auto object = made.as<DisplayObject>();
    if (!object) throw Error(message + "\nno image was made from " + made.toString());
    return object;
}

// The group the fill slides in: it reaches as far as its mask, the window the fill shows through.
// The bar anchors its children as one block, so a fill counted beyond the window (at 0 % it lies a
// whole width aside) would move the label and the track with every step.
class FillWindow final : public Group {
public:
    Bounds boundsUnder(const Affine& toTarget) const override {
        // The mask's rectangle is taken into this group's coordinates first and from there into
        // the target's; the product must stay in that order. Before a mask is set the children
        // count as usual.
        if (!mask()) return Group::boundsUnder(toTarget);
        return (toTarget * maskToLocal())
            .apply(Bounds::of(0, 0, static_cast<double>(mask()->width()), static_cast<double>(mask()->height())));
    }
    Bounds localBounds() const override { return boundsUnder(Affine{}); }
};

}  // namespace

LevelBarPercentOptions LevelBarPercentOptions::fromValue(const Value& options) {
    const OptionReader read(kWhere, options);
    LevelBarPercentOptions o;
    o.percent = read.number("percent", 0);
    o.callback = functionIn(read.get("callback"));
    o.sound = read.get("sound");
    o.soundVolume = read.get("soundVolume");
    o.notAnimated = read.get("notAnimated").truthy();
    // This is the duration for each percentage point, so with 12 a move from 20 to 70 takes 12 *
    // 50 = 600.
    o.timeFactor = read.number("timeFactor", 12);
    o.onStart = functionIn(read.get("onStart"));
    return o;
}

LevelBarLevelUpOptions LevelBarLevelUpOptions::fromValue(const Value& options) {
    const OptionReader read(kWhere, options);
    LevelBarLevelUpOptions o;
    o.level = read.number("level", 0);
    o.callback = functionIn(read.get("callback"));
    o.sound = read.get("sound");
    o.soundVolume = read.get("soundVolume");
    o.barSound = read.get("barSound");
    o.barSoundVolume = read.get("barSoundVolume");
    o.onStart = functionIn(read.get("onStart"));
    return o;
}

std::string LevelBar::levelString(double level) const { return formatArgs(format_, level); }

void LevelBar::setLevelString(double level) {
    // Position and anchors are saved and put back around the change of text, so the label keeps
    // its place and its anchor point whatever its new width.
    const double x = label_->x(), y = label_->y(), ax = label_->anchorX(), ay = label_->anchorY();
    label_->setProperty("text", Value(levelString(level)));
    label_->setAnchorX(ax);
    label_->setAnchorY(ay);
    label_->setPosition(x, y);
}

void LevelBar::setPercentComplete(double percent, Function callback) {
    LevelBarPercentOptions o;
    o.percent = percent;
    o.callback = std::move(callback);
    setPercentComplete(std::move(o));
}

void LevelBar::setPercentComplete(LevelBarPercentOptions o) {
    if (busy_) {
        // The same call, made when the steps before it have run; it goes nowhere once the bar has gone.
        addCallbackToActionBuffer(
            [weak = std::weak_ptr<LevelBar>(std::static_pointer_cast<LevelBar>(shared_from_this())), o] {
                if (auto bar = weak.lock()) bar->setPercentComplete(o);
            });
        return;
    }
    // Set before onStart runs, so a move that onStart asks for is queued behind this one instead
    // of starting in the middle of it.
    busy_ = true;
    if (o.onStart) o.onStart({});
    // Maps 0 to minX_ and 100 to maxX_ in a straight line: with -200 and 0, 25 percent gives -200
    // + 0.25 * 200 = -150. The percentage is not clamped, so 110 would go on past maxX_ to 20.
    const double targetX = minX_ + o.percent / 100 * (maxX_ - minX_);
    slots_->cancelAllTransitions();
    timers_->stopAllTimers();
    // On the first move there is no current value yet, so it counts as starting from its own
    // target and the difference is 0.
    const double from = currentPercent_.value_or(o.percent);
    if (o.notAnimated) {
        finishStep(targetX, o.callback, o.sound);
    } else {
        ImprovedTweenOptions tween;
        tween.target(TweenProperty::x, targetX);
        tween.time = o.timeFactor * (o.percent - from);
        // The completion function holds the bar weakly, so a running transition does not keep it
        // alive through this capture; targetX goes along so that finishStep can set the exact end
        // position.
        tween.onComplete =
            Function::fromVoid([weak = std::weak_ptr<LevelBar>(std::static_pointer_cast<LevelBar>(shared_from_this())),
                                targetX, callback = o.callback, sound = o.sound](const Values&) {
                if (auto bar = weak.lock()) bar->finishStep(targetX, callback, sound);
            });
        slots_->startTransition(Value(kFillTransition), QKTransitionImproved::to(Value(fill_), tween));
    }
    if (!o.sound.isNil()) {
        sounds_.push_back(o.sound);
        static_cast<void>(QKAudio::playSound(o.sound, o.soundVolume));  // a refused play leaves nothing to do
    }
    // For an animated move this is recorded when it starts, not when it ends, so currentPercent
    // already reads the target while the fill is still moving. The next move measures its duration
    // from here.
    currentPercent_ = o.percent;
}

void LevelBar::finishStep(double targetX, const Function& callback, const Value& sound) {
    fill_->setX(targetX);
    // Cleared before the callback is called, so a move started from it runs at once; levelUp
    // relies on this for its return to 0.
    busy_ = false;
    // A callback takes the turn of the queue: the next queued action stays waiting until a move
    // without a callback ends. In a level-up that is the return to 0.
    if (callback) {
        callback({});
    } else if (auto next = getCallbackFromActionBuffer()) {
        next();
    }
    if (!sound.isNil()) static_cast<void>(QKAudio::stopSound(sound));  // a sound already stopped is fine
}

void LevelBar::levelUp(double level, Function callback) {
    LevelBarLevelUpOptions o;
    o.level = level;
    o.callback = std::move(callback);
    levelUp(std::move(o));
}

void LevelBar::levelUp(LevelBarLevelUpOptions o) {
    auto weak = std::weak_ptr<LevelBar>(std::static_pointer_cast<LevelBar>(shared_from_this()));
    // The test is made here as well as in setPercentComplete, so that onStart waits with the rest
    // of the level-up until its turn comes.
    if (busy_) {
        addCallbackToActionBuffer([weak, o] {
            if (auto bar = weak.lock()) bar->levelUp(o);
        });
        return;
    }
    if (o.onStart) o.onStart({});
    LevelBarPercentOptions fill;
    fill.percent = 100;
    fill.sound = o.barSound;
    fill.soundVolume = o.barSoundVolume;
    // Runs when the bar has reached 100. The label changes while the bar is full, then the return
    // to 0 is started, and the caller's callback is called right after that start.
    fill.callback = Function::fromVoid([weak, o](const Values&) {
        auto bar = weak.lock();
        if (!bar) return;
        if (!o.sound.isNil()) static_cast<void>(QKAudio::playSound(o.sound, o.soundVolume));  // refused: silent
        bar->setLevelString(o.level);
        bar->setPercentComplete(0);
        if (o.callback) o.callback({});
    });
    setPercentComplete(std::move(fill));
}

void LevelBar::addCallbackToActionBuffer(std::function<void()> action) { actionBuffer_.push_back(std::move(action)); }

// Takes the oldest action out of the queue, so whoever gets it is the one who must run it. An
// empty queue answers an empty function, which callers test for.
std::function<void()> LevelBar::getCallbackFromActionBuffer() {
    if (actionBuffer_.empty()) return {};
    auto action = std::move(actionBuffer_.front());
    actionBuffer_.pop_front();
    return action;
}

// busy_ stays as it is, so a call made while a move is paused is still queued behind it.
void LevelBar::pause() {
    timers_->pauseAllTimers();
    slots_->pauseAllTransitions();
    for (const Value& s : sounds_) QKAudio::pauseSound(s);
}

void LevelBar::resume() {
    timers_->resumeAllTimers();
    slots_->resumeAllTransitions();
    for (const Value& s : sounds_) QKAudio::resumeSound(s);
}

void LevelBar::stop() {
    timers_->stopAllTimers();
    slots_->cancelAllTransitions();
    stopAllSounds();
}

void LevelBar::stopAllSounds() {
    for (const Value& s : sounds_) static_cast<void>(QKAudio::stopSound(s));  // each stop answers for itself
}

namespace {

// The bar's operations as its fields, called as bar:operation(...).
Value levelBarOperation(const LevelBar& self, std::string_view name) {
    using Body = std::function<Values(LevelBar&, const Values&)>;
    const auto operation = [&](Body body) { return operationField<LevelBar>(self, kWhere, name, std::move(body)); };
    if (name == "levelString") {
        return operation([](LevelBar& bar, const Values& a) -> Values {
            return {Value(bar.levelString(numberArgument(a, 0, "levelString")))};
        });
    }
    if (name == "setLevelString") {
        return operation([](LevelBar& bar, const Values& a) -> Values {
            bar.setLevelString(numberArgument(a, 0, "setLevelString"));
            return {};
        });
    }
    if (name == "setPercentComplete") {
        return operation([](LevelBar& bar, const Values& a) -> Values {
            if (arg(a, 0).isTable()) {
                bar.setPercentComplete(LevelBarPercentOptions::fromValue(arg(a, 0)));
            } else {
                bar.setPercentComplete(numberArgument(a, 0, "setPercentComplete"),
                                       functionArgument(a, 1, "setPercentComplete"));
            }
            return {};
        });
    }
    if (name == "levelUp") {
        return operation([](LevelBar& bar, const Values& a) -> Values {
            if (arg(a, 0).isTable()) {
                bar.levelUp(LevelBarLevelUpOptions::fromValue(arg(a, 0)));
            } else {
                bar.levelUp(numberArgument(a, 0, "levelUp"), functionArgument(a, 1, "levelUp"));
            }
            return {};
        });
    }
    if (name == "addCallbackToActionBuffer") {
        return operation([](LevelBar& bar, const Values& a) -> Values {
            const Function action = functionArgument(a, 0, "addCallbackToActionBuffer");
            // An empty Function would fail only when its turn in the queue came, so it is refused
            // here. The error counts arguments from 1 while arg counts from 0.
            if (!action) throw badArgumentType(1, "addCallbackToActionBuffer", "function", arg(a, 0));
            bar.addCallbackToActionBuffer([action] { action({}); });
            return {};
        });
    }
    if (name == "getCallbackFromActionBuffer") {
        return operation([](LevelBar& bar, const Values&) -> Values {
            auto action = bar.getCallbackFromActionBuffer();
            if (!action) return {};
            return {Value(Function::fromVoid([action = std::move(action)](const Values&) { action(); }))};
        });
    }
    using Step = void (LevelBar::*)();
    for (const auto& entry : {std::pair<std::string_view, Step>{"pause", &LevelBar::pause},
                              {"resume", &LevelBar::resume},
                              {"stop", &LevelBar::stop},
                              {"stopAllSounds", &LevelBar::stopAllSounds}}) {
        // The member pointer is copied into the closure because entry belongs to the loop, which
        // is over when the operation is called.
        if (name == entry.first) {
            return operation([step = entry.second](LevelBar& bar, const Values&) -> Values {
                (bar.*step)();
                return {};
            });
        }
    }
    return {};
}

}  // namespace

// Own fields come first, then operations, then the group's properties, so a name known here hides
// the same name in Group. currentPercent is nil until the first move, which the builder makes.
Value LevelBar::getProperty(std::string_view name) const {
    if (name == "levelTextLabel") return Value(label_);
    if (name == "fill") return Value(fill_);
    if (name == "levelStringFormat") return Value(format_);
    if (name == "isBusy") return Value(busy_);
    if (name == "currentPercent") return currentPercent_ ? Value(*currentPercent_) : Value();
    if (Value operation = levelBarOperation(*this, name); !operation.isNil()) return operation;
    return Group::getProperty(name);
}

struct LevelBarBuilder {
    static LevelBarPtr build(const TablePtr& options) {
        const auto& s = QKStyle::screenAtLoad();
        const TablePtr opts = QKStyle::fillDefaults(options, Table::make({{"style", 1},
                                                                          {"levelStringFormat", "LEVEL %02d"},
                                                                          {"initialLevel", 1},
                                                                          {"initialPercent", 0},
                                                                          {"x", s.centerX},
                                                                          {"y", s.centerY},
                                                                          {"xOffset", 5},
                                                                          {"yOffset", -3},
                                                                          {"minX", 0},
                                                                          {"maxX", 0}}));
        const TablePtr style = QKStyle::resolveStyle(
            opts->get("style"), QKStyle::getStyleSheet(opts->get("styleSheet"), "levelBar"), "newLevelBar");
        const OptionReader read(kWhere, Value(opts));

        auto bar = std::make_shared<LevelBar>();
        bar->format_ = read.optionalString("levelStringFormat").value_or("LEVEL %02d");
        bar->minX_ = read.number("minX", 0);
        bar->maxX_ = read.number("maxX", 0);

        // Made empty and given its text at the end by setLevelString, which keeps the anchor set
        // here. Anchor 1 puts the right edge at x 0, so a longer text grows to the left, away from
        // the track.
        bar->label_ = QKStyle::newText(Table::make({{"style", style->get("text")}, {"label", ""}}));
        bar->label_->setAnchorX(1);
        bar->label_->setAnchorY(0.5);
        bar->label_->setPosition(0, 0);
        bar->insert(bar->label_);

        auto background =
            protectedImage("ERROR : QKStyle : newLevelBar - Cant find level bar background", style->get("background"));
        // With a track 200 wide and xOffset 5 the centre lies at 0 + 100 + 5 = 105, so the track
        // begins 5 to the right of the label.
        background->setPosition(bar->label_->x() + background->width() / 2 + read.number("xOffset", 5),
                                bar->label_->y() + read.number("yOffset", -3));
        bar->insert(background);

        bar->fill_ = protectedImage("ERROR : QKStyle : newLevelBar - Cant find level bar fill", style->get("fill"));
        bar->fill_->setPosition(0, 0);
        auto fillGroup = std::make_shared<FillWindow>();
        fillGroup->insert(bar->fill_);
        const Value maskFile = style->get("mask");
        const BitmapPtr mask = maskFile.isString() ? display::loadBitmap(maskFile.asString()) : nullptr;
        if (!mask) throw Error("ERROR : QKStyle : newLevelBar - Cant find level bar mask\n" + maskFile.toString());
        fillGroup->setMask(mask, 1);
        fillGroup->setPosition(background->x(), background->y());
        bar->insert(fillGroup);
        bar->fill_->setX(bar->minX_);

        // Both must exist before the first setPercentComplete below, which cancels transitions and
        // stops timers through them.
        bar->slots_ = QKTransitionImproved::addImprovedTransitionControlsToTable(Value(bar));
        bar->timers_ = QKTimer::addTimerControlsToTable(Value(bar));
        bar->setAnchorChildren(true);
        bar->setPosition(read.number("x", 0), read.number("y", 0));

        bar->setLevelString(read.number("initialLevel", 1));
        // Not animated, so the bar already stands at its initial percentage and is free for the
        // next move when it is returned.
        LevelBarPercentOptions first;
        first.percent = read.number("initialPercent", 0);
        first.notAnimated = true;
        bar->setPercentComplete(first);
        return bar;
    }
};

namespace QKStyle {

LevelBarPtr newLevelBar(const TablePtr& options) {
    // The styles are loaded first because build reads the style sheet and the screen measures.
    load();
    return LevelBarBuilder::build(options);
}

void addLevelBarConstructor(const TablePtr& module) {
    module->set("newLevelBar", Value(Function::fromValue([](const Values& a) {
                    const Value options = a.empty() ? Value() : a[0];
                    return Value(newLevelBar(options.isTable() ? options.asTable() : Table::make()));
                })));
}

}  // namespace QKStyle
}  // namespace qk
