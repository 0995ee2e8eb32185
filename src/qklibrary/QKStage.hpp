#pragma once

// The stage: streams items into and out of a display group while the group moves under the screen.
//
// It holds a buffer of item parameters (tables describing items that may appear, newest first) and,
// on each `update`, creates the item of every buffered description whose trigger rectangle has come
// into the insert frame (a rectangle around the visible screen) and removes every item that has left
// the remove frame. Every step is reported as a "stage" event, first on the group, then on the global
// dispatcher. The stage has no timer and no frame listener: its owner calls `update` after each move
// of the group.
//
// Item parameters are plain tables: `triggerX`, `triggerY` (group-local centre of the trigger
// rectangle), `triggerWidth`, `triggerHeight` (default 0), optional `triggerTick` (ticks to wait from
// the first update that finds the rectangle in frame; the stage writes `startingTick`), `isRemovable`
// and `newItem` (a function of the parameters answering the display object). An item is a display
// object, or for owners that keep invisible cells a record table with group-local `x`, `y`,
// `contentWidth` and `contentHeight`, which the stage measures as that box.
//
// Positions in the buffer and in `items` count from 1 at the front (the newest).
//
// Configuration keys (every key given is also copied onto the stage's fields, where owners read and
// replace them): `shouldAddItemOnUpdate` (true), `minimumBufferSize` (0), `maximumBufferSize` (20,
// kept for the owner, never applied), the insert frame `stageOffsetLeft`/`Right`/`Top`/`Bottom` in
// content units (the visible screen grown by 30 on every side, read from the screen metrics once per
// run, at the first stage) and the remove frame `stageExitOffsetLeft`/`Right`/`Top`/`Bottom` (each
// the insert frame's edge of its side when missing). The refill hook `addNewItemParamsToBuffer` and
// `onFinish` are fields too (functions called with the stage).
//
// Specialisations (the grid controller) override `addItem`, `removeItem` and `update`; the stage's
// own `update` stays reachable as `QKStage::update`.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKMath.hpp"

namespace qk {

inline constexpr const char* kStageEvent = "stage";

class QKStage : public Object {
public:
    // `new`: options {group (required), configuration, addItemParamsToBuffer}. The defaults are filled
    // into the given options (the configuration too, key by key); the stage keeps a deep copy of the
    // configuration and applies it, so a "lowBuffer" report and the refill hook may run in here.
    static std::shared_ptr<QKStage> new_(const TablePtr& options);

    static constexpr const char* kModuleName = "QKStage";
    // Registers the module {new (options)} under libPath .. "QKStage" unless the name has a
    // definition; `new` raises "bad argument #1 to 'new' (table expected, got ...)" without options.
    static void defineModule(const std::string& libPath);

    std::string typeName() const override { return "QKStage"; }

    const GroupPtr& group() const { return group_; }
    // The items, newest first.
    const std::vector<Value>& items() const { return items_; }
    const std::vector<Value>& itemsToRemove() const { return itemsToRemove_; }
    // The buffered parameters, newest first.
    const std::vector<TablePtr>& itemParamsBuffer() const { return buffer_; }
    double tick() const { return tick_; }
    // The constructor option of that name, kept for the owner; the stage never calls it.
    const Value& addItemParamsToBuffer() const { return addItemParamsToBuffer_; }

    // Every configuration key copied onto the stage, and whatever the owner sets by name.
    Value field(std::string_view name) const;
    void setField(std::string_view name, Value value);
    void setOnFinish(Function hook) { setField("onFinish", std::move(hook)); }
    void setRefillHook(Function hook) { setField("addNewItemParamsToBuffer", std::move(hook)); }

    // `update` with the next tick.
    void init();
    // The owner's `onFinish`, then every item removed; the stage may be filled again afterwards.
    void finish();
    void clearBuffer() { buffer_.clear(); }
    // The earliest-added item still on the stage; nil when empty.
    Value firstItem() const;
    // The latest-added item; nil when empty.
    Value lastItem() const;

    void addParamsToBuffer(const TablePtr& params);
    // Removes that parameters table; parameters that are not buffered leave the buffer as it is.
    void removeParamsFromBuffer(const TablePtr& params);
    // Removes the entry at a position (from 1); a position out of range changes nothing.
    void removeParamsFromBuffer(std::size_t position);

    void removeItemOnUpdate(const Value& item);
    // Removes the item's display object from the display (the step specialisations replace).
    virtual void removeItem(const Value& item);
    // For an item on the stage: "remove", out of `items`, `removeItem`, "didRemove". Otherwise nothing.
    void removeItemFromStage(const Value& item);
    // `removeItemFromStage` of every entry, last to first.
    void removeItemsFromStage(std::vector<Value> list);
    // Every item (the oldest first), then the items, the removal queue and the buffer are emptied.
    void removeAllItemsFromStage();

    // Calls the parameters' `newItem` with them and inserts the result on top of the group.
    virtual Value addItem(const TablePtr& params);
    Value addItemToStage(const TablePtr& params);
    // `addItemToStage` with the parameters at that position, then those parameters leave the buffer.
    void addItemFromBuffer(std::size_t position);

    // One step: the tick (the given one, or the previous plus 1), the queued removals, the items out
    // of frame, the refill check, then the buffered parameters oldest first: added when in frame (and
    // their wait is over), dropped when removable and out of frame.
    virtual void update(std::optional<double> tick = std::nullopt);
    // The refill check: below `minimumBufferSize` buffered parameters, report "lowBuffer" and call the
    // refill hook.
    void updateBuffer();

    // Rectangles in content units unless named otherwise.
    QKMath::Rect getItemParamsRect(const TablePtr& params) const;
    // The insert frame with its corners in group-local units.
    QKMath::Rect getInsertFrame() const;
    QKMath::Rect getInsertFrameAbsolute() const;
    QKMath::Rect getRemoveFrame() const;
    QKMath::Rect getRemoveFrameAbsolute() const;
    // Whether the rectangle meets the insert frame (touching edges meet).
    bool rectIsInFrame(const QKMath::Rect& rect) const;
    // Whether it meets neither the remove frame nor the insert frame.
    bool rectIsOutOfFrame(const QKMath::Rect& rect) const;
    bool shouldInsertItemWithParams(const TablePtr& params);
    bool shouldRemoveItemParams(const TablePtr& params) const;
    bool shouldRemoveItem(const Value& item) const;
    // The group-local coordinates of the content origin.
    Point getStageOffset() const;

    // Empties the buffer, copies every key onto the stage's fields, then runs the refill check.
    void setConfiguration(const TablePtr& configuration);

    // Sets `name` and `target` and sends the report on the group, then on the global dispatcher.
    void dispatchStageEvent(const TablePtr& event);
    void dispatchAddItemStageEvent(const Value& item);
    void dispatchRemoveItemStageEvent(const Value& item);
    void dispatchDidRemoveItemStageEvent(const Value& item);
    void dispatchLowBufferItemStageEvent();

protected:
    QKStage() = default;
    // The steps of `new` on an object made by a specialisation.
    void construct(const TablePtr& options);
    // The item's box in content units: a display object's content bounds, a record's box.
    QKMath::Rect itemRect(const Value& item) const;
    // A group-local rectangle with both corners taken to content units, and back.
    QKMath::Rect localToContent(const QKMath::Rect& local) const;
    QKMath::Rect contentToLocal(const QKMath::Rect& content) const;
    Value self() { return Value(shared_from_this()); }

private:
    double number(std::string_view name, double fallback) const;
    std::optional<std::size_t> bufferPosition(const TablePtr& params) const;
    void dispatchPhase(const char* phase, const Value& item);

    GroupPtr group_;
    TablePtr fields_ = Table::make();
    std::vector<Value> items_;
    std::vector<Value> itemsToRemove_;
    std::vector<TablePtr> buffer_;
    double tick_ = 0;
    Value addItemParamsToBuffer_;
};

using QKStagePtr = std::shared_ptr<QKStage>;

}  // namespace qk
