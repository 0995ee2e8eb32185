#pragma once

// The ready-made widget toolkit's scroll view: a rectangle of the screen through which a larger
// content is dragged, with momentum after the finger leaves, a rubber band past the edges (when
// bouncing is on) and a spring back to them. The content is clipped to the rectangle, for drawing
// and for touches.
//
// Options (the toolkit's): `left`, `top` (or `x`, `y` for the centre), `width`, `height` (default
// the content area), `scrollWidth`, `scrollHeight` (the content's size; by default the size of what
// is inserted, plus the paddings), `topPadding`, `bottomPadding`, `leftPadding`, `rightPadding`,
// `horizontalScrollDisabled`, `verticalScrollDisabled`, `isBounceEnabled` (true), `friction`
// (0.972 a frame), `hideBackground`, `backgroundColor` (or `bgColor`), `hideScrollBar`, `isLocked`,
// `listener`, `id`. A `maskFile` is not needed: the view clips to its rectangle itself.
//
// Touches: a touch that begins in the view takes the stage's focus for that touch and drags the
// content; a control inside the view that took the touch first can hand it over with `takeFocus`
// once the finger has moved. The listener gets {name = "scrollView", phase = "began" | "moved" |
// "ended", target, x, y} for the drag, and {phase = "moved", limitReached = true, direction = "up" |
// "down" | "left" | "right"} when a scroll comes to an edge.

#include <functional>
#include <memory>
#include <string>

#include "platform/display/DisplayObject.hpp"

namespace qk {

class Loop;
class Rect;

struct ScrollViewOptions {
    double left = 0;
    double top = 0;
    double width = 320;
    double height = 480;
    double scrollWidth = 0;   // 0: the content's own width
    double scrollHeight = 0;  // 0: the content's own height
    double topPadding = 0, bottomPadding = 0, leftPadding = 0, rightPadding = 0;
    bool horizontalScrollDisabled = false;
    bool verticalScrollDisabled = false;
    bool isBounceEnabled = true;
    double friction = 0.972;
    bool hideBackground = false;
    Color backgroundColor{1, 1, 1, 1};
    bool hideScrollBar = false;
    bool isLocked = false;
    std::string id = "widget_scrollView";
    Function listener;

    // From the toolkit's options table (nil gives the defaults); raises qk::Error for a size that is
    // not a finite number or a colour of the wrong type.
    static ScrollViewOptions fromValue(const Value& options);
};

class ScrollView : public Group {
public:
    // The loop times the momentum and the animations; it must outlive the view.
    ScrollView(Loop& loop, ScrollViewOptions options);
    ~ScrollView() override;
    // Makes the view and inserts it into `parent` (none: the current stage).
    static std::shared_ptr<ScrollView> create(Loop& loop, ScrollViewOptions options, Group* parent = nullptr);
    // The toolkit's `newScrollView` (options table), on the current engine's loop and stage.
    static std::shared_ptr<ScrollView> newScrollView(const TablePtr& options);

    std::string typeName() const override { return "ScrollViewObject"; }

    // What scrolls: insert into it (or with `insertContent`).
    const std::shared_ptr<Group>& content() const { return content_; }
    void insertContent(const DisplayObjectPtr& object);

    // The content's offset: 0, 0 at the start; negative as it scrolls down and right.
    Point contentPosition() const;
    // Animates to the offset over `timeMs` (0: at once); `onComplete` runs at the end. The offset is
    // kept within the edges.
    void scrollToPosition(double x, double y, double timeMs = 400, std::function<void()> onComplete = nullptr);
    // "top", "bottom", "left" or "right". Raises qk::Error for another word.
    void scrollTo(const std::string& where, double timeMs = 400, std::function<void()> onComplete = nullptr);

    void setScrollWidth(double width);
    void setScrollHeight(double height);
    void setIsLocked(bool locked);
    bool isLocked() const { return options_.isLocked; }
    // Whether the content is moving by itself (momentum, spring or animation).
    bool isMoving() const;

    // Takes over a touch that a control inside the view had: the drag goes on from here.
    void takeFocus(const TablePtr& touchEvent);

    double viewWidth() const { return options_.width; }
    double viewHeight() const { return options_.height; }
    const std::string& id() const { return options_.id; }

private:
    struct State;
    bool onTouch(const TablePtr& event);
    void frame();
    // The lowest offsets allowed (0 is the highest).
    double minX() const;
    double minY() const;
    void place(double x, double y);
    void notify(const std::string& phase, const TablePtr& fields = nullptr);

    Loop& loop_;
    ScrollViewOptions options_;
    std::shared_ptr<Group> content_;
    std::shared_ptr<Rect> background_;
    std::shared_ptr<Rect> hitArea_;
    std::shared_ptr<Rect> scrollBar_;
    std::unique_ptr<State> state_;
    std::uint64_t hook_ = 0;
};

}  // namespace qk
