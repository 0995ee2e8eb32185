#pragma once

// The style factory's level bar (`newLevelBar`): an experience gauge made of a level label
// ("LEVEL %02d" by default) with a bar to its right whose fill slides under a mask from `minX` (0 %)
// to `maxX` (100 %).
//
// Style (kind "levelBar"): `text` (the label's text style), `background` and `fill` (image
// descriptions), `mask` (the mask image file of the fill). Options and defaults: `style` 1,
// `styleSheet`, `levelStringFormat` "LEVEL %02d", `initialLevel` 1, `initialPercent` 0, `x` centerX,
// `y` centerY, `xOffset` 5 (gap between the label's right end and the bar), `yOffset` -3, `minX` 0,
// `maxX` 0. The options are filled in place.
//
// Steps queue: a `setPercentComplete` or `levelUp` made while an animation runs is appended to the
// action buffer and made later, first in first out. A step's completion marks the bar idle and then
// calls the step's callback when it has one, else starts the oldest queued action: a callback takes
// the place of the queue for that step. Filling runs 12 ms a percentage point (`timeFactor`) under
// the tween key "kFillTransition"; a decrease gets a negative time, which the tween engine completes
// on its next frame. `stop` cancels the running tween without its completion, so the bar stays busy
// with its queue kept (only a new bar or nothing else makes it idle again).
//
// Dynamic callers reach the operations by name, called as bar:operation(...): `levelString`,
// `setLevelString`, `setPercentComplete` and `levelUp` (a number and a callback, or an options
// table), `addCallbackToActionBuffer` (function), `getCallbackFromActionBuffer`, `pause`, `resume`,
// `stop`, `stopAllSounds`. A misused argument raises "bad argument #n to '<operation>' (...)".
//
// Errors: "ERROR : QKStyle : newLevelBar - Cant find level bar background" and "... fill", each with
// a line feed and the cause, when an image cannot be made; a style without a loadable mask raises
// "ERROR : QKStyle : newLevelBar - Cant find level bar mask" with the file named.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class ImprovedTransitionSlots;
class TimerControls;

struct LevelBarPercentOptions {
    double percent = 0;
    Function callback;
    Value sound;
    Value soundVolume;
    bool notAnimated = false;
    double timeFactor = 12;
    Function onStart;
    // From an options table (`percent`, `callback`, `sound`, `soundVolume`, `notAnimated`,
    // `timeFactor`, `onStart`); a wrong type raises "QKStyle: `percent` must be a number, ...".
    static LevelBarPercentOptions fromValue(const Value& options);
};

struct LevelBarLevelUpOptions {
    double level = 0;
    Function callback;
    Value sound, soundVolume;
    Value barSound, barSoundVolume;
    Function onStart;
    static LevelBarLevelUpOptions fromValue(const Value& options);
};

class LevelBar : public Group {
public:
    std::string typeName() const override { return "GroupObject"; }

    const DisplayObjectPtr& levelTextLabel() const { return label_; }
    const DisplayObjectPtr& fill() const { return fill_; }
    double minX() const { return minX_; }
    double maxX() const { return maxX_; }
    const std::string& levelStringFormat() const { return format_; }
    bool isBusy() const { return busy_; }
    // The last percentage asked for (nothing before the first step).
    std::optional<double> currentPercent() const { return currentPercent_; }
    // Every sound the bar has played.
    const std::vector<Value>& sounds() const { return sounds_; }
    std::size_t queuedActions() const { return actionBuffer_.size(); }

    std::string levelString(double level) const;
    // Shows `levelString`(level), the label keeping its anchor and position.
    void setLevelString(double level);

    void setPercentComplete(double percent, Function callback = {});
    void setPercentComplete(LevelBarPercentOptions options);
    void levelUp(double level, Function callback = {});
    void levelUp(LevelBarLevelUpOptions options);

    void addCallbackToActionBuffer(std::function<void()> action);
    // Removes and answers the oldest queued action, or an empty function.
    std::function<void()> getCallbackFromActionBuffer();

    void pause();
    void resume();
    void stop();
    void stopAllSounds();

    const std::shared_ptr<ImprovedTransitionSlots>& transitions() const { return slots_; }
    const std::shared_ptr<TimerControls>& timers() const { return timers_; }

    Value getProperty(std::string_view name) const override;

private:
    friend struct LevelBarBuilder;
    void finishStep(double targetX, const Function& callback, const Value& sound);

    DisplayObjectPtr label_;
    DisplayObjectPtr fill_;
    double minX_ = 0, maxX_ = 0;
    std::string format_ = "LEVEL %02d";
    std::deque<std::function<void()>> actionBuffer_;
    std::vector<Value> sounds_;
    bool busy_ = false;
    std::optional<double> currentPercent_;
    std::shared_ptr<ImprovedTransitionSlots> slots_;
    std::shared_ptr<TimerControls> timers_;
};
using LevelBarPtr = std::shared_ptr<LevelBar>;

namespace QKStyle {

LevelBarPtr newLevelBar(const TablePtr& options);
// Adds `newLevelBar` to a module table.
void addLevelBarConstructor(const TablePtr& module);

}  // namespace QKStyle
}  // namespace qk
