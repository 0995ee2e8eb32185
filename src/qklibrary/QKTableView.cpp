/*
 * Shows a scrolling list of equally high rows while building only enough row objects to fill the
 * view, and recycles them as the list moves. newList turns the data into records and builds the
 * first rows; from then on the group holding the rows is shifted, and updateRender moves rows that
 * leave one end to the other with new content. Touches on a row drag the group; releasing it hands
 * the sampled velocity to a per-frame momentum step, which ends by friction or in a bounce tween.
 * Dragging, momentum and the tween all write the group's y, so each stops the one before it. Row
 * order among the group's children must match their vertical order.
 */
#include "qklibrary/QKTableView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/graphics/Fonts.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/tween/Easing.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKOperationField.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

namespace {

constexpr const char* kWhere = "QKTableView";
// How long a touch must last without a move before its row is highlighted, on the kernel's clock,
// so that a quick flick does not flash the row.
constexpr double kHighlightDelay = 100;
constexpr double kBounceTime = 400;
// Applied once a frame, whatever the frame's length: a release at velocity 1 falls under the
// resting velocity after 44 frames (0.9^44 is about 0.0097).
constexpr double kFriction = 0.9;
constexpr double kRestingVelocity = 0.01;
// A release counts as a tap only when its y is less than this far from where the touch began, in
// either direction.
constexpr double kTapDistance = 10;

// The flag belongs to the loop, not to a list: once set, it holds for all lists run there, and
// nothing here clears it.
struct TableViewState {
    explicit TableViewState(Loop&) {}
    bool selectionKept = false;
};

std::shared_ptr<TableViewState> state() { return kernel::perLoop<TableViewState>(kernel::loop()); }

// The default row content: the value in the bold system font, its left edge 20 units in.
DisplayObjectPtr defaultRow(const Value& value) {
    TextOptions options;
    options.text = value.toString();
    options.font = Fonts::kSystemFontBold;
    options.fontSize = 16;
    auto text = std::make_shared<TextObject>(options);
    text->setFillColor(Color{1, 1, 1, 1});
    text->setPosition(std::floor(text->contentWidth() / 2) + 20, 24);
    return text;
}

}  // namespace

namespace QKTableView {
void enableSelected() { state()->selectionKept = true; }
bool isSelectionKept() { return state()->selectionKept; }
}  // namespace QKTableView

// Relies on the content being the last child; the images and the background are inserted before or
// below it.
DisplayObjectPtr QKTableViewRow::content() const { return numChildren() > 0 ? children().back() : nullptr; }

// With both images present exactly one is visible. A row lacking one of them just skips that half.
void QKTableViewRow::showOver(bool over) {
    if (default_) default_->setVisible(!over);
    if (over_) over_->setVisible(over);
}

Value QKTableViewRow::getProperty(std::string_view name) const {
    if (name == "default") return default_ ? Value(default_) : Value();
    if (name == "over") return over_ ? Value(over_) : Value();
    if (name == "id") return Value(id_);
    if (name == "onRelease") return onRelease_ ? Value(onRelease_) : Value();
    if (name == "top") return Value(top_);
    if (name == "bottom") return Value(bottom_);
    if (name == "offsetX") return Value(offsetX_);
    if (name == "isFocus") return Value(isFocus_);
    return Group::getProperty(name);
}

// Raises when `data` is not a table or `rowSize` is not positive; the data check comes first
// because it also covers null options, which are dereferenced further down.
QKTableViewListPtr QKTableViewList::newList(const TablePtr& options) {
    const Value data = options ? options->get("data") : Value();
    if (!data.isTable()) throw Error("QKTableView: newList needs `data`, a list of row values");
    OptionReader read("QKTableView.newList", Value(options));
    auto list = std::make_shared<QKTableViewList>();
    list->top_ = read.number("top", 20);
    list->bottom_ = read.number("bottom", 48);
    list->rowSize_ = read.number("rowSize", 60);
    // Written as a negated comparison so that NaN is refused too. Row positions, the number of
    // rows and the record lookup all depend on this value, the last two by dividing by it.
    if (!(list->rowSize_ > 0)) throw Error("QKTableView: newList needs a `rowSize` above 0");
    list->offsetX_ = read.number("offsetX", 0);
    list->data_ = data;
    const Value callback = options->get("callback");
    if (callback.isFunction()) list->builder_ = callback.asFunction();
    if (options->get("onRelease").isFunction()) list->onRelease_ = options->get("onRelease").asFunction();
    list->default_ = options->get("default");
    list->over_ = options->get("over");
    list->bgWidth_ = options->get("bgWidth");
    list->bgHeight_ = options->get("bgHeight");
    list->backgroundColor_ = options->get("backgroundColor");

    // One record per value, in list order: with a row size of 60 the third record has yInit 120.
    // updateRender relies on this even spacing to get from a position back to a record.
    list->itemData_ = Table::make();
    const Values values = data.asTable()->listValues();
    for (std::size_t i = 0; i < values.size(); ++i) {
        list->itemData_->append(Value(Table::make({{"objectData", values[i]},
                                                   {"typeData", "data"},
                                                   {"xInit", 0},
                                                   {"yInit", static_cast<double>(i) * list->rowSize_}})));
    }
    list->listItems_ = std::make_shared<Group>();
    list->insert(list->listItems_);
    // The list itself is moved down by top_, while listItems_ inside it starts at its own origin.
    // Scrolling changes only the inner group's y.
    list->setY(list->top_);
    list->viewSize_ = Engine::current().screen().viewableContentHeight() - list->top_ - list->bottom_;
    // Two rows more than fill the view, so that one can be moved while the others still cover it.
    // A view of 412 with rows of 60 gives ceil(6.87) + 2 = 9 rows; a list of 5 values builds just
    // 5, an empty one none.
    const double wanted = std::ceil(list->viewSize_ / list->rowSize_) + 2;
    list->numRender_ = clampToInt(std::clamp(wanted, 0.0, static_cast<double>(values.size())));
    // A copy for dynamic readers only; drawing uses the typed fields set above, so changing this
    // table does not alter the rows.
    list->renderParams_ = Table::make();
    for (const char* key : {"default", "over", "onRelease", "top", "bgWidth", "bgHeight", "bottom", "offsetX",
                            "backgroundColor", "callback"})
        list->renderParams_->set(key, options->get(key));
    list->createRender();
    return list;
}

// The order of insertion is the drawing order: default image, over image, then content, with the
// background slipped under them at the end.
QKTableViewRowPtr QKTableViewList::newListItem(const Value& data, int id) {
    auto row = std::make_shared<QKTableViewRow>();
    const double w = bgWidth_.numberOr(0), h = bgHeight_.numberOr(0);
    auto image = [&](const Value& file) -> DisplayObjectPtr {
        if (!file.isString()) return nullptr;
        ImageObjectPtr made = display::newImageRect(row, file.asString(), w, h);
        // Images are placed by their centre, so half the width brings the left edge to offsetX_: a
        // width of 320 and no offset give x = 160.
        if (made) made->setPosition(w / 2 + offsetX_, 0);
        return made;
    };
    row->default_ = image(default_);
    row->over_ = image(over_);
    if (row->over_) row->over_->setVisible(false);
    row->id_ = id;
    row->onRelease_ = onRelease_;
    row->top_ = top_;
    row->bottom_ = bottom_;
    row->offsetX_ = offsetX_;
    DisplayObjectPtr content = builder_ ? arg(builder_({data}), 0).as<DisplayObject>() : defaultRow(data);
    // The content is the row's last child, which recycling replaces: a builder that answers nothing
    // still gets a place.
    row->insert(content ? content : std::make_shared<Group>());
    // The row owns this listener and the list owns the row, so strong references here would form a
    // cycle that keeps both alive.
    const std::weak_ptr<QKTableViewRow> weakRow = row;
    const std::weak_ptr<QKTableViewList> weakList = std::static_pointer_cast<QKTableViewList>(shared_from_this());
    row->addEventListener("touch", Function([weakRow, weakList](const Values& a) -> Values {
                              const auto r = weakRow.lock();
                              const auto l = weakList.lock();
                              if (!r || !l || !arg(a, 0).isTable()) return {false};
                              return l->touch(r, arg(a, 0).asTable());
                          }));
    // Done after the content is in, because the fill takes its size from the row's bounds. It is
    // measured once: a recycled row keeps the fill of its first content.
    if (backgroundColor_.isTable()) {
        const Bounds b = row->contentBounds();
        auto fill = std::make_shared<Rect>(b.empty() ? 0 : b.width(), b.empty() ? 0 : b.height());
        fill->setAnchorX(0);
        fill->setAnchorY(0);
        fill->setPosition(b.empty() ? 0 : b.xMin - row->x(), 0);
        fill->setFillColor(Color{backgroundColor_[1].numberOr(0) / 255, backgroundColor_[2].numberOr(0) / 255,
                                 backgroundColor_[3].numberOr(0) / 255, 1});
        row->insert(1, fill);
    }
    return row;
}

// Without a row, builds one; with a row, swaps only its last child, the content, and its id,
// keeping images, background and listener. The index counts from 1. The row's position is left to
// the caller.
QKTableViewRowPtr QKTableViewList::render(QKTableViewRowPtr row, int index) {
    const Value value = itemData_->get(Value(index))["objectData"];
    if (!row) return newListItem(value, index);
    if (row->numChildren() > 0) row->remove(row->numChildren());
    DisplayObjectPtr content = builder_ ? arg(builder_({value}), 0).as<DisplayObject>() : defaultRow(value);
    row->insert(content ? content : std::make_shared<Group>());
    row->id_ = index;
    return row;
}

void QKTableViewList::createRender() {
    for (int i = 1; i <= numRender_; ++i) {
        auto row = render(nullptr, i);
        listItems_->insert(row);
        const Value record = itemData_->get(Value(i));
        row->setPosition(record["xInit"].numberOr(0), record["yInit"].numberOr(0));
    }
    // The resting position of the group at the start of the list, to which bounces return.
    yInit_ = listItems_->y();
}

std::vector<QKTableViewRowPtr> QKTableViewList::rows() const {
    std::vector<QKTableViewRowPtr> out;
    if (!listItems_) return out;
    for (const auto& child : listItems_->children())
        if (auto row = std::dynamic_pointer_cast<QKTableViewRow>(child)) out.push_back(row);
    return out;
}

// In the group's coordinates the view spans from -y to viewSize_ - y. Rows are moved from the end
// that left the view to the end where a gap is near, until the view is covered or the first or
// last record is reached. One call can move many rows, so a large jump in y is caught up at once.
void QKTableViewList::updateRender() {
    const int n = listItems_ ? listItems_->numChildren() : 0;
    // The checks below look at the last row but one, which does not exist with fewer than two
    // rows.
    if (n < 2) return;
    const int records = clampToInt(static_cast<double>(itemData_->length()));
    const double y = listItems_->y();
    auto rowAt = [this](int i) { return std::static_pointer_cast<QKTableViewRow>(listItems_->children()[i]); };
    // Turns a row position into a record number counted from 1; 540 with rows of 60 gives 10.
    // Rounding absorbs small errors in fractional row sizes.
    auto recordAt = [this](double p) { return clampToInt(std::round(p / rowSize_)) + 1; };
    // Scrolling towards the end. With 9 rows of 60 and a view of 412, the row before the last ends
    // at 480; at y = -69 the view reaches 481, so the first row moves to 540 and shows record 10.
    if (rowAt(n - 2)->y() + rowSize_ < viewSize_ - y) {
        while (rowAt(n - 2)->y() + rowSize_ < viewSize_ - y && rowAt(n - 1)->id_ != records) {
            const double p = rowAt(n - 1)->y() + rowSize_;
            auto first = render(rowAt(0), recordAt(p));
            // Reinserting the row as the last child keeps child order equal to vertical order,
            // which the next pass of the loop and rows() callers depend on.
            listItems_->insert(n + 1, first);
            first->setY(p);
        }
    } else if (rowAt(0)->y() > -y) {
        // Scrolling back: the last row is placed above the first one, stopping once record 1 is
        // built.
        while (rowAt(0)->y() > -y && rowAt(0)->id_ != 1) {
            const double p = rowAt(0)->y() - rowSize_;
            auto last = render(rowAt(n - 1), recordAt(p));
            listItems_->insert(1, last);
            last->setY(p);
        }
    }
}

// The step runs for as long as the caller keeps the returned subscription; resetting or replacing
// it is how momentum and sampling are stopped.
Subscription QKTableViewList::onFrames(void (QKTableViewList::*step)(double)) {
    const std::weak_ptr<QKTableViewList> weak = std::static_pointer_cast<QKTableViewList>(shared_from_this());
    // The step holds the list weakly: a list that has gone takes its steps with it.
    return kernel::runtime().listen("enterFrame", Function([weak, step](const Values& a) -> Values {
                                        if (auto list = weak.lock())
                                            (list.get()->*step)(arg(a, 0)["time"].numberOr(kernel::now()));
                                        return {};
                                    }));
}

void QKTableViewList::startMomentum() { momentum_ = onFrames(&QKTableViewList::scrollList); }

// The tween is kept after it finishes, so its presence alone does not mean a bounce is running.
bool QKTableViewList::isBouncing() const { return tween_ && !tween_->hasEnded(); }

// Momentum is stopped first, since it would otherwise write the group's y in the same frames as
// the tween.
void QKTableViewList::bounceTo(double target) {
    velocity_ = 0;
    momentum_.reset();
    TweenParams params;
    params.time = kBounceTime;
    params.easing = easing::outQuad;
    params.properties = {{"y", target}};
    tween_ = Engine::current().transitions().to(TweenTarget::of(listItems_), std::move(params));
}

// One frame of momentum: slow down, move, recycle rows, then check the ends. A velocity below the
// resting limit still gets this one full step, so a list released motionless beyond an end is
// brought back as well.
void QKTableViewList::scrollList(double frameTime) {
    const bool last = std::abs(velocity_) < kRestingVelocity;
    if (last) velocity_ = 0;
    const double dt = frameTime - momentumClock_;
    momentumClock_ = frameTime;
    velocity_ *= kFriction;
    listItems_->setY(std::floor(listItems_->y() + velocity_ * dt));
    updateRender();
    const auto built = rows();
    if (!built.empty()) {
        const double y = listItems_->y();
        const double records = static_cast<double>(itemData_->length());
        const double length = records * rowSize_;
        // Record 1 is built and the group sits below its origin, so there is a gap above the first
        // row.
        if (built.front()->id_ == 1 && y > 0) {
            bounceTo(yInit_);
            return;
        }
        if (built.back()->id_ == clampToInt(records) && y < 0) {
            // Half a row of overshoot is tolerated. With 20 rows of 60 and a view of 412 the end
            // lies at 412 - 1200 = -788; the bounce starts only below -818 and returns to -788.
            if (length > viewSize_ && y < viewSize_ - length - rowSize_ / 2) {
                bounceTo(std::ceil(viewSize_ - length));
                return;
            }
            // A list shorter than its view has no end position to scroll to, so it returns to the
            // start.
            if (length < viewSize_) {
                bounceTo(yInit_);
                return;
            }
        }
    }
    if (last) momentum_.reset();
}

// Runs each frame while a finger is down. The last value it leaves in velocity_ is what momentum
// starts from on release.
void QKTableViewList::trackVelocity(double frameTime) {
    const double dt = frameTime - samplingClock_;
    samplingClock_ = frameTime;
    const double y = listItems_->y();
    // A frame with no elapsed time has no velocity of its own: the last one stays.
    if (lastSampledY_ && dt > 0) velocity_ = (y - *lastSampledY_) / dt;
    lastSampledY_ = y;
}

// Polled each frame until the delay has passed, then lights the pending row, puts out the one lit
// before and ends its own subscription.
void QKTableViewList::showHighlight() {
    if (!(kernel::now() - beginTime_ > kHighlightDelay)) return;
    if (auto h = highlighted_.lock()) h->showOver(false);
    if (auto p = pending_.lock()) {
        p->showOver(true);
        highlighted_ = p;
    }
    highlight_.reset();
}

// Handles a row's touch for the whole list. `began` takes the focus and stops all movement,
// `moved` drags, and `ended` or `cancelled` starts momentum and may count as a tap. Phases for a
// row that did not see `began` are ignored.
Values QKTableViewList::touch(const QKTableViewRowPtr& row, const TablePtr& event) {
    const std::string phase = event->get("phase").stringOr("");
    const double ty = event->get("y").numberOr(0), tx = event->get("x").numberOr(0);
    const bool kept = QKTableView::isSelectionKept();
    if (phase == "began") {
        if (Stage* stage = row->stage()) stage->setFocus(row);
        row->isFocus_ = true;
        startPos_ = prevPos_ = ty;
        delta_ = 0;
        velocity_ = 0;
        // Touching a list that is bouncing or coasting halts it where it is; a tween left running
        // would pull against the finger.
        if (tween_) Engine::current().transitions().cancel(tween_);
        momentum_.reset();
        sampler_ = onFrames(&QKTableViewList::trackVelocity);
        if (row->over_) {
            pending_ = row;
            beginTime_ = kernel::now();
            const std::weak_ptr<QKTableViewList> weak = std::static_pointer_cast<QKTableViewList>(shared_from_this());
            highlight_ = kernel::runtime().listen("enterFrame", Function([weak](const Values&) -> Values {
                                                      if (auto list = weak.lock()) list->showHighlight();
                                                      return {};
                                                  }));
        }
        return {true};
    }
    if (!row->isFocus_) return {true};
    if (phase == "moved") {
        // Any move before the delay has passed calls off the highlight: the touch is a drag.
        highlight_.reset();
        if (row->over_ && !kept) row->showOver(false);
        delta_ = ty - prevPos_;
        prevPos_ = ty;
        const auto built = rows();
        const double y = listItems_->y();
        const int records = clampToInt(static_cast<double>(itemData_->length()));
        const bool pastStart = !built.empty() && built.front()->id_ == 1 && y > top_;
        const bool pastEnd = !built.empty() && built.back()->id_ == records && y < bottom_;
        // Beyond the limits tested above, the group follows the finger at half speed: a move of 10
        // shifts it by 5.
        listItems_->setY(y + (pastStart || pastEnd ? delta_ / 2 : delta_));
        updateRender();
        return {true};
    }
    if (phase != "ended" && phase != "cancelled") return {true};
    // The first momentum step measures its elapsed time from the release, so this must be set
    // before momentum starts.
    momentumClock_ = event->get("time").numberOr(kernel::now());
    sampler_.reset();
    startMomentum();
    Values answer{true};
    const Bounds b = row->contentBounds();
    const bool inside = !b.empty() && tx >= b.xMin && tx <= b.xMax && ty >= b.yMin && ty <= b.yMax;
    // The tap test is on vertical travel alone; sideways the finger only has to end within the
    // row's bounds.
    if (inside && ty - startPos_ > -kTapDistance && ty - startPos_ < kTapDistance) {
        const auto highlighted = highlighted_.lock();
        if (highlighted && highlighted != row) {
            row->showOver(true);
            highlighted->showOver(false);
            highlighted_ = row;
        }
        // The callback's results become the listener's answer. It runs while the row still has the
        // focus, which is given up below.
        if (row->onRelease_) answer = row->onRelease_({Value(event)});
    }
    if (row->over_ && !kept) row->showOver(false);
    highlight_.reset();
    // The stage is asked for again and checked, as the callback may have taken the row off it.
    if (Stage* stage = row->stage()) stage->setFocus(nullptr);
    row->isFocus_ = false;
    return answer;
}

// Pushes the group downwards, towards the first record, at a high starting velocity. Friction or
// the bounce at the start ends the movement as after a release.
void QKTableViewList::scrollTo() {
    momentumClock_ = kernel::now();
    velocity_ = 100;
    startMomentum();
}

// Frame steps and the tween are stopped before the children go, so nothing keeps moving a group
// that is no longer shown.
void QKTableViewList::cleanUp() {
    momentum_.reset();
    sampler_.reset();
    highlight_.reset();
    if (tween_) Engine::current().transitions().cancel(tween_);
    while (numChildren() > 0) remove(numChildren());
}

Value QKTableViewList::getProperty(std::string_view name) const {
    if (name == "top") return Value(top_);
    if (name == "bottom") return Value(bottom_);
    if (name == "rowSize") return Value(rowSize_);
    if (name == "listItems") return listItems_ ? Value(listItems_) : Value();
    if (name == "viewSize") return Value(viewSize_);
    if (name == "numRender") return Value(numRender_);
    if (name == "itemData") return Value(itemData_);
    if (name == "renderParams") return Value(renderParams_);
    if (name == "tween") return tween_ ? Value(tween_) : Value();
    // Wraps a method as a function-valued field for dynamic callers. Note that enableSelected,
    // though reached through one list, sets the flag of the whole loop.
    auto op = [this, name](std::function<void(QKTableViewList&)> body) {
        return operationField<QKTableViewList>(*this, kWhere, name,
                                               [body](QKTableViewList& l, const Values&) -> Values {
                                                   body(l);
                                                   return {};
                                               });
    };
    if (name == "scrollTo") return op([](QKTableViewList& l) { l.scrollTo(); });
    if (name == "enableSelected") return op([](QKTableViewList&) { QKTableView::enableSelected(); });
    if (name == "cleanUp") return op([](QKTableViewList& l) { l.cleanUp(); });
    return Group::getProperty(name);
}

namespace QKTableView {

Value makeModule() {
    auto module = Table::make();
    // An argument that is not a table is passed on as null, which newList answers with its error
    // about missing `data`.
    module->set("newList", Function::fromValue([](const Values& a) {
                    return Value(QKTableViewList::newList(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    // A module already registered under this name is kept.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace QKTableView
}  // namespace qk
