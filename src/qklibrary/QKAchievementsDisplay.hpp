#pragma once

// A display group that shows each achievement the achievements manager completes (the global event
// "achievements", phase "completed") as a toast: a box of the style factory with a localised title,
// a description and an image, placed at (`notificationX`, `notificationY`), moved in by `animateIn`,
// then out by `animateOut` (both in the keyed tween slot "notificationTransition"), then removed.
// At most one toast exists at a time; the others wait in the queue, first in first out, and each
// starts only once the one before has been removed. With the defaults a toast enters over 1000 ms
// from 25 units above the top edge to 25 units below it, waits 500 ms and leaves over 1000 ms.
//
// Options (missing keys are filled into the caller's table; the screen defaults are the metrics of
// the moment the module first loaded in the run): `notificationX`, `notificationY`, `stylesheet`
// (whose `box` and `text` kinds resolve the style ids; an id the sheet lacks is used itself),
// `boxStyle`, `boxWidth`, `boxHeight`, `titleStyle`, `titleXOffset`, `titleYOffset`,
// `titleReferencePoint` (else `titleAnchorX`, `titleAnchorY`), `titleWidth`, `titleHeight`,
// `titleAlign`, the same for `description...`, `imageXOffset`, `imageYOffset`, `referencePoint` (else
// `anchorX`, `anchorY`) for the content group, `notificationXOffset`, `notificationYOffset`,
// `animateIn`, `animateOut` ({animationType, animationTime, animationDelay, x, y, onStart,
// onComplete}; the type kAchievementsDisplayAnimationTypeMove = 1 is a move, any other type does not
// animate and ends at once), `displayNotification` (true) and `achievementsManager`.
//
// The manager told about banners is the option `achievementsManager`, else the argument, else the
// global `AchievementsManager` the newest manager is bound to; while toasts are on, it is told not to
// ask the platform for its own completion banner (`setShowBanner` with the opposite flag).
//
// An achievement's `info` gives the toast's content: `titleLabel` or `title` with `titleOptions`,
// `descriptionLabel` or `description` with `descriptionOptions`, `image` (an image description). Each
// is optional; without any the toast is an empty box. The display holds its toast and its queue;
// the tweens and the listener hold the display weakly.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKAchievementsDisplay : public Group {
public:
    static constexpr const char* kModuleName = "QKAchievementsDisplay";
    static constexpr const char* kSlot = "notificationTransition";
    static constexpr const char* kAnimationTypeMoveName = "kAchievementsDisplayAnimationTypeMove";
    static constexpr double kAnimationTypeMove = 1;

    // `new`: fills the options, resolves the anchors, finds the manager, applies
    // `displayNotification`, adds the tween slots and starts listening.
    static std::shared_ptr<QKAchievementsDisplay> new_(const TablePtr& options = nullptr, const Value& manager = {});
    std::string typeName() const override { return "GroupObject"; }

    void displayAchievements(const TablePtr& achievements);
    void displayAchievement(const Value& achievement);
    void hideAchievement();
    DisplayObjectPtr newNotificationForAchievement(const Value& achievement);
    // Starts the animation of `object` in the slot `key`; `done` runs after the parameters'
    // `onComplete`, or at once for a type without animation.
    void animate(const DisplayObjectPtr& object, const Value& key, const Value& params, std::function<void()> done);
    void setDisplayNotification(bool flag);
    void enqueueAchievement(const Value& achievement);
    Value dequeueAchievement();
    void checkAchievementsQueue();
    void achievementsManagerListener(const Value& event);
    // Stops listening.
    void onStop();

    const TablePtr& options() const { return options_; }
    const DisplayObjectPtr& notification() const { return notification_; }
    std::size_t queueLength() const { return queue_.size(); }
    bool isStarted() const { return started_; }
    bool isDisplayingNotifications() const { return displayNotification_; }
    const Value& achievementsManager() const { return manager_; }

    // The dynamic face: the fields `queue` (a copy), `notification`, `achievementsManager`,
    // `displayNotification` and `started`, and the operations above, called with the display first
    // (`display:displayAchievement(a)`); an operation of a display that has gone does nothing.
    Value getProperty(std::string_view name) const override;

    // The module table {new}; loading it defines the global kAchievementsDisplayAnimationTypeMove.
    static Value makeModule();
    static void defineModule(const std::string& libPath);

private:
    void start();
    DisplayObjectPtr newLabel(const TablePtr& info, const char* prefix);

    TablePtr options_;
    std::deque<Value> queue_;
    DisplayObjectPtr notification_;
    Value manager_;
    bool displayNotification_ = true;
    bool started_ = false;
    Subscription listener_;
};

using QKAchievementsDisplayPtr = std::shared_ptr<QKAchievementsDisplay>;

}  // namespace qk
