#include "qklibrary/QKPowerBar.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKOperationField.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {

namespace {

constexpr const char* kWhere = "QKPowerBar";

DisplayObjectPtr requiredImage(const Value& style, const char* field) {
    const std::string message = std::string("ERROR : QKPowerBar : new - ") + field + " is required";
    if (style.isNil()) throw Error(message);
    auto image = QKStyle::newImage(style).as<DisplayObject>();
    if (!image) throw Error(message);
    return image;
}

}  // namespace

void PowerBar::dispatch(const char* phase) {
    kernel::runtime().dispatchEvent(Table::make(
        {{"name", "powerBar"}, {"target", Value(shared_from_this())}, {"phase", phase}, {"value", getValue()}}));
}

std::pair<double, double> PowerBar::getMarkerPositionForValue(double value) const {
    const double f = value / 100;
    return {initialX_ + f * (finalX_ - initialX_), initialY_ + f * (finalY_ - initialY_)};
}

double PowerBar::getValue() const {
    const double L = std::hypot(finalX_ - initialX_, finalY_ - initialY_);
    if (L == 0) return 0;  // a track without length has one point: its start
    const double D = std::hypot(finalX_ - marker_->x(), finalY_ - marker_->y());
    return 100 * std::min(1.0, std::abs(L - D) / L);
}

void PowerBar::reset() { marker_->setPosition(initialX_, initialY_); }

void PowerBar::setValue(double value) {
    const auto [x, y] = getMarkerPositionForValue(value);
    marker_->setPosition(x, y);
}

void PowerBar::animateMarker(double x, double y, std::function<void()> completion) {
    ImprovedTweenOptions tween;
    tween.target(TweenProperty::x, x).target(TweenProperty::y, y);
    tween.time = std::hypot(x - marker_->x(), y - marker_->y()) / speed_;
    tween.onComplete = Function::fromVoid([completion = std::move(completion)](const Values&) {
        if (completion) completion();
    });
    slots_->startTransition(QKTransitionImproved::to(Value(marker_), tween));
}

void PowerBar::leg(const std::shared_ptr<int>& counter, std::optional<int> stopCount, std::optional<double> value,
                   bool towardsFinal) {
    std::weak_ptr<PowerBar> weak = std::static_pointer_cast<PowerBar>(shared_from_this());
    if (stopCount && *counter == *stopCount) {
        if (value) {
            const auto [x, y] = getMarkerPositionForValue(*value);
            animateMarker(x, y, [weak] {
                if (auto bar = weak.lock()) bar->stop();
            });
        } else {
            stop();
        }
        return;
    }
    if (*counter <= 0) {
        stop();
        return;
    }
    --*counter;
    animateMarker(towardsFinal ? finalX_ : initialX_, towardsFinal ? finalY_ : initialY_,
                  [weak, counter, stopCount, value, towardsFinal] {
                      if (auto bar = weak.lock()) bar->leg(counter, stopCount, value, !towardsFinal);
                  });
}

void PowerBar::start(std::optional<int> stopCount, std::optional<double> value) {
    leg(std::make_shared<int>(animationTimes_), stopCount, value, true);
    dispatch("start");
}

void PowerBar::startWithValue(double value, int legs) { start(animationTimes_ - legs, value); }

void PowerBar::stop() {
    slots_->cancelAllTransitions();
    dispatch("stop");
}

void PowerBar::pause() {
    slots_->pauseAllTransitions();
    dispatch("pause");
}

void PowerBar::resume() {
    slots_->resumeAllTransitions();
    dispatch("resume");
}

namespace {

// A whole count given to start or startWithValue; a count that is no whole number is never met.
std::optional<int> countArgument(const Values& a, std::size_t index, std::string_view name) {
    if (arg(a, index).isNil()) return std::nullopt;
    return asWhole(numberArgument(a, index, name), Whole::Exact);
}

// The bar's operations as its fields, called as bar:operation(...).
Value powerBarOperation(const PowerBar& self, std::string_view name) {
    using Body = std::function<Values(PowerBar&, const Values&)>;
    const auto operation = [&](Body body) { return operationField<PowerBar>(self, kWhere, name, std::move(body)); };
    if (name == "start") {
        return operation([](PowerBar& bar, const Values& a) -> Values {
            const std::optional<int> stopCount = countArgument(a, 0, "start");
            std::optional<double> value;
            if (!arg(a, 1).isNil()) value = numberArgument(a, 1, "start");
            // A stop count that is no whole number never equals the leg counter: every leg runs.
            bar.start(stopCount, stopCount ? value : std::nullopt);
            return {};
        });
    }
    if (name == "startWithValue") {
        return operation([](PowerBar& bar, const Values& a) -> Values {
            const double value = numberArgument(a, 0, "startWithValue");
            const std::optional<int> legs =
                arg(a, 1).isNil() ? std::optional<int>(0) : countArgument(a, 1, "startWithValue");
            if (legs) {
                bar.startWithValue(value, *legs);
            } else {
                bar.start();
            }
            return {};
        });
    }
    if (name == "setValue") {
        return operation([](PowerBar& bar, const Values& a) -> Values {
            bar.setValue(numberArgument(a, 0, "setValue"));
            return {};
        });
    }
    if (name == "getValue") {
        return operation([](PowerBar& bar, const Values&) -> Values { return {Value(bar.getValue())}; });
    }
    if (name == "getMarkerPositionForValue") {
        return operation([](PowerBar& bar, const Values& a) -> Values {
            const auto [x, y] = bar.getMarkerPositionForValue(numberArgument(a, 0, "getMarkerPositionForValue"));
            return {Value(x), Value(y)};
        });
    }
    if (name == "animateMarker") {
        return operation([](PowerBar& bar, const Values& a) -> Values {
            const Function completion = functionArgument(a, 2, "animateMarker");
            bar.animateMarker(numberArgument(a, 0, "animateMarker"), numberArgument(a, 1, "animateMarker"),
                              [completion] {
                                  if (completion) completion({});
                              });
            return {};
        });
    }
    using Step = void (PowerBar::*)();
    for (const auto& entry : {std::pair<std::string_view, Step>{"stop", &PowerBar::stop},
                              {"pause", &PowerBar::pause},
                              {"resume", &PowerBar::resume},
                              {"reset", &PowerBar::reset}}) {
        if (name == entry.first) {
            return operation([step = entry.second](PowerBar& bar, const Values&) -> Values {
                (bar.*step)();
                return {};
            });
        }
    }
    return {};
}

}  // namespace

Value PowerBar::getProperty(std::string_view name) const {
    if (Value operation = powerBarOperation(*this, name); !operation.isNil()) return operation;
    if (name == "marker") return Value(marker_);
    if (name == "initialX") return Value(initialX_);
    if (name == "finalX") return Value(finalX_);
    if (name == "initialY") return Value(initialY_);
    if (name == "finalY") return Value(finalY_);
    if (name == "speed") return Value(speed_);
    if (name == "animationTimes") return Value(animationTimes_);
    return Group::getProperty(name);
}

struct PowerBarBuilder {
    static PowerBarPtr build(const TablePtr& options) {
        const TablePtr opts = options ? options : Table::make();
        QKTable::insertDefaultKeys(opts, Table::make({{"markerInsetLeft", 0},
                                                      {"markerInsetTop", 0},
                                                      {"markerInsetRight", 0},
                                                      {"markerInsetBottom", 0},
                                                      {"speed", 0.25},
                                                      {"animationTimes", 10},
                                                      {"orientation", Value(Table::make({{"x", 0}, {"y", 1}}))}}));
        const OptionReader read(kWhere, Value(opts));
        auto bar = std::make_shared<PowerBar>();
        bar->speed_ = read.number("speed", 0.25);
        bar->animationTimes_ = read.wholeNumber("animationTimes", 10);
        auto background = requiredImage(opts->get("backgroundImage"), "backgroundImage");
        bar->insert(background);
        bar->marker_ = requiredImage(opts->get("markerImage"), "markerImage");
        bar->insert(bar->marker_);

        const Value orientation = opts->get("orientation");
        const double ox = orientation["x"].numberOr(0), oy = orientation["y"].numberOr(1);
        const double bx = background->x(), by = background->y();
        const double w = background->contentWidth(), h = background->contentHeight();
        bar->initialX_ = bx + read.number("markerInsetLeft", 0);
        bar->finalX_ = bx - read.number("markerInsetRight", 0);
        if (ox > 0) bar->initialX_ -= w / 2, bar->finalX_ += w / 2;
        if (ox < 0) bar->initialX_ += w / 2, bar->finalX_ -= w / 2;
        bar->initialY_ = by + read.number("markerInsetTop", 0);
        bar->finalY_ = by - read.number("markerInsetBottom", 0);
        if (oy > 0) bar->initialY_ -= h / 2, bar->finalY_ += h / 2;
        if (oy < 0) bar->initialY_ += h / 2, bar->finalY_ -= h / 2;

        bar->slots_ = QKTransitionImproved::addImprovedTransitionControlsToTable(Value(bar));
        bar->reset();
        return bar;
    }
};

namespace QKPowerBar {

PowerBarPtr new_(const TablePtr& options) {
    QKStyle::load();
    return PowerBarBuilder::build(options);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        auto module = Table::make();
        module->set("new", Value(Function::fromValue([](const Values& a) {
                        const Value options = a.empty() ? Value() : a[0];
                        return Value(new_(options.isTable() ? options.asTable() : Table::make()));
                    })));
        return Value(module);
    });
}

}  // namespace QKPowerBar
}  // namespace qk
