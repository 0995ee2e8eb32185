/*
 * Shows a value as one or more fill images that are filled one after another, by moving, scaling
 * or rotating them or by moving or scaling the mask of their group. LifeBarBuilder turns the
 * options into geometry stored on the bar and ends by setting the initial value. After that,
 * setValue splits a value into whole images and a fraction, and runs a chain of steps through
 * animate, which sets the properties at once or starts a tween. The tweens go through the bar's
 * transition slots, which is how stop, pause and resume reach them. LabeledLifeBar adds a counting
 * text label that follows the same calls.
 */
#include "qklibrary/QKLifeBar.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "qklibrary/QKOperationField.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKText.hpp"
#include "qklibrary/QKTransitionImproved.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {

namespace {

constexpr const char* kWhere = "QKLifeBar";
// Stands in for a scale of exactly 0, so that an empty bar's image or mask keeps a nonzero scale.
constexpr double kTinyScale = 0.00001;

struct AnimationName {
    const char* name;
    LifeBarAnimation animation;
};
// These names are the values accepted by the `animation` option, and the module also exports each
// of them as a constant. A new animation needs an entry here and a case in LifeBar::animate.
constexpr AnimationName kAnimations[] = {
    {"kLifeBarAnimationMove", LifeBarAnimation::Move},
    {"kLifeBarAnimationMoveMask", LifeBarAnimation::MoveMask},
    {"kLifeBarAnimationScaleFill", LifeBarAnimation::ScaleFill},
    {"kLifeBarAnimationScaleMask", LifeBarAnimation::ScaleMask},
    {"kLifeBarAnimationRotate", LifeBarAnimation::Rotate},
};

double field(const Value& table, const char* key, double fallback) { return table[key].numberOr(fallback); }

// Turns a style that yields no display object into an error naming the image's role, so callers
// can use the result without a null check.
DisplayObjectPtr imageOf(const Value& style, const char* what) {
    auto image = QKStyle::newImage(style).as<DisplayObject>();
    if (!image) throw Error(std::string("ERROR : QKLifeBar : new - cant make the ") + what + " image");
    return image;
}

// Adds ".png" when the last path part has no extension. A dot in a folder name does not count:
// "v1.2/mask" becomes "v1.2/mask.png", while "a/mask.jpg" is kept as it is.
std::string maskFileName(const std::string& name) {
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name + ".png" : name;
}

}  // namespace

// With a nonzero speed and no fixed time, the duration follows the distance: 50 at speed 0.5 takes
// 100. Otherwise animationTime applies, or the tween's default time when none is set. A fixed time
// holds for each step of a chain, not for the whole change, so a change across three images takes
// three times as long.
double LifeBar::timeFor(double distance) const {
    if (speed_ && *speed_ != 0 && !isFixedTime_) return distance / *speed_;
    return animationTime_.value_or(ImprovedTweenOptions{}.time);
}

// Brings one fill image, or the group's mask, to `fraction` of its range, where 0 is empty and 1
// is full. Without animation the properties are set and `done` runs before this returns; with
// animation `done` runs when the tween completes. The distance is measured from the current state,
// so a change that interrupts another starts from where the image stands. It is in the units of
// the property (position, scale or degrees), so the same speed gives very different durations for
// different animations.
void LifeBar::animate(std::size_t index, double fraction, bool animated, std::function<void()> done) {
    // Throws when the index is out of range. The mask animations do not use the image, since all
    // fill images share the one mask of their group.
    const DisplayObjectPtr& image = fillImages_.at(index);
    ImprovedTweenOptions tween;
    tween.transition = transition_;
    double distance = 0;
    switch (animation_) {
        case LifeBarAnimation::Move: {
            // Linear between the two ends: from -100 to 0, a fraction of 0.25 gives -75.
            const double x = initialX_ + fraction * (finalX_ - initialX_);
            const double y = initialY_ + fraction * (finalY_ - initialY_);
            if (!animated) {
                image->setPosition(x, y);
                break;
            }
            distance = std::hypot(x - image->x(), y - image->y());
            tween.target(TweenProperty::x, x).target(TweenProperty::y, y);
            break;
        }
        case LifeBarAnimation::MoveMask: {
            const double x = initialX_ + fraction * (finalX_ - initialX_);
            const double y = initialY_ + fraction * (finalY_ - initialY_);
            if (!animated) {
                fillGroup_->setMaskX(x);
                fillGroup_->setMaskY(y);
                break;
            }
            distance = std::hypot(x - fillGroup_->maskX(), y - fillGroup_->maskY());
            tween.target(TweenProperty::maskX, x).target(TweenProperty::maskY, y);
            break;
        }
        case LifeBarAnimation::ScaleFill:
        case LifeBarAnimation::ScaleMask: {
            const bool mask = animation_ == LifeBarAnimation::ScaleMask;
            const double baseX = mask ? maskScaleX_ : fillXScale_, baseY = mask ? maskScaleY_ : fillYScale_;
            // An axis takes part only when its orientation is at least 0.01 in size; the other
            // axis keeps its full base scale. With orientation (1, 0), base scale 2 and fraction
            // 0.5, the result is x 1 and y 2.
            double sx = std::abs(orientationX_) >= 0.01 ? fraction * baseX : baseX;
            double sy = std::abs(orientationY_) >= 0.01 ? fraction * baseY : baseY;
            // Applied after the fraction, so it covers both an empty bar and a base scale of 0.
            if (sx == 0) sx = kTinyScale;
            if (sy == 0) sy = kTinyScale;
            const double nowX = mask ? fillGroup_->maskScaleX() : image->xScale();
            const double nowY = mask ? fillGroup_->maskScaleY() : image->yScale();
            if (!animated) {
                if (mask) {
                    fillGroup_->setMaskScaleX(sx);
                    fillGroup_->setMaskScaleY(sy);
                } else {
                    image->setXScale(sx);
                    image->setYScale(sy);
                }
                break;
            }
            distance = std::hypot(sx - nowX, sy - nowY);
            tween.target(mask ? TweenProperty::maskScaleX : TweenProperty::xScale, sx)
                .target(mask ? TweenProperty::maskScaleY : TweenProperty::yScale, sy);
            break;
        }
        case LifeBarAnimation::Rotate: {
            const double angle = initialAngle_ + fraction * (finalAngle_ - initialAngle_);
            if (!animated) {
                image->setRotation(angle);
                break;
            }
            distance = std::abs(angle - image->rotation());
            tween.target(TweenProperty::rotation, angle);
            break;
        }
    }
    // The properties were already set in the switch, so the step counts as arrived and no tween is
    // made.
    if (!animated) {
        if (done) done();
        return;
    }
    tween.time = timeFor(distance);
    tween.onComplete = Function::fromVoid([done = std::move(done)](const Values&) {
        if (done) done();
    });
    // The mask properties belong to the group, so these two animations tween the group instead of
    // the image.
    const bool onGroup = animation_ == LifeBarAnimation::MoveMask || animation_ == LifeBarAnimation::ScaleMask;
    slots_->startTransition(QKTransitionImproved::to(onGroup ? Value(fillGroup_) : Value(image), tween));
}

// Shows `value`, where each fill image stands for barValue and the images fill in list order. A
// rising value fills images from the first upwards, and a falling one empties them from the last
// downwards. The completion runs after the last step, which without animation is before this
// method returns. The bar must be owned by a shared_ptr, because the chain takes a weak pointer to
// it.
void LifeBar::setValue(double value, bool animated, Function completion) {
    // Comes first so that steps of an earlier call do not drive the same images as the new chain.
    slots_->cancelAllTransitions();
    const double previous = value_.value_or(0);
    const std::size_t images = fillImages_.size();
    // These defaults, the first image at fraction 0, are the result for a zero, negative or NaN
    // value, and for a barValue that is not positive, which would otherwise be a divisor.
    std::size_t count = 1;
    double fraction = 0;
    if (value > 0 && barValue_ > 0) {
        // With barValue 10 and three images, 25 gives c = 3 and fraction (25 - 20) / 10 = 0.5, so
        // two images are full and the third is half full. An exact multiple fills its image
        // instead of starting the next: 20 gives c = 2 and fraction 1.
        const double c = std::ceil(value / barValue_);
        fraction = (value - (c - 1) * barValue_) / barValue_;
        // The comparison is made in double, so a huge quotient is not converted to an integer; it
        // becomes images + 1, which the next block turns into a full bar.
        count = c > static_cast<double>(images) ? images + 1 : static_cast<std::size_t>(c);
    }
    // A value beyond the capacity shows the last image full: 35 with three images of 10 ends at
    // image 3, fraction 1.
    if (count > images) {
        count = images;
        fraction = 1;
    }
    // The value is stored as given, not clamped to the capacity, and the next call compares
    // against it to find its direction.
    value_ = value;

    // The steps as a chain run from the first: each starts when the one before has arrived; the
    // chain stops when the bar has gone.
    std::weak_ptr<LifeBar> weak = std::static_pointer_cast<LifeBar>(shared_from_this());
    struct Step {
        std::size_t index;
        double fraction;
    };
    std::vector<Step> steps;
    if (previous < value) {
        // Images above the target are emptied at once, without a tween, and those below it become
        // steps to full. Going from 5 to 25 with three images of 10 gives the steps image 1 to 1,
        // image 2 to 1, image 3 to 0.5.
        for (std::size_t i = images; i > count; --i) animate(i - 1, 0, false, {});
        for (std::size_t i = 1; i < count; ++i) steps.push_back({i - 1, 1});
    } else {
        // The mirror case, also taken when the value is unchanged: images below the target are
        // filled at once and those above are emptied from the last. Going from 25 to 5 gives image
        // 3 to 0, image 2 to 0, image 1 to 0.5.
        for (std::size_t i = 1; i < count; ++i) animate(i - 1, 1, false, {});
        for (std::size_t i = images; i > count; --i) steps.push_back({i - 1, 0});
    }
    // The target image always comes last, so there is at least one step and the chain has a place
    // to run the completion.
    steps.push_back({count - 1, fraction});

    // The function refers to itself only through a weak pointer, since a strong one would form a
    // cycle and keep it alive for good. The local `chain` keeps it alive for the first call.
    auto chain = std::make_shared<std::function<void(std::size_t)>>();
    *chain = [weak, steps, animated, completion,
              chainWeak = std::weak_ptr<std::function<void(std::size_t)>>(chain)](std::size_t at) {
        auto bar = weak.lock();
        if (!bar) return;
        // The last step passes the caller's completion on instead of a next link.
        if (at + 1 == steps.size()) {
            bar->animate(steps[at].index, steps[at].fraction, animated, [completion] {
                if (completion) completion({});
            });
            return;
        }
        // The next link holds the chain while a tween of this one runs.
        auto self = chainWeak.lock();
        bar->animate(steps[at].index, steps[at].fraction, animated, [self, at] {
            if (self) (*self)(at + 1);
        });
    };
    (*chain)(0);
}

void LifeBar::stop() { slots_->cancelAllTransitions(); }
void LifeBar::pause() { slots_->pauseAllTransitions(); }
void LifeBar::resume() { slots_->resumeAllTransitions(); }

namespace {

// pause, resume and stop as fields; nil for any other name.
template <class Bar>
Value stepOperation(const Bar& self, const char* who, std::string_view name) {
    using Step = void (Bar::*)();
    // The member pointers are taken from Bar, so each class that uses this template gets the
    // operations it declares or inherits itself.
    for (const auto& entry :
         {std::pair<std::string_view, Step>{"pause", &Bar::pause}, {"resume", &Bar::resume}, {"stop", &Bar::stop}}) {
        if (name == entry.first) {
            // The step is copied into the operation because the list it comes from is gone by the
            // time a caller runs it.
            return operationField<Bar>(self, who, name, [step = entry.second](Bar& bar, const Values&) -> Values {
                (bar.*step)();
                return {};
            });
        }
    }
    return {};
}

}  // namespace

Value LifeBar::getProperty(std::string_view name) const {
    if (name == "setValue") {
        return operationField<LifeBar>(*this, kWhere, name, [](LifeBar& bar, const Values& a) -> Values {
            bar.setValue(numberArgument(a, 0, "setValue"), arg(a, 1).truthy(), functionArgument(a, 2, "setValue"));
            return {};
        });
    }
    // A nil answer means the name is not a step operation, and the lookup goes on with the plain
    // fields.
    if (Value step = stepOperation(*this, kWhere, name); !step.isNil()) return step;
    if (name == "value") return value_ ? Value(*value_) : Value();
    if (name == "barValue") return Value(barValue_);
    if (name == "totalValue") return totalValue_;
    if (name == "fillGroup") return Value(fillGroup_);
    if (name == "initialX") return Value(initialX_);
    if (name == "finalX") return Value(finalX_);
    if (name == "initialY") return Value(initialY_);
    if (name == "finalY") return Value(finalY_);
    return Group::getProperty(name);
}

// Fills in the private state of both bar types. The labelled bar is made first and passed through
// the same build, so both share one setup.
struct LifeBarBuilder {
    // Needs QKStyle loaded, since the images come from it. The order of insertion sets the layers:
    // background, fill group, foreground. Bad options raise an error before any bar is returned.
    static LifeBarPtr build(const TablePtr& options, LifeBarPtr bar = std::make_shared<LifeBar>()) {
        const TablePtr opts = options ? options : Table::make();
        QKTable::insertDefaultKeys(
            opts,
            Table::make({{"fillImages", Value(Table::make())},
                         {"mask", "assets/General/mask_life_bar"},
                         {"maskScale", Value(Table::make({{"x", 1}, {"y", 1}}))},
                         {"initialValue", 0},
                         {"barValue", 0},
                         {"x", 0},
                         {"y", 0},
                         {"fillInset", Value(Table::make({{"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0}}))},
                         {"fillOffset", Value(Table::make({{"x", 0}, {"y", 0}}))},
                         {"fillScale", Value(Table::make({{"x", 1}, {"y", 1}}))},
                         {"fillAnchorX", 0.5},
                         {"fillAnchorY", 0.5},
                         {"speed", 1},
                         {"orientation", Value(Table::make({{"x", 1}, {"y", 0}}))},
                         {"initialAngle", 0},
                         {"finalAngle", 0},
                         {"animation", "kLifeBarAnimationMove"},
                         {"transition", "linear"}}));
        const OptionReader read(kWhere, Value(opts));
        bar->barValue_ = read.number("barValue", 0);
        // Kept just for the `totalValue` field here; setValue does not read it. The capacity of
        // the bar is barValue times the number of fill images.
        bar->totalValue_ = opts->get("totalValue");
        bar->speed_ = read.optionalNumber("speed");
        bar->isFixedTime_ = opts->get("isFixedTime").truthy();
        bar->animationTime_ = read.optionalNumber("animationTime");
        bar->transition_ = read.optionalString("transition").value_or("linear");
        bar->initialAngle_ = read.number("initialAngle", 0);
        bar->finalAngle_ = read.number("finalAngle", 0);
        const std::string animation = read.optionalString("animation").value_or("kLifeBarAnimationMove");
        bool known = false;
        for (const auto& a : kAnimations)
            if (animation == a.name) bar->animation_ = a.animation, known = true;
        if (!known) throw Error("ERROR : QKLifeBar : new - unknown animation " + animation);

        // At least one image is required because the geometry below reads the last image and
        // setValue always addresses one.
        const Value fillList = opts->get("fillImages");
        if (!fillList.isTable() || fillList.asTable()->length() == 0)
            throw Error("ERROR : QKLifeBar : new - fillImages needs at least one image");

        if (const Value bg = opts->get("backgroundImage"); !bg.isNil()) {
            auto image = imageOf(bg, "background");
            image->setPosition(0, 0);
            bar->insert(image);
        }

        bar->fillGroup_ = std::make_shared<Group>();
        const Value offset = opts->get("fillOffset");
        bar->fillGroup_->setPosition(field(offset, "x", 0), field(offset, "y", 0));
        bar->insert(bar->fillGroup_);

        double anchorX = read.number("fillAnchorX", 0.5), anchorY = read.number("fillAnchorY", 0.5);
        // A reference point, when given, takes the place of both anchor numbers.
        if (const Value ref = opts->get("fillReferencePoint"); !ref.isNil())
            std::tie(anchorX, anchorY) = QKUtil::convertReferencePointConstantsToAnchor(ref);
        const Value scale = opts->get("fillScale");
        bar->fillXScale_ = field(scale, "x", 1);
        bar->fillYScale_ = field(scale, "y", 1);
        const TablePtr list = fillList.asTable();
        // The list counts from 1 while fillImages_ counts from 0, so list entry 1 is the image at
        // index 0.
        for (std::size_t i = 1; i <= list->length(); ++i) {
            auto image = imageOf(list->get(i), "fill");
            image->setAnchorX(anchorX);
            image->setAnchorY(anchorY);
            image->setXScale(bar->fillXScale_);
            image->setYScale(bar->fillYScale_);
            bar->fillGroup_->insert(image);
            bar->fillImages_.push_back(image);
        }

        // The sign of the orientation picks the side from which the fill enters. With W 100, no
        // insets and x above 0, the fill moves from -100 to 0; with x below 0 it moves from 100 to
        // 0; with x at 0 the width is not used. The ends are taken from the last fill image and
        // shared by all of them.
        const Value orientation = opts->get("orientation");
        bar->orientationX_ = field(orientation, "x", 1);
        bar->orientationY_ = field(orientation, "y", 0);
        const Value inset = opts->get("fillInset");
        const DisplayObjectPtr& last = bar->fillImages_.back();
        const double W = last->contentWidth() * bar->fillXScale_, H = last->contentHeight() * bar->fillYScale_;
        const double left = field(inset, "left", 0), top = field(inset, "top", 0);
        bar->initialX_ = left + (bar->orientationX_ > 0 ? -W : bar->orientationX_ < 0 ? W : 0);
        bar->finalX_ = -field(inset, "right", 0);
        bar->initialY_ = top + (bar->orientationY_ > 0 ? -H : bar->orientationY_ < 0 ? H : 0);
        bar->finalY_ = -field(inset, "bottom", 0);

        const Value maskScale = opts->get("maskScale");
        bar->maskScaleX_ = field(maskScale, "x", 1);
        bar->maskScaleY_ = field(maskScale, "y", 1);
        const Value mask = opts->get("mask");
        // A mask that is not a string leaves the fill group unmasked, which is accepted except for
        // the two animations that work on the mask itself.
        if (mask.isString()) {
            const std::string file = maskFileName(mask.asString());
            const BitmapPtr bitmap = display::loadBitmap(file);
            if (!bitmap) throw Error("ERROR : QKLifeBar : new - cant find the mask " + file);
            bar->fillGroup_->setMask(bitmap, 1);
            const Value maskOffset = opts->get("maskOffset");
            // With the MoveMask animation the setValue at the end of the build replaces this
            // position with one between the initial and final ends.
            bar->fillGroup_->setMaskX(field(maskOffset, "x", 0));
            bar->fillGroup_->setMaskY(field(maskOffset, "y", 0));
            bar->fillGroup_->setMaskScaleX(bar->maskScaleX_);
            bar->fillGroup_->setMaskScaleY(bar->maskScaleY_);
        } else if (bar->animation_ == LifeBarAnimation::ScaleMask || bar->animation_ == LifeBarAnimation::MoveMask) {
            throw Error("ERROR : QKLifeBar : new - " + animation + " needs a mask");
        }

        if (const Value fg = opts->get("foregroundImage"); !fg.isNil()) {
            auto image = imageOf(fg, "foreground");
            image->setPosition(0, 0);
            bar->insert(image);
        }

        // The slots must exist before setValue, which begins by cancelling the transitions they
        // hold. The geometry, scales and mask above must be complete by then as well.
        bar->slots_ = QKTransitionImproved::addImprovedTransitionControlsToTable(Value(bar));
        bar->setPosition(read.number("x", 0), read.number("y", 0));
        bar->setValue(read.number("initialValue", 0), false);
        return bar;
    }

    static LabeledLifeBarPtr buildLabeled(const TablePtr& options) {
        const TablePtr opts = options ? options : Table::make();
        // These defaults go in before build adds its own to the same table, so the labelled bar
        // keeps its own mask file and its animationTime of 200. That time matters only when
        // isFixedTime is set or the speed is 0.
        QKTable::insertDefaultKeys(
            opts,
            Table::make({{"mask", "assets/General/mask_loading_bar"},
                         {"initialValue", 0},
                         {"barValue", 0},
                         {"totalValue", 0},
                         {"x", 0},
                         {"y", 0},
                         {"fillInset", Value(Table::make({{"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0}}))},
                         {"fillOffset", Value(Table::make({{"x", 0}, {"y", 0}}))},
                         {"speed", 1},
                         {"orientation", Value(Table::make({{"x", 1}, {"y", 0}}))},
                         {"animation", "kLifeBarAnimationMove"},
                         {"isFixedTime", false},
                         {"animationTime", 200},
                         {"transition", "linear"},
                         {"labelStyle", 1},
                         {"labelOffset", Value(Table::make({{"x", 0}, {"y", 0}}))},
                         {"labelFormat", "%s/%s"},
                         {"valueLabelFormat", "%d"},
                         {"totalLabelFormat", "%d"},
                         {"anchorX", 0.5},
                         {"anchorY", 0.5}}));
        const OptionReader read(kWhere, Value(opts));
        auto bar = std::make_shared<LabeledLifeBar>();
        bar->labelFormat_ = read.optionalString("labelFormat").value_or("%s/%s");
        // The label does not exist yet while this runs, so the initial value set in build reaches
        // the fill alone.
        build(opts, bar);
        double anchorX = read.number("anchorX", 0.5), anchorY = read.number("anchorY", 0.5);
        if (const Value ref = opts->get("labelReferencePoint"); !ref.isNil())
            std::tie(anchorX, anchorY) = QKUtil::convertReferencePointConstantsToAnchor(ref);
        // The format is made in two passes. With a total of 100 and the default formats, the total
        // becomes "100" and then "%s/%s" becomes "%d/100", which leaves one placeholder for the
        // counter to fill with the current value.
        const std::string total =
            formatArgs(read.optionalString("totalLabelFormat").value_or("%d"), opts->get("totalValue").numberOr(0));
        const std::string format =
            formatArgs(bar->labelFormat_, read.optionalString("valueLabelFormat").value_or("%d"), total);
        const Value offset = opts->get("labelOffset");
        bar->label_ = QKStyle::newUpdatableText(Table::make({{"style", opts->get("labelStyle")},
                                                             {"value", 0},
                                                             {"stringFormat", format},
                                                             {"anchorX", anchorX},
                                                             {"anchorY", anchorY},
                                                             {"x", field(offset, "x", 0)},
                                                             {"y", field(offset, "y", 0)}}));
        // Inserted after build has finished, so the label lies above the foreground image.
        bar->insert(bar->label_);
        return bar;
    }
};

// Drives the label's counter and then the fill. The counter comes first because its duration
// depends on the value shown before this call.
void LabeledLifeBar::setValue(double value, bool animated) {
    TextCounter* counter = QKText::counterOf(label_);
    if (counter) {
        if (animated) {
            const double d = value - previousValue().value_or(0);
            // Converts the change of value into the distance the fill would move: with barValue
            // 100, ends 100 apart and a change of 50, that is 50. A barValue of 0 gives no
            // distance instead of a division by zero.
            const double dx = barValue() == 0 ? 0 : d * (finalX() - initialX()) / barValue();
            const double dy = barValue() == 0 ? 0 : d * (finalY() - initialY()) / barValue();
            const auto speed = speedValue();
            // The count runs 1.5 times as fast as the distance alone would give: a distance of 50
            // at speed 1 takes about 33 instead of 50. Since hypot is never negative, a falling
            // value gets a positive time too. A missing or zero speed gives 200.
            const double time = speed && *speed != 0 ? std::hypot(dx, dy) / (*speed * 1.5) : 200;
            counter->setValue(value, time, 20);
        } else {
            counter->setValue(value);
        }
    }
    LifeBar::setValue(value, animated);
}

// Like pause and resume below, handles the fill first and then the label's counter, if the label
// has one, so that neither runs on without the other.
void LabeledLifeBar::stop() {
    LifeBar::stop();
    if (TextCounter* counter = QKText::counterOf(label_)) counter->stop();
}

void LabeledLifeBar::pause() {
    LifeBar::pause();
    if (TextCounter* counter = QKText::counterOf(label_)) counter->pause();
}

void LabeledLifeBar::resume() {
    LifeBar::resume();
    if (TextCounter* counter = QKText::counterOf(label_)) counter->resume();
}

Value LabeledLifeBar::getProperty(std::string_view name) const {
    // The labelled bar's own setValue takes no completion; its steps reach the label's counting too.
    if (name == "setValue") {
        return operationField<LabeledLifeBar>(*this, kWhere, name, [](LabeledLifeBar& bar, const Values& a) -> Values {
            bar.setValue(numberArgument(a, 0, "setValue"), arg(a, 1).truthy());
            return {};
        });
    }
    if (Value step = stepOperation(*this, kWhere, name); !step.isNil()) return step;
    if (name == "label") return Value(label_);
    if (name == "labelFormat") return Value(labelFormat_);
    // Reached only for names not handled above. The base class answers `setValue` and the step
    // operations as well, but for the fill alone, so the checks above have to come first.
    return LifeBar::getProperty(name);
}

namespace QKLifeBar {

LifeBarPtr new_(const TablePtr& options) {
    // Loaded before the build, which makes its images through QKStyle.
    QKStyle::load();
    return LifeBarBuilder::build(options);
}

LabeledLifeBarPtr newLabeled(const TablePtr& options) {
    QKStyle::load();
    return LifeBarBuilder::buildLabeled(options);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        auto module = Table::make();
        module->set("new", Value(Function::fromValue([](const Values& a) {
                        const Value options = a.empty() ? Value() : a[0];
                        // Anything but a table becomes an empty one, and build then raises its
                        // error about missing fill images.
                        return Value(new_(options.isTable() ? options.asTable() : Table::make()));
                    })));
        module->set("newLabeled", Value(Function::fromValue([](const Values& a) {
                        const Value options = a.empty() ? Value() : a[0];
                        return Value(newLabeled(options.isTable() ? options.asTable() : Table::make()));
                    })));
        // Each constant holds its own name as a string, which is the form the `animation` option
        // expects.
        for (const auto& a : kAnimations) module->set(a.name, Value(a.name));
        return Value(module);
    });
}

}  // namespace QKLifeBar
}  // namespace qk
