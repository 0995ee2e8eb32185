#pragma once

// The library's text primitives: plain texts, texts with shadow copies behind them, and counting
// texts that run from one number to another in timed steps. The style factory builds its texts
// through them and then sets anchors, positions and colours on the result.
//
// Text options (a table; every field optional): `label`, `x`, `y`, `width`, `height`, `font`, `size`,
// `align`. The platform's text constructor is given that very table, with `text` (= `label`) and
// `fontSize` (= `size`) added to it.
//
// Shadow options add `shadowOffset` (one {x, y} or a list of them; a missing component counts 0),
// `shadowFont` [font] and `shadowSize` [size]; `x` and `y` default to 0. A shadow text without any
// offset has no copies: it is the main text alone in its group.
//
// Counting options add `value` [0] and `stringFormat` ["%d"], and fill `left` 0 and `top` 0 (and, for
// the shadow kind, `shadowOffset` {x 0, y 0}); the defaults are filled into the caller's table.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/TextObject.hpp"

namespace qk {

class TimerControls;

// A group whose children are positioned as one block: the main text in front, each shadow copy
// behind those made before it. Writing `text` (the property or `setText`) writes every copy;
// `setFillColor` colours the main text only, `setShadowTextColor` the copies.
class ShadowText : public Group {
public:
    std::string typeName() const override { return "ShadowText"; }

    const TextObjectPtr& main() const { return main_; }
    // In the order of their offsets.
    const std::vector<TextObjectPtr>& textShadows() const { return shadows_; }
    // The last shadow made, or null.
    TextObjectPtr shadow() const { return shadows_.empty() ? nullptr : shadows_.back(); }

    using DisplayObject::setFillColor;
    void setFillColor(Color c) override;
    bool takesFillColor() const override { return true; }
    void setShadowTextColor(Color c);
    void setShadowTextColor(double r, double g, double b, double a = 1) { setShadowTextColor(Color{r, g, b, a}); }
    void setText(const std::string& text);
    const std::string& text() const { return main_->text(); }

    Value getProperty(std::string_view name) const override;
    bool setProperty(std::string_view name, const Value& value) override;

private:
    friend struct ShadowTextBuilder;
    TextObjectPtr main_;
    std::vector<TextObjectPtr> shadows_;
};
using ShadowTextPtr = std::shared_ptr<ShadowText>;

// The counting of a counting text: the number shown, its format and the steps toward a target, run
// on the keyed timers of the text it belongs to (so pausing the text's timers pauses the count).
class TextCounter {
public:
    // `show` writes a text into the display object; the counter holds the object weakly.
    TextCounter(const DisplayObjectPtr& owner, std::function<void(const std::string&)> show, double value,
                std::string stringFormat);

    double value() const { return value_; }
    const std::string& stringFormat() const { return format_; }
    // The format applied to a value.
    std::string getLabel(double value) const;
    // Counts from the current value to `target` in ticks `stepMs` apart over `durationMs` (the first
    // at once, the last exactly on the target); a target equal to the value does nothing. A count in
    // progress stops where it is, without its callback.
    void setValue(double target, double durationMs = 0, double stepMs = 20, Function onComplete = {});
    void pause();
    void resume();
    void stop();
    // The keyed timers the steps run on.
    std::shared_ptr<TimerControls> timers() const;

private:
    struct Count;
    void tick(const std::shared_ptr<Count>& count);

    std::weak_ptr<DisplayObject> owner_;
    std::function<void(const std::string&)> show_;
    double value_;
    std::string format_;
};

class CountingText : public TextObject {
public:
    explicit CountingText(TextOptions options) : TextObject(std::move(options)) {}
    std::string typeName() const override { return "TextObject"; }
    TextCounter& counter() { return *counter_; }
    Value getProperty(std::string_view name) const override;

private:
    friend struct CountingTextBuilder;
    std::unique_ptr<TextCounter> counter_;
};
using CountingTextPtr = std::shared_ptr<CountingText>;

class CountingShadowText : public ShadowText {
public:
    TextCounter& counter() { return *counter_; }
    Value getProperty(std::string_view name) const override;

private:
    friend struct CountingTextBuilder;
    std::unique_ptr<TextCounter> counter_;
};
using CountingShadowTextPtr = std::shared_ptr<CountingShadowText>;

namespace QKText {

inline constexpr const char* kModuleName = "QKText";

// A platform text made from the options (on the current stage).
TextObjectPtr newText(const TablePtr& options);
TextObjectPtr newAutoAlignText(const TablePtr& options);
ShadowTextPtr newShadowText(const TablePtr& options);
CountingTextPtr newUpdatableText(const TablePtr& options);
CountingShadowTextPtr newUpdatableShadowText(const TablePtr& options);

// The counter of a counting text of either kind, or null.
TextCounter* counterOf(const DisplayObjectPtr& object);

// The module table: the five constructors, each taking one options table.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace QKText
}  // namespace qk
