/*
 * Moves items on and off a display group as their rectangles enter and leave a frame around the
 * screen. Parameter tables wait in a buffer; each update removes queued and off-frame items, asks
 * for more parameters when the buffer is low, then turns buffered entries that are in frame into
 * items. Items and buffer both hold the newest entry at the front and are walked from the back, so
 * the oldest goes first. Additions, removals and a low buffer are reported as events whose
 * listeners may change the lists, so the loops run over copies.
 */
#include "qklibrary/QKStage.hpp"

#include <algorithm>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk {
namespace {

// The default frames, read from the screen metrics at the first stage of a run; later changes of the
// metrics do not move them.
struct StageDefaults {
    double left, right, top, bottom;
    explicit StageDefaults(Loop&) {
        const auto m = QKGlobals::screenMetrics();
        // The frame reaches 30 units past every screen edge: a screen from 0 to 320 gives -30 to
        // 350. Items can so appear and vanish out of sight.
        left = m.screenLeft - 30;
        right = m.screenRight + 30;
        top = m.screenTop - 30;
        bottom = m.screenBottom + 30;
    }
};

TablePtr defaultOptions() {
    const auto d = kernel::perLoop<StageDefaults>(kernel::loop());
    // The exit offsets have no default here, because `getRemoveFrameAbsolute` falls back to the
    // insert offsets.
    return Table::make({{"configuration", Table::make({
                                              {"shouldAddItemOnUpdate", true},
                                              {"minimumBufferSize", 0},
                                              {"maximumBufferSize", 20},
                                              {"stageOffsetLeft", d->left},
                                              {"stageOffsetRight", d->right},
                                              {"stageOffsetTop", d->top},
                                              {"stageOffsetBottom", d->bottom},
                                          })}});
}

QKMath::Rect rectOf(const Bounds& b) { return QKMath::Rect{b.xMin, b.xMax, b.yMin, b.yMax}; }

}  // namespace

std::shared_ptr<QKStage> QKStage::new_(const TablePtr& options) {
    std::shared_ptr<QKStage> stage(new QKStage());
    // Runs once the shared pointer owns the stage, since construction can already report a low
    // buffer and pass `self()` to listeners and hooks.
    stage->construct(options);
    return stage;
}

void QKStage::construct(const TablePtr& given) {
    const TablePtr options = QKTable::insertDefaultKeys(given, defaultOptions());
    group_ = options->get("group").as<Group>();
    if (!group_) {
        throw Error("QKStage.new: options.group must be a display group");
    }
    addItemParamsToBuffer_ = options->get("addItemParamsToBuffer");
    const Value configuration = options->get("configuration");
    if (!configuration.isTable()) {
        throw Error("QKStage.new: options.configuration must be a table");
    }
    // Comes last because it may dispatch through `group_`, which must be set and checked by then.
    setConfiguration(QKTable::copy(configuration.asTable()));
}

// Configuration keys and hooks such as `onFinish` share this one table, so a configuration entry
// of the same name replaces a hook.
Value QKStage::field(std::string_view name) const { return fields_->get(Value(name)); }

void QKStage::setField(std::string_view name, Value value) { fields_->set(Value(name), std::move(value)); }

double QKStage::number(std::string_view name, double fallback) const { return field(name).numberOr(fallback); }

void QKStage::init() { update(); }

void QKStage::finish() {
    // The hook runs first and still finds the items on the stage and the buffer filled.
    const Value hook = field("onFinish");
    if (hook.isFunction()) {
        hook.asFunction().call(self());
    }
    removeAllItemsFromStage();
}

// After adding A and then B the list is {B, A}: the first item is A, the oldest, and the last item
// is B.
Value QKStage::firstItem() const { return items_.empty() ? Value() : items_.back(); }

Value QKStage::lastItem() const { return items_.empty() ? Value() : items_.front(); }

void QKStage::addParamsToBuffer(const TablePtr& params) {
    if (!params) {
        throw Error("QKStage.addParamsToBuffer: item parameters must be a table");
    }
    buffer_.insert(buffer_.begin(), params);
}

// Looks for the very table that was buffered, not one with equal contents, and answers a position
// counted from 1, where 1 is the newest entry. A table buffered twice is found at its newest
// place.
std::optional<std::size_t> QKStage::bufferPosition(const TablePtr& params) const {
    const auto found = std::find(buffer_.begin(), buffer_.end(), params);
    if (found == buffer_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - buffer_.begin()) + 1;
}

void QKStage::removeParamsFromBuffer(const TablePtr& params) {
    if (const auto position = bufferPosition(params)) {
        removeParamsFromBuffer(*position);
    }
}

void QKStage::removeParamsFromBuffer(std::size_t position) {
    // Position 0 and positions past the end are ignored, which also keeps the subtraction below
    // from wrapping.
    if (position >= 1 && position <= buffer_.size()) {
        buffer_.erase(buffer_.begin() + static_cast<std::ptrdiff_t>(position - 1));
    }
}

// The removal waits for the start of the next `update`, so the item stays on the stage until then.
void QKStage::removeItemOnUpdate(const Value& item) { itemsToRemove_.push_back(item); }

void QKStage::removeItem(const Value& item) {
    if (const auto object = item.as<DisplayObject>()) {
        object->removeSelf();
    }
}

void QKStage::removeItemFromStage(const Value& item) {
    // An item that is not on the stage gives no events, so a second removal of the same item does
    // nothing.
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) {
        return;
    }
    // The "remove" report goes out while the item is still listed and displayed; "didRemove"
    // follows once both have ended.
    dispatchRemoveItemStageEvent(item);
    // A listener of the report may have taken the item off already.
    const auto found = std::find(items_.begin(), items_.end(), item);
    if (found != items_.end()) {
        items_.erase(found);
    }
    removeItem(item);
    dispatchDidRemoveItemStageEvent(item);
}

// The list is taken by value because the caller may pass `items_` itself, which shrinks with each
// removal.
void QKStage::removeItemsFromStage(std::vector<Value> list) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        removeItemFromStage(*it);
    }
}

void QKStage::removeAllItemsFromStage() {
    removeItemsFromStage(items_);
    items_.clear();
    itemsToRemove_.clear();
    buffer_.clear();
}

Value QKStage::addItem(const TablePtr& params) {
    const Value make = params->get("newItem");
    if (!make.isFunction()) {
        throw Error("QKStage.addItem: item parameters carry no newItem function");
    }
    // `newItem` receives its own parameter table and its first result is the item. Only a display
    // object goes into the group; another value can still be tracked as a record with a position
    // and size.
    const Value item = arg(make.asFunction().call(params), 0);
    if (const auto object = item.as<DisplayObject>()) {
        group_->insert(object);
    }
    return item;
}

Value QKStage::addItemToStage(const TablePtr& params) {
    const Value item = addItem(params);
    // Listed before the report, so a listener of "add" already sees it as `lastItem`.
    items_.insert(items_.begin(), item);
    dispatchAddItemStageEvent(item);
    return item;
}

void QKStage::addItemFromBuffer(std::size_t position) {
    if (position < 1 || position > buffer_.size()) {
        return;
    }
    // The entry stays buffered while `newItem` and the listeners run; this pointer keeps the table
    // alive should one of them drop it.
    const TablePtr params = buffer_[position - 1];
    addItemToStage(params);
    // The report's listeners may have moved the buffer; take out these parameters wherever they are.
    removeParamsFromBuffer(params);
}

void QKStage::update(std::optional<double> tick) {
    // A given tick replaces the counter and later calls count on from it: after update(100) a
    // plain update gives 101.
    tick_ = tick ? *tick : tick_ + 1;

    // The queue is emptied before the removals, so whatever a listener queues meanwhile waits for
    // the next update. The clear gives the moved-from vector a known state.
    const std::vector<Value> queued = std::move(itemsToRemove_);
    itemsToRemove_.clear();
    for (auto it = queued.rbegin(); it != queued.rend(); ++it) {
        removeItemFromStage(*it);
    }

    const std::vector<Value> present = items_;
    for (auto it = present.rbegin(); it != present.rend(); ++it) {
        if (shouldRemoveItem(*it)) {
            removeItemFromStage(*it);
        }
    }

    // Placed before the buffer is copied, so entries supplied by the hook or a listener can become
    // items in this same update.
    updateBuffer();

    // Oldest first, so the items of one update stack in the order they were buffered. Each entry is
    // looked up again because the reports' listeners may change the buffer meanwhile.
    const std::vector<TablePtr> buffered = buffer_;
    // Read once for the whole pass. When it is off, removable entries that are out of frame are
    // still dropped.
    const bool adding = field("shouldAddItemOnUpdate").truthy();
    for (auto it = buffered.rbegin(); it != buffered.rend(); ++it) {
        const TablePtr& params = *it;
        if (!bufferPosition(params)) {
            continue;
        }
        if (adding && shouldInsertItemWithParams(params)) {
            addItemFromBuffer(*bufferPosition(params));
        } else if (shouldRemoveItemParams(params)) {
            removeParamsFromBuffer(params);
        }
    }
}

void QKStage::updateBuffer() {
    // With the default minimum of 0 this never holds. With a minimum of 3 and 2 entries the event
    // goes out first and the hook is called after it, once per call, however many entries they
    // add.
    if (static_cast<double>(buffer_.size()) < number("minimumBufferSize", 0)) {
        dispatchLowBufferItemStageEvent();
        const Value hook = field("addNewItemParamsToBuffer");
        if (hook.isFunction()) {
            hook.asFunction().call(self());
        }
    }
}

QKMath::Rect QKStage::localToContent(const QKMath::Rect& local) const {
    const Point a = group_->localToContent({local.left, local.top});
    const Point b = group_->localToContent({local.right, local.bottom});
    return QKMath::Rect{a.x, b.x, a.y, b.y};
}

QKMath::Rect QKStage::contentToLocal(const QKMath::Rect& content) const {
    const Point a = group_->contentToLocal({content.left, content.top});
    const Point b = group_->contentToLocal({content.right, content.bottom});
    return QKMath::Rect{a.x, b.x, a.y, b.y};
}

// The trigger fields give a centre and a size in group coordinates: triggerX 100 and triggerWidth
// 40 span 80 to 120 before the conversion. Moving the group therefore moves waiting entries
// towards the frame. Missing fields count as 0.
QKMath::Rect QKStage::getItemParamsRect(const TablePtr& params) const {
    const double x = params->get("triggerX").numberOr(0);
    const double y = params->get("triggerY").numberOr(0);
    const double halfWidth = params->get("triggerWidth").numberOr(0) / 2;
    const double halfHeight = params->get("triggerHeight").numberOr(0) / 2;
    return localToContent(QKMath::Rect{x - halfWidth, x + halfWidth, y - halfHeight, y + halfHeight});
}

QKMath::Rect QKStage::getInsertFrameAbsolute() const {
    // Despite their names the offsets are used directly as the edges of the frame in content
    // coordinates.
    return QKMath::Rect{number("stageOffsetLeft", 0), number("stageOffsetRight", 0), number("stageOffsetTop", 0),
                        number("stageOffsetBottom", 0)};
}

QKMath::Rect QKStage::getRemoveFrameAbsolute() const {
    const QKMath::Rect insert = getInsertFrameAbsolute();
    // Each edge falls back on its own, so a configuration may widen a single side.
    return QKMath::Rect{number("stageExitOffsetLeft", insert.left), number("stageExitOffsetRight", insert.right),
                        number("stageExitOffsetTop", insert.top), number("stageExitOffsetBottom", insert.bottom)};
}

QKMath::Rect QKStage::getInsertFrame() const { return contentToLocal(getInsertFrameAbsolute()); }

QKMath::Rect QKStage::getRemoveFrame() const { return contentToLocal(getRemoveFrameAbsolute()); }

bool QKStage::rectIsInFrame(const QKMath::Rect& rect) const {
    return QKMath::rectIntersectsRect(rect, getInsertFrameAbsolute());
}

bool QKStage::rectIsOutOfFrame(const QKMath::Rect& rect) const {
    // Both frames must be missed, so whatever may be inserted is never removed at the same place,
    // even if the exit frame is the smaller one. With right edges of 350 for insertion and 450 for
    // exit, an item from 380 to 420 stays, and one from 460 to 500 goes.
    return !QKMath::rectIntersectsRect(rect, getRemoveFrameAbsolute()) && !rectIsInFrame(rect);
}

bool QKStage::shouldInsertItemWithParams(const TablePtr& params) {
    if (!rectIsInFrame(getItemParamsRect(params))) {
        return false;
    }
    const Value wait = params->get("triggerTick");
    if (wait.isNil()) {
        return true;
    }
    // The wait starts at the first check that finds the entry in frame and is remembered in its
    // own table: triggerTick 5 first seen at tick 10 inserts at tick 15. Leaving the frame does
    // not reset it.
    if (params->get("startingTick").isNil()) {
        params->set("startingTick", tick_);
    }
    return tick_ - params->get("startingTick").numberOr(tick_) >= wait.numberOr(0);
}

bool QKStage::shouldRemoveItemParams(const TablePtr& params) const {
    // Entries without `isRemovable` stay buffered however far out of frame they are.
    return params->get("isRemovable").truthy() && rectIsOutOfFrame(getItemParamsRect(params));
}

QKMath::Rect QKStage::itemRect(const Value& item) const {
    if (const auto object = item.as<DisplayObject>()) {
        // These bounds are in content coordinates already, unlike the record's fields below, so
        // they are not converted.
        return rectOf(object->contentBounds());
    }
    // A record stands for an undisplayed cell: its group-local centre and size.
    const double x = item["x"].numberOr(0);
    const double y = item["y"].numberOr(0);
    const double halfWidth = item["contentWidth"].numberOr(0) / 2;
    const double halfHeight = item["contentHeight"].numberOr(0) / 2;
    return localToContent(QKMath::Rect{x - halfWidth, x + halfWidth, y - halfHeight, y + halfHeight});
}

bool QKStage::shouldRemoveItem(const Value& item) const { return rectIsOutOfFrame(itemRect(item)); }

Point QKStage::getStageOffset() const { return group_->contentToLocal({0, 0}); }

void QKStage::setConfiguration(const TablePtr& configuration) {
    // The old entries go even when no configuration is given, while items on the stage stay. New
    // keys are laid over the present fields, so a key that is not mentioned keeps its value.
    buffer_.clear();
    if (configuration) {
        configuration->forEach([this](const Value& key, const Value& value) {
            fields_->set(key, value);
            return true;
        });
    }
    // Must follow the new fields, so that the minimum and the refill hook are the ones just set.
    updateBuffer();
}

void QKStage::dispatchStageEvent(const TablePtr& event) {
    event->set("name", kStageEvent);
    event->set("target", self());
    // The same table goes to the group's listeners first and then to the runtime's.
    group_->dispatchEvent(event);
    kernel::runtime().dispatchEvent(event);
}

void QKStage::dispatchPhase(const char* phase, const Value& item) {
    const TablePtr event = Table::make({{"phase", phase}});
    // A low buffer concerns no item, so its event carries no `item` key.
    if (!item.isNil()) {
        event->set("item", item);
    }
    dispatchStageEvent(event);
}

void QKStage::dispatchAddItemStageEvent(const Value& item) { dispatchPhase("add", item); }
void QKStage::dispatchRemoveItemStageEvent(const Value& item) { dispatchPhase("remove", item); }
void QKStage::dispatchDidRemoveItemStageEvent(const Value& item) { dispatchPhase("didRemove", item); }
void QKStage::dispatchLowBufferItemStageEvent() { dispatchPhase("lowBuffer", Value()); }

void QKStage::defineModule(const std::string& libPath) {
    // A module already registered under this path is kept.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       if (!arg(a, 0).isTable()) throw badArgumentType(1, "new", "table", arg(a, 0));
                                       return Value(new_(arg(a, 0).asTable()));
                                   })}}));
    });
}

}  // namespace qk
