/*
 * Turns a colour tween into the tween of one number: `colorTransition` wraps the target in a
 * proxy, and each value the tween writes to the proxy mixes the two colours and paints the target.
 * `callback` holds the function that starts the tween, so replacing it redirects all later colour
 * tweens. `ColorFeature` works apart from this: it keeps a colour of its own and paints a display
 * object it holds weakly.
 */
#include "qklibrary/QKColorTransition.hpp"

#include <optional>

#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKTransition.hpp"

namespace qk {

namespace {

double componentOr(const std::vector<double>& color, std::size_t i, double fallback) {
    return i < color.size() ? color[i] : fallback;
}

// Sets a target's fill colour; a target without one (a group, a table without `setFillColor`) is
// left alone. With three components the alpha stays as it is.
void paintTarget(const Value& target, double r, double g, double b, std::optional<double> a) {
    if (auto display = target.as<DisplayObject>()) {
        if (dynamic_cast<Group*>(display.get())) return;
        display->setFillColor(r, g, b, a ? *a : display->fill().color.a);
        return;
    }
    if (target.isTable()) {
        Value set = target.asTable()->get("setFillColor");
        if (!set.isFunction()) return;
        Values args;
        args.reserve(5);
        // The table goes first, as the method's self; alpha is passed only when there is one, so
        // the method gets four or five arguments.
        args.push_back(target);
        for (double component : {r, g, b}) args.emplace_back(component);
        if (a) args.emplace_back(*a);
        set.asFunction()(args);
    }
}

// The value the platform tween runs from 0 to 1: every field reads as it, writing any field sets it
// and redraws the target.
class ColorScaleProxy : public DisplayObject {
public:
    ColorScaleProxy(Value target, std::vector<double> from, std::vector<double> to)
        : target_(std::move(target)), from_(std::move(from)), to_(std::move(to)) {}

    std::string typeName() const override { return "ColorScaleProxy"; }
    // A fresh proxy answers 0 whatever the name, which gives a tween to `colorScale` = 1 its
    // starting point.
    Value getProperty(std::string_view) const override { return Value(scale_); }
    bool setProperty(std::string_view, const Value& value) override {
        // A value that is not a number keeps the current scale, and the target is still repainted.
        scale_ = value.numberOr(scale_);
        redraw();
        return true;
    }

private:
    void redraw() {
        const double s = scale_;
        // Linear mix: from 0.2 to 0.8 at scale 0.25 gives 0.2 + 0.25 * 0.6 = 0.35. A component
        // missing in `to_` falls back to the starting one and so stays constant.
        auto mix = [&](std::size_t i) {
            const double f = componentOr(from_, i, 0);
            return f + s * (componentOr(to_, i, f) - f);
        };
        std::optional<double> alpha;
        // The starting colour decides whether alpha is painted: with three components there it is
        // left alone, even if `to_` has four. With four there and three in `to_`, it holds its
        // starting value.
        if (from_.size() >= 4) {
            const double f = from_[3];
            const double change = to_.size() >= 4 ? to_[3] - f : 0;
            alpha = f + s * change;
        }
        paintTarget(target_, mix(0), mix(1), mix(2), alpha);
    }

    Value target_;
    std::vector<double> from_;
    std::vector<double> to_;
    double scale_ = 0;
};

}  // namespace

QKColorTransition::Starter& QKColorTransition::callback() {
    // One starter is shared by all callers, and the returned reference lets them replace it.
    static Starter starter = [](const Value& target, const TablePtr& params) {
        return QKTransition::to(target, params);
    };
    return starter;
}

Value QKColorTransition::colorTransition(const Value& target) { return colorTransition(target, Options{}); }

Value QKColorTransition::colorTransition(const Value& target, const Options& options) {
    auto proxy = std::make_shared<ColorScaleProxy>(target, options.fromColor, options.toColor);
    Value easing = options.easing;
    // Without a platform the easing stays nil and is passed on so.
    if (easing.isNil() && QKTransition::hasPlatform()) easing = QKTransition::platform().easing("linear");
    const Value onComplete = options.onComplete;
    // The tween's completion keeps the proxy alive as long as the tween runs.
    Function complete([proxy, onComplete](const Values& args) {
        (void)proxy;
        return onComplete.isFunction() ? onComplete.asFunction()(args) : Values{};
    });
    auto params = Table::make({{"colorScale", 1},
                               {"time", options.time},
                               {"delay", options.delay},
                               {"transition", easing},
                               {"onComplete", complete}});
    return callback()(Value(std::static_pointer_cast<Object>(proxy)), params);
}

std::shared_ptr<ColorFeature> QKColorTransition::addFeaturesTo(const Value& object,
                                                               const DisplayObjectPtr& displayObject) {
    // Creating the feature paints nothing here; the display object takes the colour at the first
    // write.
    auto feature = std::make_shared<ColorFeature>(displayObject);
    attachFeature<ColorFeature>(object, feature);
    return feature;
}

std::shared_ptr<ColorFeature> QKColorTransition::colorOf(const Value& object) {
    return findFeature<ColorFeature>(object);
}

ColorFeature::ColorFeature(const DisplayObjectPtr& displayObject) : displayObject_(displayObject) {}

double ColorFeature::component(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) > color_.size()) return 0;
    return color_[static_cast<std::size_t>(index) - 1];
}

void ColorFeature::setComponent(int index, double value) {
    if (index < 1) throw Error("QKColorTransition : colour components are indexed from 1");
    // Writing past the end fills the gap with zeros: {0.5} with index 3 becomes {0.5, 0, value}.
    if (static_cast<std::size_t>(index) > color_.size()) color_.resize(static_cast<std::size_t>(index), 0);
    color_[static_cast<std::size_t>(index) - 1] = value;
    apply();
}

void ColorFeature::setColor(const std::vector<double>& components) {
    color_ = components;
    apply();
}

void ColorFeature::apply() {
    auto display = displayObject_.lock();
    // A colour shorter than three components is stored but not painted, and a display object that
    // is gone is skipped. A missing alpha paints as 1, whereas the tween keeps the object's own.
    if (!display || color_.size() < 3) return;
    display->setFillColor(color_[0], color_[1], color_[2], componentOr(color_, 3, 1));
}

}  // namespace qk
