#pragma once

// Colour tweens: the fill colour of a display object tweened through a platform tween of a proxy
// value, and a colour feature whose components write the colour through to a display object.

#include <functional>
#include <memory>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class ColorFeature;

class QKColorTransition {
public:
    // Colours are lists of components between 0 and 1; from and to have three or four.
    struct Options {
        std::vector<double> fromColor{1, 1, 1, 1};
        std::vector<double> toColor{0, 0, 0, 1};
        double time = 1000;
        double delay = 0;
        // An easing of the platform's convention; nil means the platform's linear easing.
        Value easing;
        Value onComplete;
    };

    using Starter = std::function<Value(const Value& target, const TablePtr& params)>;
    // `callback`: the function that starts the colour tween, initially the platform's tween start.
    static Starter& callback();

    // Tweens the target's fill colour from `fromColor` to `toColor`; answers the platform tween.
    static Value colorTransition(const Value& target, const Options& options);
    static Value colorTransition(const Value& target);

    // Gives `object` a colour of four components, initially {1, 1, 1, 1}, applied to `displayObject`
    // as its fill whenever a component is written, and answers it.
    static std::shared_ptr<ColorFeature> addFeaturesTo(const Value& object, const DisplayObjectPtr& displayObject);
    static std::shared_ptr<ColorFeature> colorOf(const Value& object);
};

class ColorFeature {
public:
    explicit ColorFeature(const DisplayObjectPtr& displayObject);

    // Components by index 1 to 4 (0 past the end).
    double component(int index) const;
    // Writes one component and applies the whole colour.
    void setComponent(int index, double value);
    // Replaces the colour by the given components and applies it.
    void setColor(const std::vector<double>& components);
    const std::vector<double>& color() const { return color_; }

private:
    void apply();

    std::weak_ptr<DisplayObject> displayObject_;
    std::vector<double> color_{1, 1, 1, 1};
};

}  // namespace qk
