/*
 * Builds a progress bar out of fill images and moves or scales them to show a fraction. The
 * builder fills in the option defaults, works out where an image stands at fraction 0 and at
 * fraction 1, and sets the starting value last. From then on setValue turns a value into a
 * fraction, setPercent hands it to animate for the images in turn, and animate interpolates
 * between the two ends, at once or through a tween. The tweens run in the transition slots
 * attached to the bar, which stop, pause and resume act on together. Dynamic callers reach the
 * same operations through getProperty.
 */
#include "qklibrary/QKLoadingBar.hpp"

#include <cmath>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "qklibrary/QKOperationField.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTransitionImproved.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {

namespace {

constexpr const char* kWhere = "QKLoadingBar";
constexpr const char* kMove = "kLoadingBarAnimationMove";
constexpr const char* kScale = "kLoadingBarAnimationScale";

// A name that is neither constant gives Unknown; animate then leaves the image alone but still
// reports it done, so the count in setPercent comes out right.
LoadingBarAnimation animationNamed(const Value& name) {
    if (name == Value(kMove)) return LoadingBarAnimation::Move;
    if (name == Value(kScale)) return LoadingBarAnimation::Scale;
    return LoadingBarAnimation::Unknown;
}

// Throws rather than returning null, so the builder can use the image without a check of its own.
DisplayObjectPtr imageOf(const Value& style, const char* what) {
    auto image = QKStyle::newImage(style).as<DisplayObject>();
    if (!image) throw Error(std::string("ERROR : QKLoadingBar : new - cant make the ") + what + " image");
    return image;
}

}  // namespace

// Interpolates linearly between the ends stored in the fill: with initialX -100 and finalX 0, a
// fraction of 0.25 gives x -75. The fraction is used as it comes, so 1.2 runs past the end to x
// 20. Each path has to lead to one call of `done`, because setPercent counts them.
void LoadingBar::animate(const LoadingBarFill& fill, double fraction, bool animated, std::function<void()> done) {
    const DisplayObjectPtr& image = fill.image;
    ImprovedTweenOptions tween;
    tween.transition = transition_;
    double distance = 0;
    if (fill.animation == LoadingBarAnimation::Move) {
        const double x = fill.initialX + fraction * (fill.finalX - fill.initialX);
        const double y = fill.initialY + fraction * (fill.finalY - fill.initialY);
        if (!animated) {
            image->setPosition(x, y);
        } else {
            // The way is measured from where the image stands now, not from its initial end, so a
            // step begun in mid-move is timed by what is left to go.
            distance = std::hypot(x - image->x(), y - image->y());
            tween.target(TweenProperty::x, x).target(TweenProperty::y, y);
        }
    } else if (fill.animation == LoadingBarAnimation::Scale) {
        const double sx = fill.initialXScale + fraction * (fill.finalXScale - fill.initialXScale);
        const double sy = fill.initialYScale + fraction * (fill.finalYScale - fill.initialYScale);
        if (!animated) {
            image->setXScale(sx);
            image->setYScale(sy);
        } else {
            // Turns the change of scale into a length, so that it can be divided by a speed just
            // like the distance of a move.
            distance = std::hypot(image->contentWidth() * (sx - image->xScale()),
                                  image->contentHeight() * (sy - image->yScale()));
            tween.target(TweenProperty::xScale, sx).target(TweenProperty::yScale, sy);
        }
    } else {
        animated = false;  // an image without a known animation counts as done at once
    }
    if (!animated) {
        done();
        return;
    }
    // An entry without a speed takes the engine's default time rather than dividing by zero.
    const double speed = speed_ * fill.speed;
    // The time is the distance over the product of both speeds: 50 units at a bar speed of 1 and
    // an entry speed of 2 take 25 ms.
    if (speed != 0 && std::isfinite(speed)) tween.time = distance / speed;
    tween.onComplete = Function::fromVoid([done = std::move(done)](const Values&) { done(); });
    slots_->startTransition(QKTransitionImproved::to(Value(image), tween));
}

void LoadingBar::setValue(double value, bool animated, Function completion) {
    // With equal ends the division below would have a zero divisor, so the bar goes straight to
    // fraction 0.
    if (minValue_ == maxValue_) {
        value_ = 0;
        setPercent(0, false);
        return;
    }
    value_ = value;
    // Both differences are absolute, so a range that runs downwards works too: from 100 to 0, the
    // value 75 gives 25 / 100 = 0.25.
    setPercent(std::abs(value - minValue_) / std::abs(maxValue_ - minValue_), animated, std::move(completion));
}

// `percent_` takes the new fraction right away, while tweened images are still on their way to it.
// A direct call leaves `value_` as it was; only setValue changes both.
void LoadingBar::setPercent(double fraction, bool animated, Function completion) {
    percent_ = fraction;
    // The counter is shared by the copies of `done` and starts at the full number of images,
    // because an image set without a tween reports back before the loop reaches the next one. With
    // one image set at once and one tweened it goes from 2 to 1, then to 0 when the tween ends.
    auto left = std::make_shared<std::size_t>(fills_.size());
    auto done = [left, completion] {
        if (*left > 0 && --*left == 0 && completion) completion({});
    };
    // Without fill images no `done` would ever run, so the completion is called here.
    if (fills_.empty() && completion) completion({});
    for (const LoadingBarFill& fill : fills_) animate(fill, fraction, animated, done);
}

void LoadingBar::stop() { slots_->cancelAllTransitions(); }
void LoadingBar::pause() { slots_->pauseAllTransitions(); }
void LoadingBar::resume() { slots_->resumeAllTransitions(); }

namespace {

// pause, resume and stop as fields; nil for any other name.
template <class Bar>
Value stepOperation(const Bar& self, const char* who, std::string_view name) {
    using Step = void (Bar::*)();
    for (const auto& entry :
         {std::pair<std::string_view, Step>{"pause", &Bar::pause}, {"resume", &Bar::resume}, {"stop", &Bar::stop}}) {
        if (name == entry.first) {
            // The member pointer is captured by value, since the list it comes from is gone once
            // the loop ends.
            return operationField<Bar>(self, who, name, [step = entry.second](Bar& bar, const Values&) -> Values {
                (bar.*step)();
                return {};
            });
        }
    }
    return {};
}

}  // namespace

Value LoadingBar::getProperty(std::string_view name) const {
    if (name == "setValue" || name == "setPercent") {
        using Set = void (LoadingBar::*)(double, bool, Function);
        const Set set = name == "setValue" ? &LoadingBar::setValue : &LoadingBar::setPercent;
        // The closure keeps its own copy of the name, because the returned function can outlive
        // the characters that the view points to.
        return operationField<LoadingBar>(
            *this, kWhere, name, [set, op = std::string(name)](LoadingBar& bar, const Values& a) -> Values {
                (bar.*set)(numberArgument(a, 0, op), arg(a, 1).truthy(), functionArgument(a, 2, op));
                return {};
            });
    }
    // Nil means that the name is no step operation, and the search goes on with the plain
    // properties and then the group's.
    if (Value step = stepOperation(*this, kWhere, name); !step.isNil()) return step;
    if (name == "value") return Value(value_);
    if (name == "percent") return Value(percent_);
    if (name == "background") return Value(background_);
    if (name == "foreground") return Value(foreground_);
    return Group::getProperty(name);
}

struct LoadingBarBuilder {
    static LoadingBarPtr build(const TablePtr& options) {
        const TablePtr opts = options ? options : Table::make();
        const auto& s = QKStyle::screenAtLoad();
        // The defaults are written into the caller's own table, which still holds them after the
        // call. `fillImages` gets no default, hence the check that follows.
        QKTable::insertDefaultKeys(
            opts,
            Table::make(
                {{"initialValue", 0},
                 {"minValue", 0},
                 {"maxValue", 100},
                 {"x", s.centerX},
                 {"y", s.screenTop},
                 {"fillOffsetX", 0},
                 {"fillOffsetY", 0},
                 {"fillInsetLeft", 0},
                 {"fillInsetTop", 0},
                 {"fillInsetRight", 0},
                 {"fillInsetBottom", 0},
                 {"maxXScale", 1},
                 {"minXScale", 0.001},
                 {"maxYScale", 1},
                 {"minYScale", 0.001},
                 {"fillAnchorX", 0.5},
                 {"fillAnchorY", 0.5},
                 {"speed", 1},
                 {"animation", kMove},
                 {"transition", "linear"},
                 {"orientation", Value(Table::make({{"x", 1}, {"y", 0}}))},
                 {"maskProperties",
                  Value(Table::make(
                      {{"maskX", 0}, {"maskY", 0}, {"maskRotation", 0}, {"maskScaleX", 1}, {"maskScaleY", 1}}))}}));
        const OptionReader read(kWhere, Value(opts));
        const Value entries = opts->get("fillImages");
        if (!entries.isTable()) throw Error("ERROR : QKLoadingBar : new - fillImages is required");

        auto bar = std::make_shared<LoadingBar>();
        bar->minValue_ = read.number("minValue", 0);
        bar->maxValue_ = read.number("maxValue", 100);
        bar->speed_ = read.number("speed", 1);
        bar->transition_ = read.optionalString("transition").value_or("linear");

        // Children draw in the order of insertion, so the background has to go in before the fill
        // group and the foreground after it.
        if (const Value bg = opts->get("backgroundImage"); !bg.isNil()) {
            bar->background_ = imageOf(bg, "background");
            bar->insert(bar->background_);
        }
        auto fillGroup = std::make_shared<Group>();
        fillGroup->setPosition(read.number("fillOffsetX", 0), read.number("fillOffsetY", 0));
        bar->insert(fillGroup);

        double anchorX = read.number("fillAnchorX", 0.5), anchorY = read.number("fillAnchorY", 0.5);
        if (const Value ref = opts->get("fillReferencePoint"); !ref.isNil())
            std::tie(anchorX, anchorY) = QKUtil::convertReferencePointConstantsToAnchor(ref);
        const Value orientation = opts->get("orientation");
        const double ox = orientation["x"].numberOr(1), oy = orientation["y"].numberOr(0);
        const TablePtr list = entries.asTable();
        for (std::size_t i = 1; i <= list->length(); ++i) {
            const Value entry = list->get(i);
            const OptionReader e(kWhere, entry);
            // A number in the entry wins over the bar's option of the same name: with `minXScale`
            // 0.1 on the bar and 0.2 in one entry, that entry uses 0.2.
            auto own = [&](const char* key) { return e.numberOr(key).value_or(read.number(key, 0)); };
            LoadingBarFill fill;
            fill.image = imageOf(entry["image"], "fill");
            fill.image->setAnchorX(anchorX);
            fill.image->setAnchorY(anchorY);
            fillGroup->insert(fill.image);
            // The size has to be read before the final setValue, which may scale the image down.
            const double W = fill.image->contentWidth(), H = fill.image->contentHeight();
            fill.initialX = -own("fillInsetLeft");
            fill.finalX = own("fillInsetRight");
            fill.initialXScale = fill.finalXScale = own("maxXScale");
            // A positive orientation starts the image one width before its end: 200 wide with no
            // insets, it runs from x -200 to 0. A scaled one grows from `minXScale` to
            // `maxXScale`. With orientation 0 only the insets move it along this axis.
            if (ox > 0) fill.initialX -= W, fill.initialXScale = own("minXScale");
            // A negative orientation starts on the other side, from x 200 to 0 in the same
            // example, and a scaled image goes from `maxXScale` down to `minXScale`.
            if (ox < 0) fill.initialX += W, fill.finalXScale = own("minXScale");
            fill.initialY = -own("fillInsetTop");
            fill.finalY = own("fillInsetBottom");
            fill.initialYScale = fill.finalYScale = own("maxYScale");
            if (oy > 0) fill.initialY -= H, fill.initialYScale = own("minYScale");
            if (oy < 0) fill.initialY += H, fill.finalYScale = own("minYScale");
            // Read from the entry alone, without the bar's `speed` as a fallback, because animate
            // multiplies the two.
            fill.speed = e.numberOr("speed").value_or(0);
            fill.animation = animationNamed(entry["animation"].isNil() ? opts->get("animation") : entry["animation"]);
            bar->fills_.push_back(fill);
        }

        if (const Value mask = opts->get("mask"); mask.isString()) {
            const BitmapPtr bitmap = display::loadBitmap(mask.asString());
            if (!bitmap) throw Error("ERROR : QKLoadingBar : new - cant find the mask " + mask.asString());
            // The mask belongs to the group, which stays in place while the images move inside it,
            // so the visible window does not travel with the fill.
            fillGroup->setMask(bitmap, 1);
            const Value p = opts->get("maskProperties");
            fillGroup->setMaskX(p["maskX"].numberOr(0));
            fillGroup->setMaskY(p["maskY"].numberOr(0));
            fillGroup->setMaskRotation(p["maskRotation"].numberOr(0));
            fillGroup->setMaskScaleX(p["maskScaleX"].numberOr(1));
            fillGroup->setMaskScaleY(p["maskScaleY"].numberOr(1));
        }
        if (const Value fg = opts->get("foregroundImage"); !fg.isNil()) {
            bar->foreground_ = imageOf(fg, "foreground");
            bar->insert(bar->foreground_);
        }

        // Has to be set before the first animated step, stop, pause or resume, which all go
        // through `slots_`.
        bar->slots_ = QKTransitionImproved::addImprovedTransitionControlsToTable(Value(bar));
        bar->setPosition(read.number("x", 0), read.number("y", 0));
        // Comes last because it needs the range and the complete list of fills; it puts the images
        // in their starting state without a tween.
        bar->setValue(read.number("initialValue", 0), false);
        return bar;
    }
};

namespace QKLoadingBar {

LoadingBarPtr new_(const TablePtr& options) {
    QKStyle::load();
    return LoadingBarBuilder::build(options);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        auto module = Table::make();
        module->set("new", Value(Function::fromValue([](const Values& a) {
                        // Anything but a table counts as an empty one, so a call without options
                        // ends in the error about `fillImages`.
                        const Value options = a.empty() ? Value() : a[0];
                        return Value(new_(options.isTable() ? options.asTable() : Table::make()));
                    })));
        module->set(kMove, Value(kMove));
        module->set(kScale, Value(kScale));
        return Value(module);
    });
}

}  // namespace QKLoadingBar
}  // namespace qk
