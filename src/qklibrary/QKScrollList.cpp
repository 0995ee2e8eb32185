/*
 * Lays display objects out along one axis and scrolls them by dragging, by bringing an item to the
 * centre or by coasting. The items are the first children of one group, followed by the header
 * group and the hit area, so a position in the list is a child index, and scrolling moves that
 * group. In lazy mode the loaded items form one run of numbers, described by lowestItemLoaded_ and
 * numItemsLoaded_, which lazyLoad() extends at either end. The stored x and y positions mirror the
 * items, and getClosestItem() depends on them, so edits have to keep them in step.
 */
#include "qklibrary/QKScrollList.hpp"

#include <cmath>
#include <limits>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/tween/Transitions.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

// Travel along the list's axis, in content units, that turns a touch into a drag. A release must
// exceed it as well to count as a quick drag.
constexpr double kDragThreshold = 10;
// Items are loaded this far beyond the screen's edge, so they exist before they scroll into view.
constexpr double kLazyMargin = 100;
constexpr double kFocusTime = 100;
constexpr double kEditTime = 250;
// In milliseconds: a drag shorter than this may move the focus on by one item even if the content
// itself moved little.
constexpr double kQuickDrag = 500;
constexpr double kMinimumSpeed = 0.2;
// Applied once per frame while coasting. A speed of 10 goes 10, 9, 8.1 and so on, and falls below
// the minimum speed after 38 frames.
constexpr double kFriction = 0.9;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A count or an index from the caller is a finite number within a billion, of which a fraction is
// dropped.
constexpr int kCountLimit = 1000000000;

// A property that is missing or no number reads as 0, which matches no item numbered from 1.
int fieldInt(const DisplayObject& object, const char* name) { return clampToInt(object.getProperty(name).numberOr(0)); }

// The edges count as inside, so a point on the border between two items belongs to whichever is
// tested first.
bool contains(const Bounds& b, Point p) { return p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax; }

// "QKScrollList: numItems must be a finite number"; a value of another type keeps the text of the
// value's own conversion, "number expected, got string".
std::string listWording(const Misuse& m) {
    if (m.fault == Misuse::Fault::Absent || m.fault == Misuse::Fault::Type) {
        return "number expected, got " + std::string(m.got.typeName());
    }
    return std::string(m.where) + ": " + std::string(m.field) + " must be a finite number";
}

// Reads the counts and indexes of values in hand (a callback's answer, a focus target).
int countOf(const Value& v, const char* what) {
    return OptionReader("QKScrollList", Value(), &listWording).wholeNumberOf(v, what, Whole::Truncate, kCountLimit);
}

// Anything that is no function becomes an empty Function, which build() tests to choose between
// the layouts.
Function functionOr(const Value& v) { return v.isFunction() ? v.asFunction() : Function(); }

Values callFunction(const Value& f, const Values& args) { return f.asFunction()(args); }

}  // namespace

// --- Construction ---

struct ScrollListBuilder {
    // Building is kept out of the constructor because build() calls shared_from_this(), which
    // needs a shared_ptr that already owns the list.
    static ScrollListPtr make(const TablePtr& params) {
        const ScrollListOptions options = ScrollListOptions::fromValue(Value(params));
        ScrollListPtr list(new ScrollList());
        list->build(options, params);
        return list;
    }
};

ScrollListOptions ScrollListOptions::fromValue(const Value& params) {
    const TablePtr t = params.isTable() ? params.asTable() : nullptr;
    // These four have no default, and the plain asNumber() and asFunction() calls below rely on
    // this test having passed.
    if (!t || !t->get("numItems").isNumber() || !t->get("itemCallback").isFunction() || !t->get("centerX").isNumber() ||
        !t->get("centerY").isNumber()) {
        throw Error("Error: missing input arguments!");
    }
    const OptionReader read("QKScrollList", params, &listWording);
    ScrollListOptions o;
    const Value orientation = read.get("orientation");
    o.orientation = {orientation["x"].numberOr(1), orientation["y"].numberOr(0)};
    o.disableFocus = read.get("disableFocus").truthy();
    o.centerX = read.get("centerX").asNumber();
    o.centerY = read.get("centerY").asNumber();
    o.xOffset = read.numberOr("xOffset", 0);
    o.yOffset = read.numberOr("yOffset", 0);
    // The borders have no fallback: an unset one stays empty, which the movement code treats as no
    // limit on that side.
    o.topBorder = read.numberOr("topBorder");
    o.leftBorder = read.numberOr("leftBorder");
    o.bottomBorder = read.numberOr("bottomBorder");
    o.rightBorder = read.numberOr("rightBorder");
    o.disableLazy = read.get("disableLazy").truthy();
    o.numItems = read.wholeNumber("numItems", 0, Whole::Truncate, kCountLimit);
    o.initialFocus = read.wholeNumber("initialFocus", 1, Whole::Truncate, kCountLimit);
    // With numItems 0 even the default focus of 1 is out of range, so a list cannot be created
    // empty; it can only become empty through removals.
    if (o.initialFocus < 1 || o.initialFocus > o.numItems) {
        throw Error(" Index out of bounds");
    }
    o.itemCallback = read.get("itemCallback").asFunction();
    o.sectionHeaderCallback = functionOr(read.get("sectionHeaderCallback"));
    o.sectionSizeCallback = functionOr(read.get("sectionSizeCallback"));
    o.headerPreviousOffSet = read.numberOr("headerPreviousOffSet", 0);
    o.headerNextOffSet = read.numberOr("headerNextOffSet", 0);
    o.scrollMaskFile = read.stringOr("scrollMaskFile");
    return o;
}

void ScrollList::build(const ScrollListOptions& options, const TablePtr& params) {
    // The table itself is kept: border() and lazyLoad() read borders and the item callback from it
    // at each call, while the border fields below are a snapshot that focusOnItem() uses.
    params_ = params;
    orientation_ = options.orientation;
    disableFocus_ = options.disableFocus;
    centerX_ = options.centerX;
    centerY_ = options.centerY;
    xOffset_ = options.xOffset;
    yOffset_ = options.yOffset;
    borderTop_ = options.topBorder;
    borderLeft_ = options.leftBorder;
    borderBottom_ = options.bottomBorder;
    borderRight_ = options.rightBorder;
    lazy_ = !options.disableLazy;
    targetNumItems_ = options.numItems;
    const int initialFocus = options.initialFocus;

    itemsGroup_ = std::make_shared<Group>();
    insert(itemsGroup_);
    headerGroup_ = std::make_shared<Group>();

    const Function& makeItem = options.itemCallback;
    // Tags each item with its index and section. Adding and removing find their place through
    // these properties, not through the position.
    auto make = [&](int index, int section) {
        const auto item = arg(makeItem(Values{index, section}), 0).as<DisplayObject>();
        if (!item) {
            throw Error("QKScrollList: itemCallback answered no display object for item " + std::to_string(index));
        }
        item->setProperty("index", index);
        item->setProperty("section", section);
        return item;
    };

    double running = 0;
    const auto metrics = QKGlobals::screenMetrics();
    const Function& headerCallback = options.sectionHeaderCallback;
    const Function& sizeCallback = options.sectionSizeCallback;
    if (lazy_) {
        // Lazy layout starts at the focused item, not at item 1, and ends with the first item that
        // crosses the right or bottom edge; that item is counted too. The loops at the end of
        // build() fill in the rest.
        for (int n = initialFocus; n <= targetNumItems_; ++n) {
            placeNew(make(n, 1), running);
            ++numItemsLoaded_;
            const Bounds b = screenBounds();
            if (b.xMax > metrics.screenRight || b.yMax > metrics.screenBottom) break;
        }
        // Together with the count this describes the loaded run: starting at 5 with four items
        // placed means 5 to 8, and 9 is the next one to append.
        lowestItemLoaded_ = initialFocus;
    } else if (headerCallback && sizeCallback) {
        const double previousOffset = options.headerPreviousOffSet;
        const double nextOffset = options.headerNextOffSet;
        // In the sectioned layout numItems is the number of sections, and the size callback says
        // how many items each section has. Item indexes start again at 1 in every section.
        for (int s = 1; s <= targetNumItems_; ++s) {
            const auto header = arg(headerCallback(Values{s}), 0).as<DisplayObject>();
            const int count = countOf(arg(sizeCallback(Values{s}), 0), "a section size");
            if (header) {
                const double size = horizontal() ? header->width() : header->height();
                // With running 0, a header of 40, a previous offset of 5 and a next offset of 10
                // the centre is 25 and running moves on to 50.
                const double centre = running + size / 2 + previousOffset;
                header->setPosition(horizontal() ? centre : 0, horizontal() ? 0 : centre);
                header->setProperty("section", s);
                headerGroup_->insert(header);
                headers_.push_back(header);
                running += size + nextOffset;
            }
            for (int i = 1; i <= count; ++i) placeNew(make(i, s), running);
        }
        numItemsLoaded_ = itemCount();
    } else {
        for (int i = 1; i <= targetNumItems_; ++i) placeNew(make(i, 1), running);
        numItemsLoaded_ = itemCount();
    }

    // Goes in after the items, since itemCount() takes the children in front of this group as the
    // items.
    itemsGroup_->insert(headerGroup_);
    const Bounds b = itemsGroup_->localBounds();
    hitArea_ = std::make_shared<Rect>(b.empty() ? 0 : b.width(), b.empty() ? 0 : b.height());
    hitArea_->setAnchorX(0);
    hitArea_->setAnchorY(0);
    hitArea_->setPosition(b.empty() ? 0 : b.xMin, b.empty() ? 0 : b.yMin);
    // Not drawn, yet still hit by touches, so a drag can also start in the gaps between items.
    hitArea_->setVisible(false);
    hitArea_->setHitTestable(true);
    // The list owns the hit area and the hit area owns this listener, so a strong pointer here
    // would keep the list alive for ever.
    std::weak_ptr<ScrollList> weak = std::static_pointer_cast<ScrollList>(shared_from_this());
    hitArea_->addEventListener("touch", Function([weak](const Values& a) -> Values {
                                   const auto list = weak.lock();
                                   if (!list || !arg(a, 0).isTable()) return {false};
                                   return {list->touch(arg(a, 0).asTable())};
                               }));
    // Being a child of the moving group, the hit area scrolls along with the items it covers.
    itemsGroup_->insert(hitArea_);

    itemsGroup_->setPosition(centerX_, centerY_);
    if (options.scrollMaskFile) {
        const auto path = Engine::current().files().path(*options.scrollMaskFile, BaseDirectory::Resource);
        std::string error;
        const BitmapPtr mask = path.ok ? Bitmap::load(path.value.string(), &error) : nullptr;
        if (!mask) {
            throw Error("QKScrollList: cannot load the mask " + *options.scrollMaskFile +
                        (error.empty() ? "" : ": " + error));
        }
        setMask(mask, 1);
        setMaskX(centerX_);
        setMaskY(centerY_);
    }

    // Loads one item per round towards the far end. With a right edge and a width of 320 it
    // continues until the content's right edge reaches 580: the edge, plus the 100 margin, plus
    // half a screen.
    while (lazyLoad(metrics.screenWidth / 2, metrics.screenHeight / 2) == true) {
    }
    // The same towards the near end, down to a left edge of -260 on a screen from 0 to 320 or
    // until item 1 is loaded.
    while (lazyLoad(-metrics.screenWidth / 2, -metrics.screenHeight / 2) == true) {
    }
    // Runs last, because it needs the items, the group and the borders in place. A nil for the
    // animation means the group jumps there at once.
    focusOnItem(Value(initialFocus), Value(), true);
}

std::optional<double> ScrollList::border(const char* name) const { return numberIn(params_->get(name)); }

// The left border wins when both are set. The caller applies the one value to whichever axis is
// moving.
std::optional<double> ScrollList::minBorder() const {
    const auto left = border("leftBorder");
    return left ? left : border("topBorder");
}

std::optional<double> ScrollList::maxBorder() const {
    const auto right = border("rightBorder");
    return right ? right : border("bottomBorder");
}

// --- Items and positions ---

double ScrollList::extent(const DisplayObject& item) const {
    // The room an item takes on the axis, its size plus the gap: 50 wide with an xOffset of 10
    // makes 60. Inserting and removing shift the neighbours by this amount.
    return horizontal() ? item.width() + xOffset_ : item.height() + yOffset_;
}

int ScrollList::itemCount() const {
    // The items are the children before the header group.
    const int headerAt = itemsGroup_->indexOf(headerGroup_.get());
    // A header group at child 6 means five items. While the list is being built the header group
    // is not inserted yet, and then every child is an item.
    return headerAt > 0 ? headerAt - 1 : itemsGroup_->numChildren();
}

DisplayObjectPtr ScrollList::itemAt(int position) const {
    // Positions count from 1; anything outside the list answers null, so callers may ask for a
    // neighbour without testing the ends first.
    return position >= 1 && position <= itemCount() ? itemsGroup_->child(position) : nullptr;
}

std::vector<DisplayObjectPtr> ScrollList::getItems() const {
    std::vector<DisplayObjectPtr> items;
    for (int p = 1; p <= itemCount(); ++p) items.push_back(itemAt(p));
    return items;
}

void ScrollList::placeNew(const DisplayObjectPtr& item, double& running) {
    const double half = (horizontal() ? item->width() : item->height()) / 2;
    // The gap goes in front of the item. Two items 50 wide with an xOffset of 10 get their centres
    // at 35 and 95, and running goes from 0 to 60 to 120.
    const double centre = running + half + (horizontal() ? xOffset_ : yOffset_);
    itemsGroup_->insert(itemCount() + 1, item);
    item->setPosition(horizontal() ? centre : 0, horizontal() ? 0 : centre);
    running = centre + half;
    xPositions_.push_back(item->x());
    yPositions_.push_back(item->y());
}

// Entry p - 1 has to describe itemAt(p), because getClosestItem() turns an array slot straight
// back into a position.
void ScrollList::rebuildPositions() {
    xPositions_.clear();
    yPositions_.clear();
    for (const auto& item : getItems()) {
        xPositions_.push_back(item->x());
        yPositions_.push_back(item->y());
    }
}

void ScrollList::growHitArea(double by) {
    if (horizontal()) {
        // The change is negative when an item is removed; the floor of 0 keeps the size from going
        // below nothing.
        hitArea_->setWidth(std::max(0.0, hitArea_->width() + by));
    } else {
        hitArea_->setHeight(std::max(0.0, hitArea_->height() + by));
    }
}

Bounds ScrollList::screenBounds() const { return itemsGroup_->contentBounds(); }

void ScrollList::appendLazy(const DisplayObjectPtr& item) {
    const DisplayObjectPtr last = itemAt(itemCount());
    if (!last) {
        double running = 0;
        placeNew(item, running);
    } else {
        // The distance between the two centres: half of each item plus the gap, so 50 and 70 with
        // a gap of 10 are 70 apart.
        const double step = horizontal() ? last->width() / 2 + item->width() / 2 + xOffset_
                                         : last->height() / 2 + item->height() / 2 + yOffset_;
        itemsGroup_->insert(itemCount() + 1, item);
        item->setPosition(last->x() + step * orientation_.x, last->y() + step * orientation_.y);
    }
    growHitArea(extent(*item));
    rebuildPositions();
}

void ScrollList::prependLazy(const DisplayObjectPtr& item) {
    const DisplayObjectPtr first = itemAt(1);
    itemsGroup_->insert(1, item);
    if (first) {
        // Top-left corner on the old first item's, then back by its own extent along the axis.
        const double left = first->x() - first->width() * first->anchorX();
        const double top = first->y() - first->height() * first->anchorY();
        item->setPosition(left + item->width() * item->anchorX(), top + item->height() * item->anchorY());
    }
    const double back = extent(*item);
    // An item 50 wide with a gap of 10, first set on a neighbour whose left edge is 0, moves back
    // by 60. It then spans -60 to -10 and leaves the gap free.
    item->translate(-back * orientation_.x, -back * orientation_.y);
    // The hit area is anchored at its top left corner, so it has to move back as well as grow;
    // growing alone would extend it at the far end.
    hitArea_->translate(-back * orientation_.x, -back * orientation_.y);
    growHitArea(back);
    rebuildPositions();
}

// Loads at most one item per call. True means one was added and the caller may ask again, false
// that nothing was due, and no value that the list is not lazy. That is why the loops compare with
// true.
std::optional<bool> ScrollList::lazyLoad(double dx, double dy) {
    if (!lazy_) {
        return std::nullopt;
    }
    // Lazy mode switches itself off once the number of loaded items reaches the target; later
    // calls answer without a value.
    lazy_ = numItemsLoaded_ < targetNumItems_;
    if (!lazy_) {
        return false;
    }
    const double a = dx * orientation_.x;
    const double b = dy * orientation_.y;
    const Bounds bounds = screenBounds();
    const auto m = QKGlobals::screenMetrics();
    const Value makeItem = params_->get("itemCallback");
    auto make = [&](int n) {
        const auto item = arg(callFunction(makeItem, {n, 1}), 0).as<DisplayObject>();
        if (!item) throw Error("QKScrollList: itemCallback answered no display object for item " + std::to_string(n));
        item->setProperty("index", n);
        item->setProperty("section", 1);
        return item;
    };
    // The far end is served first, as long as there are higher numbers left. The movement is
    // subtracted from the edge, so a positive value asks for more items on this side.
    if (((a != 0 && bounds.xMax - a < m.screenRight + kLazyMargin) ||
         (b != 0 && bounds.yMax - b < m.screenBottom + kLazyMargin)) &&
        lowestItemLoaded_ + numItemsLoaded_ <= targetNumItems_) {
        const auto item = make(lowestItemLoaded_ + numItemsLoaded_);
        ++numItemsLoaded_;
        appendLazy(item);
        return true;
    }
    // The near end is served when the first edge, shifted by the movement, lies inside the margin
    // and there is still a lower number to load.
    if (((a != 0 && bounds.xMin - a > m.screenLeft - kLazyMargin) ||
         (b != 0 && bounds.yMin - b > m.screenTop - kLazyMargin)) &&
        lowestItemLoaded_ > 1) {
        --lowestItemLoaded_;
        const auto item = make(lowestItemLoaded_);
        ++numItemsLoaded_;
        prependLazy(item);
        return true;
    }
    return false;
}

// --- Focus ---

void ScrollList::sendFocus(const DisplayObjectPtr& item, const char* phase) {
    item->dispatchEvent(Table::make({{"name", "focus"}, {"phase", phase}, {"target", Value(item)}}));
}

void ScrollList::loseFocus() {
    if (focusedItem_) {
        const DisplayObjectPtr lost = focusedItem_;
        // Cleared before the event goes out, so a listener sees the list already without a focus.
        // The item is remembered as lastFocus_, which touch() compares on release to recognise a
        // quick drag.
        focusedItem_ = nullptr;
        lastFocus_ = lost;
        sendFocus(lost, "lost");
    }
}

DisplayObjectPtr ScrollList::resolveTarget(const Value& target, bool isItemNumber) {
    // A display object is taken as it is, without a look at whether it belongs to this list; the
    // range check below applies to numbers.
    if (const auto object = target.as<DisplayObject>()) {
        return object;
    }
    const int n = countOf(target, "a focus target");
    const int count = lazy_ ? targetNumItems_ : itemCount();
    if (n < 1 || n > count) {
        throw Error(" Index out of bounds");
    }
    if (!lazy_) {
        return itemAt(n);
    }
    // Turns a position among the loaded items into an item number: position 2 in a run that starts
    // at 5 is item 6. The return below converts back after loading.
    const int number = isItemNumber ? n : n + lowestItemLoaded_ - 1;
    // An infinite movement meets the edge test however far the content reaches, so loading goes on
    // until the target is in. On the other axis infinity times 0 is NaN, which fails the
    // comparisons and therefore asks for nothing.
    while (lazy_ && number >= lowestItemLoaded_ + numItemsLoaded_ &&
           lazyLoad(kInfinity * orientation_.x, kInfinity * orientation_.y) == true) {
    }
    while (lazy_ && number < lowestItemLoaded_ &&
           lazyLoad(-kInfinity * orientation_.x, -kInfinity * orientation_.y) == true) {
    }
    return itemAt(number - lowestItemLoaded_ + 1);
}

// While the list is still lazy a plain number is an item number; once everything is loaded, or in
// a list that never was lazy, it is a position.
void ScrollList::focusOnItem(const Value& target, const Value& animated) { focusOnItem(target, animated, lazy_); }

void ScrollList::focusOnItem(const Value& target, const Value& animated, bool isItemNumber) {
    const DisplayObjectPtr item = resolveTarget(target, isItemNumber);
    if (!item) {
        return;
    }
    if (focusedItem_) {
        // Focusing the focused item again sends no events and does not move the group.
        if (focusedItem_ == item) {
            return;
        }
        sendFocus(focusedItem_, "lost");
        lastFocus_ = focusedItem_;
    }

    // The group position that puts the item on the centre: with centerX 160 and an item at 95 the
    // group goes to 65.
    double x = centerX_ - item->x();
    double y = centerY_ - item->y();
    while (lazyLoad((itemsGroup_->x() - x) * orientation_.x, (itemsGroup_->y() - y) * orientation_.y) == true) {
        // Prepending moves nothing already placed, so the target position stays valid.
    }
    x = centerX_ - item->x();
    y = centerY_ - item->y();

    // With focusing disabled the target need not reach the centre: the group is held so that the
    // content covers the span between two borders, if both of that axis are set.
    if (disableFocus_) {
        if (borderLeft_ && borderRight_) {
            const double left = contentToLocal({*borderLeft_, 0}).x;
            const double right = contentToLocal({*borderRight_, 0}).x;
            // With borders 0 and 320 and a group 800 wide, x stays between -480 and 0, so a wished
            // 65 becomes 0. Content shorter than the span rests at the left border, because the
            // minimum is applied last.
            x = std::min(left, std::max(right - itemsGroup_->width(), x));
        }
        if (borderTop_ && borderBottom_) {
            const double top = contentToLocal({0, *borderTop_}).y;
            const double bottom = contentToLocal({0, *borderBottom_}).y;
            y = std::min(top, std::max(bottom - itemsGroup_->height(), y));
        }
    }

    // A number is used as the tween's time itself, so 0 means no animation; any other true value
    // takes the standard time.
    const double time = animated.isNumber() ? animated.asNumber() : (animated.truthy() ? kFocusTime : 0);
    if (time > 0) {
        TweenParams tween;
        tween.time = time;
        tween.properties = {{"x", x}, {"y", y}};
        Engine::current().transitions().to(TweenTarget::of(itemsGroup_), std::move(tween));
    } else {
        itemsGroup_->setPosition(x, y);
    }
    // Sent as soon as the movement is set off, so the group may still be under way, and
    // focusedItem_ changes only after the listeners have run.
    sendFocus(item, "got");
    focusedItem_ = item;
}

int ScrollList::getClosestItem() const {
    const auto& positions = horizontal() ? xPositions_ : yPositions_;
    if (positions.empty()) {
        return 0;
    }
    // An item's distance from the centre is its own position plus this offset: an item at 95 in a
    // group at 65 with the centre at 160 gives 0.
    const double offset = horizontal() ? itemsGroup_->x() - centerX_ : itemsGroup_->y() - centerY_;
    std::size_t best = 0;
    double bestDistance = std::abs(positions[0] + offset);
    for (std::size_t i = 1; i < positions.size(); ++i) {
        const double distance = std::abs(positions[i] + offset);
        // The positions rise along the axis, so the distance shrinks and then grows, and the
        // search can end at the first growth. On a tie the later item wins.
        if (distance > bestDistance) break;
        best = i;
        bestDistance = distance;
    }
    return static_cast<int>(best) + 1;
}

// Answers the position it found, 0 for an empty list, in which case nothing is focused.
int ScrollList::lockOnClosestItem() {
    const int closest = getClosestItem();
    if (const auto item = itemAt(closest)) {
        focusOnItem(Value(item), Value(kFocusTime), false);
    }
    return closest;
}

// Does nothing at the first or last item in its direction, which leaves it to the caller to settle
// the focus.
void ScrollList::lockOnNextItem(int position, bool forward) {
    if (forward && position < itemCount()) {
        focusOnItem(Value(itemAt(position + 1)), Value(true), false);
    } else if (!forward && position > 1) {
        focusOnItem(Value(itemAt(position - 1)), Value(true), false);
    }
}

// --- Touch ---

DisplayObjectPtr ScrollList::getItemUnderEvent(const Value& event) const {
    const Point p{event["x"].numberOr(0), event["y"].numberOr(0)};
    // Items are tested before headers, so where the two overlap the item receives the tap.
    for (const auto& item : getItems()) {
        if (contains(item->contentBounds(), p)) return item;
    }
    for (const auto& header : headers_) {
        if (contains(header->contentBounds(), p)) return header;
    }
    return nullptr;
}

bool ScrollList::touch(const TablePtr& event) {
    const std::string phase = event->get("phase").stringOr("");
    const Value id = event->get("id");
    const Point point{event->get("x").numberOr(0), event->get("y").numberOr(0)};
    // Ties the touch to the hit area, so its later phases still arrive when the finger leaves the
    // list.
    if (Stage* stage = hitArea_->stage()) {
        stage->setFocus(hitArea_, id);
    }

    if (phase == "began") {
        lastPoint_ = point;
        dragging_ = false;
        touchStartTime_ = event->get("time").numberOr(kernel::now());
        // Touching a coasting list halts it, and the drag then starts from a standstill.
        if (disableFocus_) stopMovementWithSpeed();
        return false;
    }

    if (phase == "moved") {
        Point d{0, 0};
        // A move without a known start point has nothing to measure from, so the difference stays
        // 0 and no drag begins.
        if (lastPoint_) {
            d = {(point.x - lastPoint_->x) * orientation_.x, (point.y - lastPoint_->y) * orientation_.y};
        } else {
            dragging_ = false;
        }
        lazyLoad(d.x, d.y);
        // lastPoint_ stays at the start until the drag begins, so small moves add up: three moves
        // of 4 measure 4, 8 and 12, and the third starts the drag with the full 12.
        if (!dragging_ && std::abs(along(d)) > kDragThreshold) {
            dragging_ = true;
        }
        if (dragging_) {
            const Bounds b = screenBounds();
            const auto left = border("leftBorder"), right = border("rightBorder");
            const auto top = border("topBorder"), bottom = border("bottomBorder");
            // A step that would bring an edge to its border or past it is dropped whole, not
            // shortened, so a drag may stop just before the border.
            if ((d.x > 0 && left && b.xMin + d.x >= *left) || (d.x < 0 && right && b.xMax + d.x <= *right)) d.x = 0;
            if ((d.y > 0 && top && b.yMin + d.y >= *top) || (d.y < 0 && bottom && b.yMax + d.y <= *bottom)) d.y = 0;
            itemsGroup_->translate(d.x, d.y);
            lastPoint_ = point;
            // A drag gives up the focus; the release below finds a new one unless focusing is
            // disabled.
            loseFocus();
        }
        return dragging_;
    }

    if (phase != "ended" && phase != "cancelled") {
        return dragging_;
    }
    lastPoint_.reset();
    if (Stage* stage = hitArea_->stage()) {
        stage->setFocus(nullptr, id);
    }
    const bool wasDrag = dragging_;
    dragging_ = false;
    // A touch that did not become a drag is a tap and is passed on to the item or header under it,
    // with the event unchanged.
    if (!wasDrag) {
        if (const auto item = getItemUnderEvent(Value(event))) {
            item->dispatchEvent(event);
        }
        return false;
    }
    const Point start{event->get("xStart").numberOr(point.x), event->get("yStart").numberOr(point.y)};
    const double duration = event->get("time").numberOr(kernel::now()) - touchStartTime_;
    const double travelled = along({point.x - start.x, point.y - start.y});
    if (!disableFocus_) {
        const int closest = getClosestItem();
        // A quick drag whose closest item is still the one that had the focus moves on by one. A
        // pull of 60 to the left within 200 ms leads to the next item, a pull to the right to the
        // previous one.
        if (duration < kQuickDrag && std::abs(travelled) > kDragThreshold && itemAt(closest) &&
            itemAt(closest) == lastFocus_) {
            lockOnNextItem(closest, travelled < 0);
        }
        // Covers slow drags, and quick ones at the end of the list where there was no neighbour to
        // go to.
        if (!focusedItem_) lockOnClosestItem();
    } else {
        // A release in the same millisecond as the touch began counts as one millisecond, so the
        // speed stays finite and the coasting ends.
        const double seconds = std::max(duration, 1.0) / 1000;
        // The result is a step per frame: 100 units in 200 ms give 500 per second and, divided by
        // 50, a first step of 10.
        startMovementWithSpeed((point.x - start.x) * orientation_.x / seconds / 50,
                               (point.y - start.y) * orientation_.y / seconds / 50, minBorder(), maxBorder());
    }
    return true;
}

// --- Free movement ---

void ScrollList::startMovementWithSpeed(double vx, double vy, std::optional<double> minB, std::optional<double> maxB) {
    // Removes a step that is still running, so two listeners cannot move the group at once.
    stopMovementWithSpeed();
    struct Speed {
        double vx, vy;
    };
    // Shared, so the slowing carries over from one frame to the next while the step function
    // itself stays unchanged.
    auto speed = std::make_shared<Speed>(Speed{vx, vy});
    std::weak_ptr<ScrollList> weak = std::static_pointer_cast<ScrollList>(shared_from_this());
    // The step holds the list weakly: a list that is dropped or removed ends its own coasting.
    frictionStep_ = Function::fromVoid([weak, speed, minB, maxB](const Values&) {
        const auto list = weak.lock();
        if (!list) return;
        if (list->itemsGroup_->isFinalized() || list->isFinalized() ||
            (std::abs(speed->vx) < kMinimumSpeed && std::abs(speed->vy) < kMinimumSpeed)) {
            list->stopMovementWithSpeed();
            return;
        }
        list->moveGroup(speed->vx, speed->vy, minB, maxB);
        speed->vx *= kFriction;
        speed->vy *= kFriction;
    });
    kernel::runtime().addEventListener("enterFrame", frictionStep_);
}

void ScrollList::stopMovementWithSpeed() {
    if (frictionStep_) {
        // The list may outlive the engine, and then there is no runtime to remove the listener
        // from; the step is dropped in either case.
        if (Engine::exists()) kernel::runtime().removeEventListener("enterFrame", frictionStep_);
        frictionStep_ = Function();
    }
}

void ScrollList::moveGroup(double dx, double dy) {
    // A list with focusing enabled does not react to this call, as its position follows the
    // focused item.
    if (disableFocus_) moveGroup(dx, dy, minBorder(), maxBorder());
}

void ScrollList::moveGroup(double dx, double dy, std::optional<double> minB, std::optional<double> maxB) {
    // Loads what the movement will uncover before the bounds are read, so the limits below apply
    // to the content including the new items.
    while (lazyLoad(dx, dy) == true) {
    }
    const Bounds b = screenBounds();
    // Keeps one axis's move within the borders, the minimum border winning; answers false when the
    // content fits wholly between them, which ends the movement.
    auto clamp = [&](double& d, double low, double high) {
        if (d == 0) return true;
        if (minB && maxB && *minB <= low && high <= *maxB) return false;
        // With a maximum border of 320, a far edge at 330 and a step of -20, the step is cut to
        // -10 and the edge lands on the border.
        if (maxB && high + d < *maxB) d = *maxB - high;
        // With a minimum border of 0, a near edge at -5 and a step of 20, the step is cut to 5.
        if (minB && *minB < low + d) d = *minB - low;
        return true;
    };
    if (!clamp(dx, b.xMin, b.xMax) || !clamp(dy, b.yMin, b.yMax)) {
        stopMovementWithSpeed();
        return;
    }
    itemsGroup_->translate(dx, dy);
}

// --- Editing ---

void ScrollList::moveObject(const DisplayObjectPtr& object, double dx, double dy, bool animated,
                            std::function<void()> done) {
    // `done` is not called on this path. Callers that move objects directly have to do their
    // follow-up work themselves.
    if (!animated) {
        object->translate(dx, dy);
        return;
    }
    TweenParams tween;
    tween.time = kEditTime;
    tween.properties = {{"x", object->x() + dx}, {"y", object->y() + dy}};
    if (done) tween.onComplete = [done](const Value&) { done(); };
    Engine::current().transitions().to(TweenTarget::of(object), std::move(tween));
}

void ScrollList::addItemToList(int index, std::optional<int> section, const DisplayObjectPtr& item, bool animated) {
    if (!item) {
        throw Error("QKScrollList.addItemToList: an item is required");
    }
    const int s = section.value_or(1);
    const auto items = getItems();
    int at = 0;  // the insertion position, 0 for after the last item
    for (std::size_t p = 0; p < items.size() && at == 0; ++p) {
        const int itemIndex = fieldInt(*items[p], "index");
        const int itemSection = fieldInt(*items[p], "section");
        // The new item goes before the item that now has its index, or before the first item of
        // the next section, which makes it the last of its own. In lazy mode an index at or below
        // the lowest loaded one goes before the first loaded item of the section.
        if ((itemIndex == index && itemSection == s) || (itemSection == s + 1 && itemIndex == 1) ||
            (lazy_ && itemSection == s && index <= lowestItemLoaded_)) {
            at = static_cast<int>(p) + 1;
        }
    }

    if (at > 0) {
        const DisplayObjectPtr before = items[at - 1];
        const double left = before->x() - before->width() * before->anchorX();
        const double top = before->y() - before->height() * before->anchorY();
        itemsGroup_->insert(at, item);
        // Takes over the top left corner of the item it displaces; allowing for the anchors keeps
        // that right for items of different sizes.
        item->setPosition(left + item->width() * item->anchorX(), top + item->height() * item->anchorY());
    } else if (const DisplayObjectPtr last = items.empty() ? nullptr : items.back()) {
        const double step = horizontal() ? last->width() / 2 + item->width() / 2 + xOffset_
                                         : last->height() / 2 + item->height() / 2 + yOffset_;
        itemsGroup_->insert(itemCount() + 1, item);
        item->setPosition(last->x() + step * orientation_.x, last->y() + step * orientation_.y);
    } else {
        double running = 0;
        placeNew(item, running);
    }
    item->setProperty("index", index);
    item->setProperty("section", s);

    const double shift = extent(*item);
    const int newAt = itemsGroup_->indexOf(item.get());
    std::weak_ptr<ScrollList> weak = std::static_pointer_cast<ScrollList>(shared_from_this());
    // Kept for after the movement: the positions it records must be the final ones, not those in
    // the middle of a tween. The item's place is looked up again, because the list may have
    // changed by then.
    auto bookkeeping = [weak, item, index, s, shift] {
        const auto list = weak.lock();
        if (!list) return;
        const int position = list->itemsGroup_->indexOf(item.get());
        const auto next = list->itemAt(position + 1);
        // Renumbers only if the index is now taken twice: a new 3 in front of an old 3 turns 3, 4,
        // 5 into 4, 5, 6. An item added at the end changes no other index.
        if (next && fieldInt(*next, "index") == index && fieldInt(*next, "section") == s) {
            for (const auto& other : list->getItems()) {
                if (other != item && fieldInt(*other, "section") == s && fieldInt(*other, "index") >= index) {
                    other->setProperty("index", fieldInt(*other, "index") + 1);
                }
            }
        }
        list->growHitArea(shift);
        list->rebuildPositions();
    };

    std::vector<DisplayObjectPtr> moving;
    for (int p = newAt + 1; p <= itemCount(); ++p) moving.push_back(itemAt(p));
    // The headers live in their own group, so those of later sections have to be moved separately
    // from the items.
    for (const auto& header : headers_) {
        if (fieldInt(*header, "section") > s) moving.push_back(header);
    }
    if (animated && !moving.empty()) {
        // Counts the tweens still running; the last one to finish does the bookkeeping. With
        // nothing to move no tween would end, which is why that case takes the direct path.
        auto left = std::make_shared<std::size_t>(moving.size());
        for (const auto& object : moving) {
            moveObject(object, shift * orientation_.x, shift * orientation_.y, true, [left, bookkeeping] {
                if (--*left == 0) bookkeeping();
            });
        }
    } else {
        for (const auto& object : moving)
            moveObject(object, shift * orientation_.x, shift * orientation_.y, false, nullptr);
        bookkeeping();
    }
    if (!disableFocus_) {
        // Passes the item itself and not its index, as the numbering may not be settled until the
        // tweens are done.
        focusOnItem(Value(item), Value(), false);
    }
}

void ScrollList::removeItemFromList(int index, std::optional<int> section, bool animated, Animation animation) {
    const int s = section.value_or(1);
    DisplayObjectPtr item;
    for (const auto& candidate : getItems()) {
        if (fieldInt(*candidate, "index") == index && fieldInt(*candidate, "section") == s) {
            item = candidate;
            break;
        }
    }
    // An index that is not in the list, or not loaded, is ignored without an error.
    if (!item) {
        return;
    }
    if (focusedItem_ == item) {
        // The focus is dropped without a "lost" event, and the item does not become lastFocus_
        // here.
        focusedItem_ = nullptr;
    }
    if (!animated) {
        finishRemoval(item, index, s, false);
        return;
    }
    std::weak_ptr<ScrollList> weak = std::static_pointer_cast<ScrollList>(shared_from_this());
    auto rest = [weak, item, index, s] {
        if (const auto list = weak.lock()) list->finishRemoval(item, index, s, true);
    };
    if (animation) {
        // The caller's animation has to call `rest` when it is finished; until then the item stays
        // in the list and the gap stays open.
        animation(item, rest);
    } else {
        TweenParams tween;
        tween.time = kEditTime;
        tween.properties = {{"xScale", 0}, {"yScale", 0}};
        tween.onComplete = [rest](const Value&) { rest(); };
        Engine::current().transitions().to(TweenTarget::of(item), std::move(tween));
    }
}

void ScrollList::finishRemoval(const DisplayObjectPtr& item, int index, int section, bool animated) {
    const int position = itemsGroup_->indexOf(item.get());
    // The item may already have gone while its animation ran, for example through a second
    // removal, so the place is checked again.
    if (position < 1 || position > itemCount()) {
        return;
    }
    // The extent and the followers are taken before the item leaves the group, because afterwards
    // the positions behind it no longer match.
    const double shift = extent(*item);
    std::vector<DisplayObjectPtr> following;
    for (int p = position + 1; p <= itemCount(); ++p) following.push_back(itemAt(p));
    itemsGroup_->remove(item);

    std::weak_ptr<ScrollList> weak = std::static_pointer_cast<ScrollList>(shared_from_this());
    auto relock = [weak] {
        if (const auto list = weak.lock()) list->lockOnClosestItem();
    };
    for (const auto& other : following) {
        // moveObject() calls `relock` only after a tween, so in the animated case the focus
        // settles as the followers arrive, and in the direct case at the end of this method.
        moveObject(other, -shift * orientation_.x, -shift * orientation_.y, animated, relock);
        // Closes the gap in the numbering: after 3 is removed, 4 and 5 of the same section become
        // 3 and 4.
        if (fieldInt(*other, "section") == section && fieldInt(*other, "index") >= index) {
            other->setProperty("index", fieldInt(*other, "index") - 1);
        }
    }
    for (const auto& header : headers_) {
        if (fieldInt(*header, "section") > section) {
            moveObject(header, -shift * orientation_.x, -shift * orientation_.y, animated, nullptr);
        }
    }

    // The positions are calculated and not read back, since animated followers have not moved yet.
    // Removing the second of 35, 95, 155 with an extent of 60 leaves 35 and 95.
    auto& axis = horizontal() ? xPositions_ : yPositions_;
    const auto slot = static_cast<std::size_t>(position - 1);
    if (slot < xPositions_.size()) xPositions_.erase(xPositions_.begin() + static_cast<std::ptrdiff_t>(slot));
    if (slot < yPositions_.size()) yPositions_.erase(yPositions_.begin() + static_cast<std::ptrdiff_t>(slot));
    for (std::size_t i = slot; i < axis.size(); ++i) axis[i] -= shift;
    growHitArea(-shift);

    // With nothing left the list is empty and nothing is focused.
    if (!animated) {
        lockOnClosestItem();
    }
}

void ScrollList::alignWithMinBorder() {
    const Bounds b = screenBounds();
    const auto left = border("leftBorder"), top = border("topBorder");
    // An axis without a border moves by 0. The edge is that of the items loaded so far, since
    // nothing is loaded here.
    itemsGroup_->translate(left ? *left - b.xMin : 0, top ? *top - b.yMin : 0);
}

void ScrollList::alignWithMaxBorder() {
    const Bounds b = screenBounds();
    const auto right = border("rightBorder"), bottom = border("bottomBorder");
    itemsGroup_->translate(right ? *right - b.xMax : 0, bottom ? *bottom - b.yMax : 0);
}

// --- The module ---

namespace QKScrollList {
namespace {

ScrollListPtr make(const TablePtr& params, double ox, double oy) {
    if (!params) {
        throw Error("Error: missing input arguments!");
    }
    // The direction is written into the caller's own table, replacing any orientation given there,
    // and ScrollListOptions reads it from that table.
    params->set("orientation", Table::make({{"x", ox}, {"y", oy}}));
    return ScrollListBuilder::make(params);
}

// Accepts either one table of options or the positional form: count, item callback, mask file,
// options table, disableFocus.
TablePtr paramsFrom(const Values& args) {
    if (arg(args, 0).isTable()) {
        return arg(args, 0).asTable();
    }
    const Value given = arg(args, 3);
    if (!given.isTable()) {
        throw Error("Error: missing input arguments!");
    }
    const TablePtr params = given.asTable();
    // The positional values overwrite the fields of the same name in the given table, even when
    // they are nil.
    params->set("numItems", arg(args, 0));
    params->set("itemCallback", arg(args, 1));
    params->set("scrollMaskFile", arg(args, 2));
    params->set("disableFocus", arg(args, 4));
    return params;
}

}  // namespace

ScrollListPtr newHorizontalScrollList(const TablePtr& params) { return make(params, 1, 0); }
ScrollListPtr newVerticalScrollList(const TablePtr& params) { return make(params, 0, 1); }
ScrollListPtr newHorizontalScrollList(const Values& args) { return make(paramsFrom(args), 1, 0); }
ScrollListPtr newVerticalScrollList(const Values& args) { return make(paramsFrom(args), 0, 1); }

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({
            {"newHorizontalScrollList",
             Function::fromValue([](const Values& a) { return Value(newHorizontalScrollList(a)); })},
            {"newVerticalScrollList",
             Function::fromValue([](const Values& a) { return Value(newVerticalScrollList(a)); })},
        }));
    });
}

}  // namespace QKScrollList
}  // namespace qk
