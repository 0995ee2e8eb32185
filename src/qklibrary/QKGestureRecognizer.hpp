#pragma once

// Taps and swipes in eight directions over a parent display group, reported to the owner's callback
// once every touch taking part agrees (two fingers swiping right together report one right swipe with
// a count of two). The recognizer dispatches no event itself.
//
// A touch must begin inside the reference area `group` (|local x| < its width and |local y| < its
// height) to start recognising; once recognising, every touch's moves are recorded and classified by
// their displacement from where they began (y grows downwards; the rules in this order, the first that
// holds wins):
//   right        dx >= minH, |dy| <= vLimit          bottom right  dx >= minH, dy >= minV
//   upper right  dx >= minH, -dy >= minV            bottom left   -dx >= minH, dy >= minV
//   upper left   -dx >= minH, -dy >= minV           left          -dx >= minH, |dy| <= vLimit
//   down         dy >= minV, |dx| <= hLimit          up            -dy >= minV, |dx| <= hLimit
// (each with its strict sign: dx > 0 for the right-hand ones, and so on). A touch that lifts within
// `deltaLimitForTap` of its start on both axes is a tap. When every recorded touch carries the same
// gesture, recognition ends and `callback` (gesture, number of touches, the map id -> latest event)
// is called; when every recorded touch has ended without agreeing, recognition resets.
//
// Options (filled into the given table): `group`, `parentGroup` (required), `callback`,
// `minHorizontalDeltaForSwipe` 30, `verticalLimitForHorizontalSwipe` 20, `minVerticaDeltaForSwipe` 30,
// `horizontalLimitForVerticalSwipe` 20, `deltaLimitForTap` 10.
//
// `start` switches the stage's multitouch on and listens to the parent's touches (letting them through
// to what lies beneath); `stop` (keepMultitouch) stops, releases the focus of the touches still down
// and, unless asked to keep it, switches multitouch off.

#include <memory>
#include <set>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

inline constexpr const char* kGestureEvent = "gesture";
inline constexpr const char* kGestureTap = "kTap";
inline constexpr const char* kGestureSwipeLeft = "kSwipeLeft";
inline constexpr const char* kGestureSwipeUpperLeft = "kSwipeUpperLeft";
inline constexpr const char* kGestureSwipeUpperRight = "kSwipeUpperRight";
inline constexpr const char* kGestureSwipeBottomLeft = "kSwipeBottomLeft";
inline constexpr const char* kGestureSwipeBottomRight = "kSwipeBottomRight";
inline constexpr const char* kGestureSwipeRight = "kSwipeRight";
inline constexpr const char* kGestureSwipeDown = "kSwipeDown";
inline constexpr const char* kGestureSwipeUp = "kSwipeUp";

class QKGestureRecognizer : public Object {
public:
    static constexpr const char* kModuleName = "QKGestureRecognizer";

    // Raises qk::Error without `group` or `parentGroup` display objects.
    static std::shared_ptr<QKGestureRecognizer> new_(const Value& options);
    // Registers {new} and defines the gesture globals.
    static void defineModule(const std::string& libPath);

    std::string typeName() const override { return "QKGestureRecognizer"; }

    struct Thresholds {
        double minHorizontalDeltaForSwipe = 30;
        double verticalLimitForHorizontalSwipe = 20;
        double minVerticaDeltaForSwipe = 30;
        double horizontalLimitForVerticalSwipe = 20;
        double deltaLimitForTap = 10;
    };
    // The swipe a displacement makes, or nil.
    static Value classify(double dx, double dy, const Thresholds& t);

    const Thresholds& thresholds() const { return thresholds_; }
    bool isRecognizing() const { return startRecognizing_; }
    const std::set<double>& touchIDs() const { return touchIDs_; }
    // id -> the latest recorded event (empty before `start`).
    const TablePtr& touches() const { return touches_; }

    void start();
    void stop(bool keepMultitouch = false);
    bool touchEventListener(const TablePtr& event);
    void analiseGestures();
    void resetRecognitionIfNeeded();

private:
    Thresholds thresholds_;
    DisplayObjectPtr group_;
    DisplayObjectPtr parentGroup_;
    Value callback_;
    bool startRecognizing_ = false;
    std::set<double> touchIDs_;
    TablePtr touches_ = Table::make();
    Subscription listening_;
};

}  // namespace qk
