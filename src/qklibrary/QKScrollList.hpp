#pragma once

// Scroll lists: a one-dimensional list of display objects made by the caller, laid along a horizontal
// or a vertical axis and dragged with one finger.
//
// In focus mode (the default) one item is focused: it is moved onto the list's centre point and told
// so by the object event {name = "focus", phase = "got" or "lost", target = item}; when a drag ends
// the item nearest the centre is focused, and a quick drag moves the focus one item on. In free mode
// (`disableFocus`) the list coasts after a drag and stops at its borders. Items are made lazily, as
// the content comes near the screen, unless `disableLazy`; a list made with `disableLazy` and both
// section callbacks groups its items into sections with headers. A touch that was not a drag is
// handed to the item under its end point.
//
// The list group's only child is the items group, which holds, in child order, the items (in list
// order), the header group and an invisible hit area that takes the touches. Every item carries
// `index` (within its section; the item number in a lazy list) and `section` as fields.
//
// Parameters (one table, kept and read while the list lives): `numItems`, `itemCallback` (index,
// section) answering an item, `centerX`, `centerY` (all required); `scrollMaskFile`, `disableFocus`,
// `initialFocus` 1, `disableLazy`, `sectionHeaderCallback` (section), `sectionSizeCallback`
// (section), `headerPreviousOffSet` 0, `headerNextOffSet` 0, `xOffset` 0, `yOffset` 0 (the gap in
// front of every item along the axis), `leftBorder`, `rightBorder`, `topBorder`, `bottomBorder`
// (screen coordinates; free mode needs the two of its axis); the constructor writes `orientation`.
//
// Item positions count from 1 over the whole list; in a lazy list item number n sits at position
// n - lowestItemLoaded + 1.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"

namespace qk {

// The parameters as the list reads them when it is built (the table itself stays with the list,
// which reads its borders and `itemCallback` again while it lives).
struct ScrollListOptions {
    int numItems = 0;
    Function itemCallback;
    double centerX = 0, centerY = 0;
    Point orientation{1, 0};
    std::optional<std::string> scrollMaskFile;
    bool disableFocus = false;
    int initialFocus = 1;
    bool disableLazy = false;
    // Both are used only when both are functions (and the list is not lazy).
    Function sectionHeaderCallback, sectionSizeCallback;
    double headerPreviousOffSet = 0, headerNextOffSet = 0;
    double xOffset = 0, yOffset = 0;
    std::optional<double> leftBorder, rightBorder, topBorder, bottomBorder;

    // Raises "Error: missing input arguments!" without a number `numItems`, a function
    // `itemCallback` or numbers `centerX` and `centerY`; "QKScrollList: numItems must be a finite
    // number" (also `initialFocus`) for a count beyond a billion or not finite, of which a fraction
    // is dropped; " Index out of bounds" for an initial focus outside 1..numItems.
    static ScrollListOptions fromValue(const Value& params);
};

class ScrollList : public Group {
public:
    // (item, completion) — an animation that must call the completion at its end.
    using Animation = std::function<void(const DisplayObjectPtr& item, std::function<void()> done)>;

    std::string typeName() const override { return "ScrollList"; }

    const TablePtr& params() const { return params_; }
    const GroupPtr& itemsGroup() const { return itemsGroup_; }
    const GroupPtr& headerGroup() const { return headerGroup_; }
    const std::shared_ptr<Rect>& hitArea() const { return hitArea_; }
    Point orientation() const { return orientation_; }
    bool disableFocus() const { return disableFocus_; }
    bool lazy() const { return lazy_; }
    int targetNumItems() const { return targetNumItems_; }
    int lowestItemLoaded() const { return lowestItemLoaded_; }
    int numItemsLoaded() const { return numItemsLoaded_; }
    const std::vector<double>& itemsXPositions() const { return xPositions_; }
    const std::vector<double>& itemsYPositions() const { return yPositions_; }
    const DisplayObjectPtr& lastFocus() const { return lastFocus_; }
    bool isCoasting() const { return static_cast<bool>(frictionStep_); }

    // --- The list's operations ---
    // Free mode only: the items group's move within the borders of the axis.
    void moveGroup(double dx, double dy);
    // The item as an object or a number (the item number in a lazy list, else the position over all
    // sections); animated: nothing or false at once, true in 100 ms, a number in that many ms.
    void focusOnItem(const Value& target, const Value& animated = Value());
    // Section 1 when `section` is absent.
    void removeItemFromList(int index, std::optional<int> section = std::nullopt, bool animated = false,
                            Animation animation = nullptr);
    void addItemToList(int index, std::optional<int> section, const DisplayObjectPtr& item, bool animated = false);
    void alignWithMinBorder();
    void alignWithMaxBorder();
    // The created items in list order (a new list).
    std::vector<DisplayObjectPtr> getItems() const;
    DisplayObjectPtr getFocusedItem() const { return focusedItem_; }

    // --- The items group's operations ---
    // The first item, else the first section header, whose screen bounds hold the event's point.
    DisplayObjectPtr getItemUnderEvent(const Value& event) const;
    void focusOnItem(const Value& target, const Value& animated, bool isItemNumber);
    // Makes at most one item toward the side the view is about to advance to; nothing (nullopt) once
    // lazy creation is over.
    std::optional<bool> lazyLoad(double dx, double dy);
    int getClosestItem() const;
    int lockOnClosestItem();
    void lockOnNextItem(int position, bool forward);
    void startMovementWithSpeed(double vx, double vy, std::optional<double> minBorder, std::optional<double> maxBorder);
    void stopMovementWithSpeed();
    void moveGroup(double dx, double dy, std::optional<double> minBorder, std::optional<double> maxBorder);

    // The touch listener of the hit area; answers whether the touch is a drag.
    bool touch(const TablePtr& event);

private:
    friend struct ScrollListBuilder;
    ScrollList() = default;
    void build(const ScrollListOptions& options, const TablePtr& params);

    double extent(const DisplayObject& item) const;
    double along(Point p) const { return p.x * orientation_.x + p.y * orientation_.y; }
    bool horizontal() const { return orientation_.x != 0; }
    DisplayObjectPtr itemAt(int position) const;
    int itemCount() const;
    void placeNew(const DisplayObjectPtr& item, double& running);
    void appendLazy(const DisplayObjectPtr& item);
    void prependLazy(const DisplayObjectPtr& item);
    void rebuildPositions();
    void growHitArea(double by);
    Bounds screenBounds() const;
    DisplayObjectPtr resolveTarget(const Value& target, bool isItemNumber);
    void sendFocus(const DisplayObjectPtr& item, const char* phase);
    void loseFocus();
    std::optional<double> border(const char* name) const;
    std::optional<double> minBorder() const;
    std::optional<double> maxBorder() const;
    void moveObject(const DisplayObjectPtr& object, double dx, double dy, bool animated, std::function<void()> done);
    void finishRemoval(const DisplayObjectPtr& item, int index, int section, bool animated);

    TablePtr params_;
    GroupPtr itemsGroup_;
    GroupPtr headerGroup_;
    std::shared_ptr<Rect> hitArea_;
    Point orientation_{1, 0};
    bool disableFocus_ = false;
    double centerX_ = 0, centerY_ = 0;
    double xOffset_ = 0, yOffset_ = 0;
    std::optional<double> borderTop_, borderLeft_, borderBottom_, borderRight_;
    bool lazy_ = true;
    int targetNumItems_ = 0;
    int lowestItemLoaded_ = 1;
    int numItemsLoaded_ = 0;
    std::vector<double> xPositions_, yPositions_;
    std::vector<DisplayObjectPtr> headers_;
    DisplayObjectPtr focusedItem_;
    DisplayObjectPtr lastFocus_;
    Function frictionStep_;

    // The touch under way.
    std::optional<Point> lastPoint_;
    bool dragging_ = false;
    double touchStartTime_ = 0;
};

using ScrollListPtr = std::shared_ptr<ScrollList>;

namespace QKScrollList {

// Write `orientation` into the parameters and build the list. Raise "Error: missing input
// arguments!" without `numItems`, `itemCallback`, `centerX` or `centerY`, and " Index out of bounds"
// for an initial focus outside 1..numItems.
ScrollListPtr newHorizontalScrollList(const TablePtr& params);
ScrollListPtr newVerticalScrollList(const TablePtr& params);
// The dynamic forms: (params) or the positional (numItems, itemCallback, scrollMaskFile, params,
// disableFocus), whose values are written into the params given fourth.
ScrollListPtr newHorizontalScrollList(const Values& args);
ScrollListPtr newVerticalScrollList(const Values& args);

inline constexpr const char* kModuleName = "QKScrollList";
// Registers the module {newHorizontalScrollList, newVerticalScrollList} (the dynamic forms) under
// libPath .. "QKScrollList" unless the name has a definition.
void defineModule(const std::string& libPath);

}  // namespace QKScrollList
}  // namespace qk
