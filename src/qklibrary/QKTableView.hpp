#pragma once

// The older vertical list of equal-height rows with recycled rows (`QKTableView.newList`). Only
// ceiling(viewSize / rowSize) + 2 rows are ever built (at most one per record); while the list
// scrolls, rows that leave one end are rebuilt for the records entering at the other end: the
// background images and colour fill stay, only the content made by the row builder is replaced.
//
// Options of `newList`: `data` (the row values, required), `callback` (row value -> content; the
// default is the value in the bold system font, size 16, white, its left edge 20 units in and its
// centre 24 units down), `default` and `over` (background image files at `bgWidth` x `bgHeight`; no
// highlight without `over`), `onRelease` (touch event; called on a tap, its answer is the row's touch
// answer), `top` 20 (the list's y), `bottom` 48, `offsetX` 0, `rowSize` 60, `backgroundColor`
// ({r, g, b} on the 0-255 scale: a rectangle behind each row). `viewSize` is the viewable content
// height less `top` and `bottom`.
//
// Scrolling. A row that a touch begins on takes the touch focus; the list follows the finger, at
// half speed when its first record's row is built and the list is pulled further down than `top`, or
// when its last record's row is built and the list is above `bottom`. On release it flies on with
// the velocity of the last sampled frame, multiplied by 0.9 every frame, its y floored to whole
// units, until the velocity is below 0.01 units per ms; past its start (y > 0) it bounces back to
// rest in 400 ms (quadratic ease-out), past its end by more than half a row it bounces to
// ceiling(viewSize - n x rowSize) (to the start when the rows do not fill the view). A frame with no
// elapsed time keeps the last sampled velocity.
//
// A touch held on a row with an `over` image for more than 100 ms highlights the row; a move hides
// the highlight again unless `enableSelected` was called (for the rest of the run: the highlight of
// a tapped row then stays). A release within the row's bounds (edges included) and less than 10
// units from where the touch began is a tap: the highlight moves to the row when another row held
// it, then `onRelease` is called.
//
// Every list keeps its own scrolling state (velocity, clocks, drag, highlight), so rows of an earlier
// list never move a later one. The list owns its rows; rows, frame steps and the bounce tween hold
// the list weakly and end with it. `cleanUp` stops the frame steps, cancels the bounce and removes
// the rows.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/tween/Transitions.hpp"

namespace qk {

class QKTableViewList;
using QKTableViewListPtr = std::shared_ptr<QKTableViewList>;

class QKTableViewRow : public Group {
public:
    std::string typeName() const override { return "GroupObject"; }
    int id() const { return id_; }
    bool isFocus() const { return isFocus_; }
    const DisplayObjectPtr& defaultImage() const { return default_; }
    const DisplayObjectPtr& overImage() const { return over_; }
    // The row's content: its last child.
    DisplayObjectPtr content() const;
    // Shows the over image and hides the default one, or the other way round.
    void showOver(bool over);
    Value getProperty(std::string_view name) const override;

private:
    friend class QKTableViewList;
    DisplayObjectPtr default_, over_;
    int id_ = 0;
    Function onRelease_;
    double top_ = 0, bottom_ = 0, offsetX_ = 0;
    bool isFocus_ = false;
};
using QKTableViewRowPtr = std::shared_ptr<QKTableViewRow>;

class QKTableViewList : public Group {
public:
    static constexpr const char* kModuleName = "QKTableView";

    // Raises "QKTableView: newList needs `data`, a list of row values" without a data list.
    static QKTableViewListPtr newList(const TablePtr& options);

    std::string typeName() const override { return "GroupObject"; }

    void scrollTo();
    void cleanUp();
    // Recycles rows after the scroll position changed.
    void updateRender();

    const GroupPtr& listItems() const { return listItems_; }
    std::vector<QKTableViewRowPtr> rows() const;
    double viewSize() const { return viewSize_; }
    int numRender() const { return numRender_; }
    double rowSize() const { return rowSize_; }
    double velocity() const { return velocity_; }
    bool isFlying() const { return momentum_.isActive(); }
    bool isBouncing() const;
    // The row highlighted last, if it is still built.
    QKTableViewRowPtr highlightedRow() const { return highlighted_.lock(); }

    // The fields `top`, `bottom`, `rowSize`, `listItems`, `viewSize`, `numRender`, `itemData`,
    // `renderParams`, `tween` and the operations `scrollTo`, `enableSelected`, `cleanUp`.
    Value getProperty(std::string_view name) const override;

private:
    friend class QKTableViewRow;
    QKTableViewRowPtr newListItem(const Value& data, int id);
    QKTableViewRowPtr render(QKTableViewRowPtr row, int index);
    void createRender();
    Values touch(const QKTableViewRowPtr& row, const TablePtr& event);
    void startMomentum();
    void scrollList(double frameTime);
    void trackVelocity(double frameTime);
    void showHighlight();
    void bounceTo(double y);
    Subscription onFrames(void (QKTableViewList::*step)(double));

    double top_ = 20, bottom_ = 48, rowSize_ = 60, viewSize_ = 0, yInit_ = 0;
    int numRender_ = 0;
    GroupPtr listItems_;
    TablePtr itemData_, renderParams_;
    Value data_;
    Function builder_, onRelease_;
    Value default_, over_, bgWidth_, bgHeight_, backgroundColor_;
    double offsetX_ = 0;
    TweenPtr tween_;

    // Scrolling state of this list.
    double velocity_ = 0, momentumClock_ = 0, samplingClock_ = 0;
    std::optional<double> lastSampledY_;
    double startPos_ = 0, prevPos_ = 0, delta_ = 0, beginTime_ = 0;
    std::weak_ptr<QKTableViewRow> pending_, highlighted_;
    Subscription momentum_, sampler_, highlight_;
};

namespace QKTableView {
inline constexpr const char* kModuleName = "QKTableView";
// `enableSelected`: for the rest of the run, the highlight of a tapped row stays.
void enableSelected();
bool isSelectionKept();
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace QKTableView

}  // namespace qk
