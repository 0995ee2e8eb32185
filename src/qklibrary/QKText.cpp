/*
 * Builds display texts from option tables and runs number counts on them. `newText` makes a single
 * platform text; the shadow builder calls it once for the main text and once per offset and
 * collects the results in a group. The counting builders fill defaults, derive the label, make the
 * text and attach a TextCounter last, because the counter needs a weak reference to its finished
 * owner. From there `setValue` starts a count and `tick` carries it on, writing each label back
 * through a callback.
 */
#include "qklibrary/QKText.hpp"

#include <cmath>

#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {

namespace {

Value field(const TablePtr& t, const char* name) { return t ? t->get(name) : Value(); }

// The record of one platform text, as the primitives hand it on.
TablePtr textRecord(const TablePtr& options, const Value& x, const Value& y, const Value& font, const Value& size) {
    // Each text gets a table of its own because `newText` writes `text` and `fontSize` into the
    // one it receives. Position, font and size are parameters since a shadow copy may differ from
    // the main text in them.
    return Table::make({{"label", field(options, "label")},
                        {"x", x},
                        {"y", y},
                        {"width", field(options, "width")},
                        {"height", field(options, "height")},
                        {"align", field(options, "align")},
                        {"font", font},
                        {"size", size}});
}

// The offsets of a shadow: one {x, y} (any component present, 0 included), else a list of them.
std::vector<Point> shadowOffsets(const Value& offset) {
    std::vector<Point> out;
    if (!offset.isTable()) return out;
    const TablePtr& t = offset.asTable();
    if (t->has("x") || t->has("y")) {
        out.push_back({t->get("x").numberOr(0), t->get("y").numberOr(0)});
        return out;
    }
    for (const Value& each : t->listValues()) {
        out.push_back({each["x"].numberOr(0), each["y"].numberOr(0)});
    }
    return out;
}

std::string textOf(const Value& v) { return v.isString() ? v.asString() : v.toString(); }

}  // namespace

void ShadowText::setFillColor(Color c) {
    if (main_) main_->setFillColor(c);
}

void ShadowText::setShadowTextColor(Color c) {
    for (const auto& s : shadows_) s->setFillColor(c);
}

void ShadowText::setText(const std::string& text) {
    if (main_) main_->setText(text);
    for (const auto& s : shadows_) s->setText(text);
}

Value ShadowText::getProperty(std::string_view name) const {
    if (name == "text" && main_) return Value(main_->text());
    return Group::getProperty(name);
}

bool ShadowText::setProperty(std::string_view name, const Value& value) {
    if (name == "text") {
        if (!value.isString() && !value.isNumber()) throw Error("ShadowText: `text` must be a string or a number");
        setText(textOf(value));
        return true;
    }
    return Group::setProperty(name, value);
}

struct ShadowTextBuilder {
    template <class T>
    static std::shared_ptr<T> build(const TablePtr& options) {
        auto group = std::make_shared<T>();
        display::place(nullptr, group);
        group->setAnchorChildren(true);
        const Value x = field(options, "x").isNil() ? Value(0) : field(options, "x");
        const Value y = field(options, "y").isNil() ? Value(0) : field(options, "y");
        const Value font = field(options, "font");
        const Value size = field(options, "size");
        group->main_ = QKText::newText(textRecord(options, x, y, font, size));
        // Index 1 is the back of the group, so the main text goes in first and each copy slips in
        // behind everything already there: offsets A then B leave the children as B, A, main.
        group->insert(1, group->main_);
        const Value shadowFont = field(options, "shadowFont").isNil() ? font : field(options, "shadowFont");
        const Value shadowSize = field(options, "shadowSize").isNil() ? size : field(options, "shadowSize");
        for (const Point& offset : shadowOffsets(field(options, "shadowOffset"))) {
            auto copy = QKText::newText(
                textRecord(options, x.numberOr(0) + offset.x, y.numberOr(0) + offset.y, shadowFont, shadowSize));
            group->insert(1, copy);
            group->shadows_.push_back(copy);
        }
        return group;
    }
};

// --- Counting ---

struct TextCounter::Count {
    // One count's state, shared by its ticks. `steps` may be fractional: 50 ms in steps of 20 ms
    // is 2.5, so the count ends at tick 3, the first not below it.
    double steps = 1;
    double increment = 0;
    double target = 0;
    double running = 0;
    int ticks = 0;
    double stepMs = 20;
    Function onComplete;
};

TextCounter::TextCounter(const DisplayObjectPtr& owner, std::function<void(const std::string&)> show, double value,
                         std::string stringFormat)
    : owner_(owner), show_(std::move(show)), value_(value), format_(std::move(stringFormat)) {}

std::string TextCounter::getLabel(double value) const { return formatString(format_, {Value(value)}); }

std::shared_ptr<TimerControls> TextCounter::timers() const {
    auto owner = owner_.lock();
    return owner ? QKTimer::addTimerControlsToTable(Value(owner)) : nullptr;
}

void TextCounter::setValue(double target, double durationMs, double stepMs, Function onComplete) {
    // Checked before anything changes, so a refused target leaves a count in progress running.
    if (!std::isfinite(target)) throw Error("QKText: setValue - the target must be a finite number");
    const double difference = target - value_;
    auto count = std::make_shared<Count>();
    // Counting 0 to 10 over 100 ms at 20 ms gives 5 steps of 2 and the values 2, 4, 6, 8, 10. When
    // the times are unusable (a duration of 0, a step below 1, NaN or infinite), `steps` stays 1
    // and the first tick lands on the target.
    if (stepMs >= 1 && durationMs > 0 && std::isfinite(durationMs) && std::isfinite(stepMs)) {
        count->steps = durationMs / stepMs;
    }
    count->increment = difference / count->steps;
    count->target = target;
    count->running = value_;
    count->stepMs = stepMs;
    count->onComplete = std::move(onComplete);
    // Comes before the equality test, so asking for the value already reached halts a running
    // count too; in that case the new `onComplete` is dropped uncalled.
    stop();
    if (difference == 0) return;
    tick(count);
}

void TextCounter::tick(const std::shared_ptr<Count>& count) {
    count->ticks += 1;
    count->running += count->increment;
    // The last tick takes the target itself, not the running sum, which may be off by rounding or,
    // with fractional steps, lie past the target.
    if (count->ticks >= count->steps) {
        value_ = count->target;
        show_(getLabel(count->target));
        // Called last, with `value_` on the target and no further tick scheduled, so the callback
        // can start the next count from here.
        if (count->onComplete) count->onComplete.call();
        return;
    }
    value_ = count->running;
    show_(getLabel(count->running));
    auto controls = timers();
    if (!controls) return;
    // The counter lives inside its text, so it is alive exactly while the text is: the step checks
    // the text first, and a text removed mid-count ends its count.
    std::weak_ptr<DisplayObject> owner = owner_;
    controls->startTimer(count->stepMs, Value(Function::fromVoid([this, owner, count](const Values&) {
                             // `alive` also holds the text for the whole tick, so a completion
                             // callback that drops the last other reference does not destroy the
                             // counter under it.
                             if (auto alive = owner.lock()) tick(count);
                         })));
}

void TextCounter::pause() {
    if (auto c = timers()) c->pauseAllTimers();
}
void TextCounter::resume() {
    if (auto c = timers()) c->resumeAllTimers();
}
void TextCounter::stop() {
    if (auto c = timers()) c->stopAllTimers();
}

Value CountingText::getProperty(std::string_view name) const {
    // During a count this answers the value of the latest tick. The counting classes override the
    // reading alone: writing a property does not reach the counter.
    if (name == "value") return Value(counter_->value());
    if (name == "stringFormat") return Value(counter_->stringFormat());
    return TextObject::getProperty(name);
}

Value CountingShadowText::getProperty(std::string_view name) const {
    if (name == "value") return Value(counter_->value());
    if (name == "stringFormat") return Value(counter_->stringFormat());
    return ShadowText::getProperty(name);
}

struct CountingTextBuilder {
    static TablePtr fillDefaults(TablePtr options, bool shadow) {
        auto defaults = Table::make({{"value", 0}, {"stringFormat", "%d"}, {"left", 0}, {"top", 0}});
        // With this default a counting shadow text given no `shadowOffset` still gets one copy,
        // right behind the main text, where `newShadowText` would make none.
        if (shadow) defaults->set("shadowOffset", Table::make({{"x", 0}, {"y", 0}}));
        options = QKTable::insertDefaultKeys(options ? options : Table::make(), defaults);
        if (!options->get("value").isNumber()) throw Error("QKText: `value` must be a number");
        if (!options->get("stringFormat").isString()) throw Error("QKText: `stringFormat` must be a string");
        // Replaces a `label` the caller gave: value 5 with the format "%d pts" starts as "5 pts".
        // The type checks come after the filling, so absent fields pass and wrong ones raise.
        options->set("label", formatString(options->get("stringFormat").asString(), {options->get("value")}));
        return options;
    }

    static CountingTextPtr plain(const TablePtr& given) {
        const TablePtr options = fillDefaults(given, false);
        options->set("text", options->get("label"));
        options->set("fontSize", options->get("size"));
        auto text = std::make_shared<CountingText>(TextOptions::fromValue(Value(options)));
        display::place(nullptr, text);
        std::weak_ptr<CountingText> weak = text;
        text->counter_ = std::make_unique<TextCounter>(
            text,
            [weak](const std::string& s) {
                // The text owns the counter and the counter owns this callback, so a strong
                // reference here would form a cycle that keeps the text alive for good.
                if (auto t = weak.lock()) t->setText(s);
            },
            options->get("value").asNumber(), options->get("stringFormat").asString());
        return text;
    }

    static CountingShadowTextPtr shadowed(const TablePtr& given) {
        const TablePtr options = fillDefaults(given, true);
        auto text = ShadowTextBuilder::build<CountingShadowText>(options);
        std::weak_ptr<CountingShadowText> weak = text;
        text->counter_ = std::make_unique<TextCounter>(
            text,
            [weak](const std::string& s) {
                if (auto t = weak.lock()) t->setText(s);
            },
            options->get("value").asNumber(), options->get("stringFormat").asString());
        return text;
    }
};

namespace QKText {

TextObjectPtr newText(const TablePtr& given) {
    const TablePtr options = given ? given : Table::make();
    // Both writes go into the caller's table when there is one, so a `text` or `fontSize` already
    // in it is overwritten, even when `label` or `size` is absent.
    options->set("text", options->get("label"));
    options->set("fontSize", options->get("size"));
    return display::platformNewText(options);
}

TextObjectPtr newAutoAlignText(const TablePtr& options) { return newText(options); }

ShadowTextPtr newShadowText(const TablePtr& options) {
    return ShadowTextBuilder::build<ShadowText>(options ? options : Table::make());
}

CountingTextPtr newUpdatableText(const TablePtr& options) { return CountingTextBuilder::plain(options); }

CountingShadowTextPtr newUpdatableShadowText(const TablePtr& options) { return CountingTextBuilder::shadowed(options); }

TextCounter* counterOf(const DisplayObjectPtr& object) {
    // The counter belongs to the text and dies with it, so the pointer must not be kept longer.
    // The main text inside a counting shadow group is a plain text and answers null; pass the
    // group.
    if (auto t = std::dynamic_pointer_cast<CountingText>(object)) return &t->counter();
    if (auto t = std::dynamic_pointer_cast<CountingShadowText>(object)) return &t->counter();
    return nullptr;
}

Value makeModule() {
    // Anything but a table becomes a null options pointer, which each of the five constructors
    // takes as an empty table.
    auto options = [](const Values& a) { return arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr; };
    auto make = [options](auto constructor) {
        return Value(
            Function::fromValue([options, constructor](const Values& a) { return Value(constructor(options(a))); }));
    };
    return Value(Table::make({{"newText", make(newText)},
                              {"newAutoAlignText", make(newAutoAlignText)},
                              {"newShadowText", make(newShadowText)},
                              {"newUpdatableText", make(newUpdatableText)},
                              {"newUpdatableShadowText", make(newUpdatableShadowText)}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace QKText
}  // namespace qk
