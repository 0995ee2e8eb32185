/*
 * Keeps the tree of display objects, their properties, transforms, hit tests and drawing. Setters
 * that change what is shown go through geometryChanged or appearanceChanged, which bump the shared
 * counters and walk up the parents to report the damage to the stage at the root. Transforms are
 * worked out on demand and cached against the shared geometry epoch. Drawing and finalizing run
 * down the tree through virtual methods that Group overrides to reach its children, while hit
 * tests walk it from the top-most child down. Removal detaches an object first and finalizes its
 * subtree afterwards.
 */
#include "platform/display/DisplayObject.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/display/Stage.hpp"

namespace qk {

namespace {

// Any change of the display list bumps `revision`; changes that move, resize or re-parent something
// also bump `geometryEpoch`, which invalidates every cached transform at once. Recomputing is lazy and
// cheap, and one epoch keeps children from ever using a transform their parent has outdated.
std::uint64_t revision = 1;
// Starts at 1 while the epochs stored in an object start at 0, so the transforms of a new object
// count as outdated until first computed.
std::uint64_t geometryEpoch = 1;
std::uint64_t untrackedRevision = 1;

// Must stay the inverse of blendFromName, since getProperty writes these names and setProperty
// reads them back.
const char* blendName(BlendMode mode) {
    switch (mode) {
        case BlendMode::Add: return "add";
        case BlendMode::Multiply: return "multiply";
        case BlendMode::Screen: return "screen";
        case BlendMode::Normal: break;
    }
    return "normal";
}

BlendMode blendFromName(const std::string& name) {
    if (name == "normal") return BlendMode::Normal;
    if (name == "add") return BlendMode::Add;
    if (name == "multiply") return BlendMode::Multiply;
    if (name == "screen") return BlendMode::Screen;
    throw Error("DisplayObject: unknown blend mode '" + name + "'");
}

// A NaN is unequal even to itself, so it would defeat the "no change" test in setNumber, and
// through the transforms it would spread to a whole subtree.
void requireFinite(double v, const char* name) {
    if (!std::isfinite(v)) throw Error(std::string("DisplayObject: ") + name + " must be a finite number");
}

// Strict comparisons: a box that ends at x = 10 and a rectangle that starts at x = 10 share no
// pixel and do not overlap.
bool overlaps(const Bounds& b, const PixelRect& r) {
    return b.xMax > r.x && b.xMin < r.right() && b.yMax > r.y && b.yMin < r.bottom();
}

}  // namespace

std::uint64_t displayRevision() { return revision; }
void bumpDisplayRevision() {
    ++revision;
    ++untrackedRevision;
}
std::uint64_t untrackedDisplayRevision() { return untrackedRevision; }

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

// ---------------------------------------------------------------- tree

GroupPtr DisplayObject::parentPtr() const {
    if (!parent_) return nullptr;
    return std::static_pointer_cast<Group>(parent_->weak_from_this().lock());
}

Stage* DisplayObject::stage() const {
    const DisplayObject* root = this;
    while (root->parent_) root = root->parent_;
    return dynamic_cast<Stage*>(const_cast<DisplayObject*>(root));
}

DisplayObjectPtr DisplayObject::self() {
    if (auto owned = weak_from_this().lock()) return std::static_pointer_cast<DisplayObject>(owned);
    // Not shared-owned (a stage kept by value): a pointer that owns nothing.
    return DisplayObjectPtr(DisplayObjectPtr(), this);
}

void DisplayObject::removeSelf() {
    if (dynamic_cast<Stage*>(this)) throw Error("removeSelf: the stage cannot be removed");
    // The parent's list may hold the last owning pointer; without this one, detach could destroy
    // the object before finalizeTree runs.
    const DisplayObjectPtr keep = self();
    if (parent_) {
        // Has to come before detach, because stage() finds the stage through parent_, which detach
        // clears.
        if (Stage* st = stage()) st->forgetSubtree(*this);
        parent_->detach(this);
    }
    finalizeTree();
}

void DisplayObject::finalizeTree() {
    if (finalized_) return;
    // Set before the event goes out, so a listener that removes the object again does not cause a
    // second "finalize".
    finalized_ = true;
    auto event = Table::make({{"name", "finalize"}, {"target", Value(self())}});
    dispatchEvent(event);
    // A finished object answers nothing more; dropping its listeners also breaks any cycle through a
    // listener that holds its own object.
    removeAllEventListeners();
}

void DisplayObject::toFront() {
    if (!parent_) return;
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == this; });
    if (it == list.end() || it + 1 == list.end()) return;
    // Moves this object to the end and keeps the order of the others: for B, [A, B, C, D] becomes
    // [A, C, D, B]. Order affects no transform, so an appearance change is enough.
    std::rotate(it, it + 1, list.end());
    appearanceChanged();
}

void DisplayObject::toBack() {
    if (!parent_) return;
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == this; });
    if (it == list.end() || it == list.begin()) return;
    // The opposite rotation: for C, [A, B, C, D] becomes [C, A, B, D].
    std::rotate(list.begin(), it, it + 1);
    appearanceChanged();
}

// ---------------------------------------------------------------- properties

void DisplayObject::geometryChanged() {
    ++geometryEpoch;
    ++revision;
    noteDamage(this, true);
}

void DisplayObject::appearanceChanged() {
    ++revision;
    noteDamage(this, false);
}

// Runs from this object up to the root, replacing `changed` on the way whenever a group's
// placement depends on its children.
void DisplayObject::noteDamage(DisplayObject* changed, bool geometry) {
    DisplayObject* root = this;
    for (Group* p = parent_; p; p = p->parent_) {
        // A group placed by the box of its children moves all of them when that box changes: the
        // whole group is drawn again (the top-most such group, which holds the others).
        if (geometry && p->anchorChildren_) changed = p;
        root = p;
    }
    // Still null when detach reported a removal and no group above places itself by its children:
    // nothing that remains has moved.
    if (!changed) return;
    // A tree whose root is no stage records nothing; Group::insert reports the child once it is
    // put under a stage.
    if (Stage* st = root->asStage()) st->noteChanged(*changed);
}

void DisplayObject::setNumber(double& slot, double v, const char* name, bool geometry) {
    requireFinite(v, name);
    // Writing the same value again bumps no counter, so a property set to the same number every
    // frame costs no redraw.
    if (slot == v) return;
    slot = v;
    if (geometry) {
        geometryChanged();
    } else {
        appearanceChanged();
    }
}

void DisplayObject::setX(double v) { setNumber(x_, v, "x", true); }
void DisplayObject::setY(double v) { setNumber(y_, v, "y", true); }
void DisplayObject::setPosition(double x, double y) {
    setX(x);
    setY(y);
}
void DisplayObject::translate(double dx, double dy) { setPosition(x_ + dx, y_ + dy); }
void DisplayObject::setAnchorX(double v) {
    // Checked before the clamp, which would turn an infinity into a plain 0 or 1 that setNumber
    // then accepts. The alpha and stroke width setters check first for the same reason.
    requireFinite(v, "anchorX");
    setNumber(anchorX_, std::clamp(v, 0.0, 1.0), "anchorX", true);
}
void DisplayObject::setAnchorY(double v) {
    requireFinite(v, "anchorY");
    setNumber(anchorY_, std::clamp(v, 0.0, 1.0), "anchorY", true);
}
void DisplayObject::setXScale(double v) { setNumber(xScale_, v, "xScale", true); }
void DisplayObject::setYScale(double v) { setNumber(yScale_, v, "yScale", true); }
void DisplayObject::scale(double sx, double sy) {
    setXScale(xScale_ * sx);
    setYScale(yScale_ * sy);
}
void DisplayObject::setRotation(double degrees) { setNumber(rotation_, degrees, "rotation", true); }
void DisplayObject::rotate(double degrees) { setRotation(rotation_ + degrees); }

double DisplayObject::width() const { return localBounds().width(); }
double DisplayObject::height() const { return localBounds().height(); }
// The base object has no size to change, so the value is dropped; setProperty("width") still
// answers true, as the name is a property.
void DisplayObject::setWidth(double) {}
void DisplayObject::setHeight(double) {}

void DisplayObject::setAlpha(double v) {
    requireFinite(v, "alpha");
    setNumber(alpha_, std::clamp(v, 0.0, 1.0), "alpha", false);
}

void DisplayObject::setVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    appearanceChanged();
}

// Changes nothing that is drawn, hence no revision bump and no damage.
void DisplayObject::setHitTestable(bool v) { hitTestable_ = v; }

void DisplayObject::setBlendMode(BlendMode mode) {
    if (blend_ == mode) return;
    blend_ = mode;
    appearanceChanged();
}

void DisplayObject::setFill(const Paint& paint) {
    // A solid fill given again is no change (a tint set every frame must not cost a redraw);
    // gradients and image fills always count, comparing them would cost more than a redraw.
    if (paint.kind == Paint::Kind::Solid && fill_.kind == Paint::Kind::Solid && paint.color == fill_.color) return;
    fill_ = paint;
    appearanceChanged();
}

void DisplayObject::setFillColor(Color c) { setFill(Paint::solid(c)); }

void DisplayObject::setStrokeColor(Color c) {
    if (c == strokeColor_) return;
    strokeColor_ = c;
    appearanceChanged();
}

void DisplayObject::setStrokeWidth(double w) {
    requireFinite(w, "strokeWidth");
    // Counts as geometry because paintBounds grows with the stroke: a width of 3 reaches 6 units
    // past the box on each side.
    setNumber(strokeWidth_, std::max(0.0, w), "strokeWidth", true);
}

// ---------------------------------------------------------------- mask

void DisplayObject::setMask(BitmapPtr mask, double unitsPerPixel) {
    requireFinite(unitsPerPixel, "mask scale");
    if (unitsPerPixel <= 0) throw Error("setMask: the mask's units per pixel must be positive");
    // The bitmap is compared by pointer, not by its pixels.
    if (mask == mask_ && unitsPerPixel == maskUnitsPerPixel_) return;
    mask_ = std::move(mask);
    maskUnitsPerPixel_ = unitsPerPixel;
    appearanceChanged();
}

void DisplayObject::setMaskX(double v) { setNumber(maskX_, v, "maskX", false); }
void DisplayObject::setMaskY(double v) { setNumber(maskY_, v, "maskY", false); }
void DisplayObject::setMaskScaleX(double v) { setNumber(maskScaleX_, v, "maskScaleX", false); }
void DisplayObject::setMaskScaleY(double v) { setNumber(maskScaleY_, v, "maskScaleY", false); }
void DisplayObject::setMaskRotation(double degrees) { setNumber(maskRotation_, degrees, "maskRotation", false); }
void DisplayObject::setHitTestMasked(bool v) { hitTestMasked_ = v; }

Affine DisplayObject::maskToLocal() const {
    const double w = mask_ ? mask_->width() : 0;
    const double h = mask_ ? mask_->height() : 0;
    // Applied right to left: centre the bitmap on the origin, scale, turn, then move. With a 64 x
    // 64 mask at 0.5 units per pixel and no further scale or turn, pixel (32, 32) lands on (maskX,
    // maskY) and pixel (0, 0) lands 16 units left of and above it.
    return Affine::translation(maskX_, maskY_) * Affine::rotation(maskRotation_) *
           Affine::scaling(maskScaleX_ * maskUnitsPerPixel_, maskScaleY_ * maskUnitsPerPixel_) *
           Affine::translation(-w / 2, -h / 2);
}

bool DisplayObject::maskShowsAt(Point local) const {
    if (!mask_) return true;
    const Affine toLocal = maskToLocal();
    // A mask scaled to 0 covers no area, so it shows nothing anywhere.
    if (!toLocal.invertible()) return false;
    const Point p = toLocal.inverse().apply(local);
    const double fx = std::floor(p.x), fy = std::floor(p.y);
    // Also guards the read below, which indexes the pixel data without a check of its own.
    if (fx < 0 || fy < 0 || fx >= mask_->width() || fy >= mask_->height()) return false;
    const std::uint8_t* px =
        mask_->data() + (static_cast<std::size_t>(fy) * mask_->width() + static_cast<std::size_t>(fx)) * 4;
    // Light shows: luminance weighted by alpha (a transparent pixel is as black).
    const double luminance = (0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]) / 255.0;
    // An opaque grey of 128 gives about 0.502 and shows, 127 gives about 0.498 and hides; white
    // with alpha 100 gives about 0.39 and hides.
    return luminance * (px[3] / 255.0) > 0.5;
}

// ---------------------------------------------------------------- coordinates

Bounds DisplayObject::localBounds() const { return Bounds{}; }

// For a box from -50 to 50, anchorX 0 answers -50, 0.25 answers -25 and 1 answers 50. An empty box
// has no edges to measure from, so the local origin stands in.
Point DisplayObject::anchorPoint() const {
    const Bounds b = localBounds();
    if (b.empty()) return {0, 0};
    return {b.xMin + anchorX_ * (b.xMax - b.xMin), b.yMin + anchorY_ * (b.yMax - b.yMin)};
}

const Affine& DisplayObject::localTransform() const {
    if (localEpoch_ != geometryEpoch) {
        // The pivot depends on the box, so a subclass that changes its box without calling
        // geometryChanged() keeps being placed by the old one.
        const Point pivot = anchorPoint();
        local_ = Affine::translation(x_, y_) * Affine::rotation(rotation_) * Affine::scaling(xScale_, yScale_) *
                 Affine::translation(-pivot.x, -pivot.y);
        localEpoch_ = geometryEpoch;
    }
    // This is a reference to the cache itself: its contents change with the next recomputation, so
    // copy it to keep the old value across a change.
    return local_;
}

const Affine& DisplayObject::contentTransform() const {
    if (contentEpoch_ != geometryEpoch) {
        // The recursion climbs only as far as the first ancestor whose cache is current. Parent on
        // the left, child on the right: the child's own transform is applied first.
        content_ = parent_ ? parent_->contentTransform() * localTransform() : localTransform();
        contentEpoch_ = geometryEpoch;
    }
    return content_;
}

Bounds DisplayObject::boundsUnder(const Affine& toTarget) const { return toTarget.apply(localBounds()); }

Bounds DisplayObject::contentBounds() const {
    const Affine& ct = contentTransform();
    Bounds b = boundsUnder(ct);
    if (b.empty()) {
        // Gives callers a real position instead of the coordinates of an empty box.
        const Point origin = ct.apply(Point{0, 0});
        b = Bounds::of(origin.x, origin.y, origin.x, origin.y);
    }
    return b;
}

Point DisplayObject::localToContent(Point local) const { return contentTransform().apply(local); }

Point DisplayObject::contentToLocal(Point content) const {
    const Affine& ct = contentTransform();
    if (!ct.invertible()) return {0, 0};
    return ct.inverse().apply(content);
}

// ---------------------------------------------------------------- hits and drawing

bool DisplayObject::hitTestLocal(Point local) const { return localBounds().contains(local); }

bool DisplayObject::isHitEligible() const { return (visible_ && alpha_ > 0) || hitTestable_; }

Bounds DisplayObject::paintBounds() const {
    Bounds b = localBounds();
    if (strokeWidth_ > 0 && !b.empty()) {
        // Half the width on each side, and a mitred corner reaches up to four half widths from its
        // point (the canvas bevels sharper ones).
        const double reach = 2 * strokeWidth_;
        b = Bounds{b.xMin - reach, b.yMin - reach, b.xMax + reach, b.yMax + reach};
    }
    return b;
}

void DisplayObject::draw(Canvas& canvas, const DrawState& parentState) const {
    if (!visible_ || alpha_ <= 0) return;
    // Nothing of this subtree lies in the part being redrawn. The box is the stage's, kept for
    // every object of its tree; an object it does not know yet is drawn.
    if (parentState.cull && shownValid_ && !overlaps(shown_, *parentState.cull)) return;
    DrawState state;
    state.transform = parentState.transform * localTransform();
    // Alphas multiply down the tree: a child at 0.5 in a group at 0.5 is drawn at 0.25.
    state.alpha = parentState.alpha * alpha_;
    // Normal means "as the parent", so a Normal child of an Add group is drawn with Add.
    state.blend = blend_ == BlendMode::Normal ? parentState.blend : blend_;
    state.cull = parentState.cull;
    if (!mask_) {
        drawSelf(canvas, state);
        return;
    }
    canvas.pushMask(mask_, maskToLocal(), state);
    // Pops the mask in a destructor, so pushes and pops stay balanced even when drawSelf throws.
    struct Pop {
        Canvas& canvas;
        ~Pop() { canvas.popMask(); }
    } pop{canvas};
    drawSelf(canvas, state);
}

// ---------------------------------------------------------------- dynamic fields

const TablePtr& DisplayObject::userData() {
    if (!userData_) userData_ = Table::make();
    return userData_;
}

// Looks at built-in properties first, then at owned fields, then at weak ones. A dynamic field can
// therefore not hide a property such as "x".
Value DisplayObject::getProperty(std::string_view name) const {
    if (name == "x") return x_;
    if (name == "y") return y_;
    if (name == "anchorX") return anchorX_;
    if (name == "anchorY") return anchorY_;
    if (name == "xScale") return xScale_;
    if (name == "yScale") return yScale_;
    if (name == "rotation") return rotation_;
    if (name == "alpha") return alpha_;
    if (name == "isVisible") return visible_;
    if (name == "isHitTestable") return hitTestable_;
    if (name == "isHitTestMasked") return hitTestMasked_;
    if (name == "width") return width();
    if (name == "height") return height();
    if (name == "contentWidth") return contentWidth();
    if (name == "contentHeight") return contentHeight();
    if (name == "strokeWidth") return strokeWidth_;
    if (name == "maskX") return maskX_;
    if (name == "maskY") return maskY_;
    if (name == "maskScaleX") return maskScaleX_;
    if (name == "maskScaleY") return maskScaleY_;
    if (name == "maskRotation") return maskRotation_;
    if (name == "blendMode") return blendName(blend_);
    if (userData_) {
        Value own = userData_->get(Value(name));
        // A nil here means "not set", so the search goes on to the weak fields.
        if (!own.isNil()) return own;
    }
    if (weakFields_) return weakFields_->get(Value(name));
    return Value();
}

bool DisplayObject::setProperty(std::string_view name, const Value& value) {
    if (name == "x") return setX(value.asNumber()), true;
    if (name == "y") return setY(value.asNumber()), true;
    if (name == "anchorX") return setAnchorX(value.asNumber()), true;
    if (name == "anchorY") return setAnchorY(value.asNumber()), true;
    if (name == "xScale") return setXScale(value.asNumber()), true;
    if (name == "yScale") return setYScale(value.asNumber()), true;
    if (name == "rotation") return setRotation(value.asNumber()), true;
    if (name == "alpha") return setAlpha(value.asNumber()), true;
    if (name == "isVisible") return setVisible(value.truthy()), true;
    if (name == "isHitTestable") return setHitTestable(value.truthy()), true;
    if (name == "isHitTestMasked") return setHitTestMasked(value.truthy()), true;
    if (name == "width") return setWidth(value.asNumber()), true;
    if (name == "height") return setHeight(value.asNumber()), true;
    if (name == "strokeWidth") return setStrokeWidth(value.asNumber()), true;
    if (name == "maskX") return setMaskX(value.asNumber()), true;
    if (name == "maskY") return setMaskY(value.asNumber()), true;
    if (name == "maskScaleX") return setMaskScaleX(value.asNumber()), true;
    if (name == "maskScaleY") return setMaskScaleY(value.asNumber()), true;
    if (name == "maskRotation") return setMaskRotation(value.asNumber()), true;
    if (name == "blendMode") return setBlendMode(blendFromName(value.asString())), true;
    if (name == "contentWidth" || name == "contentHeight") {
        throw Error("DisplayObject: " + std::string(name) + " is read-only");
    }
    // Drops a weak field of the same name. Otherwise, setting the name to nil would let the old
    // weak value show through in getProperty.
    if (weakFields_) weakFields_->set(Value(name), Value());
    userData()->set(Value(name), value);
    return false;
}

void DisplayObject::setWeakField(std::string_view name, const Value& value) {
    // getProperty reads owned fields first, so an older owned value under this name would hide the
    // weak one, and would also keep its object alive.
    if (userData_) userData_->set(Value(name), Value());
    if (!weakFields_) weakFields_ = Table::makeWeak(Table::Weakness::Values);
    weakFields_->set(Value(name), value);
}

// ================================================================ Group

Group::Group() = default;

Group::~Group() {
    // A child held elsewhere outlives the group, and its plain back-pointer would dangle.
    for (auto& c : children_) c->parent_ = nullptr;
}

// INT_MAX is clamped to one past the last child, which is the top.
void Group::insert(const DisplayObjectPtr& child) { insert(INT_MAX, child); }

void Group::insert(int index, const DisplayObjectPtr& child) {
    if (!child) throw Error("insert: the child is nil");
    // Starts at the group itself, so this also catches inserting it into itself. A cycle would
    // make every walk up the parents endless.
    for (const DisplayObject* g = this; g; g = g->parent_) {
        if (g == child.get()) throw Error("insert: a group cannot be inserted into itself or its own children");
    }
    if (dynamic_cast<Stage*>(child.get())) throw Error("insert: the stage cannot be inserted into a group");
    const DisplayObjectPtr keep = child;
    if (Group* old = child->parent_) {
        Stage* oldStage = child->stage();
        // Skipped for a move within one stage. Like in removeSelf, it has to happen while the
        // child still has its old parent.
        if (oldStage && oldStage != stage()) oldStage->forgetSubtree(*child);
        old->detach(child.get());
    }
    // Counted after the detach. Moving the first of three children to index 4 leaves n = 2, so the
    // index is clamped to 3 and the child ends on top.
    const int n = numChildren();
    const int position = std::clamp(index, 1, n + 1);
    children_.insert(children_.begin() + (position - 1), child);
    child->parent_ = this;
    // Bumped by hand rather than through geometryChanged(), which would report this whole group as
    // changed; the last line reports only the child, or an anchored group above it.
    ++geometryEpoch;
    ++revision;
    // The child's pixel box, if it had one, was worked out where it was before.
    child->shownValid_ = false;
    child->noteDamage(child.get(), true);
}

DisplayObjectPtr Group::remove(const DisplayObjectPtr& child) {
    if (!child || child->parent_ != this) return nullptr;
    // The argument may refer to an entry of children_ itself, which removeSelf erases; this copy
    // keeps the object for the answer.
    const DisplayObjectPtr keep = child;
    child->removeSelf();
    return keep;
}

DisplayObjectPtr Group::remove(int index) {
    DisplayObjectPtr c = child(index);
    if (c) c->removeSelf();
    return c;
}

DisplayObjectPtr Group::child(int index) const {
    if (index < 1 || index > numChildren()) return nullptr;
    return children_[index - 1];
}

int Group::indexOf(const DisplayObject* c) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == c) return static_cast<int>(i) + 1;
    }
    return 0;
}

void Group::detach(DisplayObject* c) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& p) { return p.get() == c; });
    if (it == children_.end()) return;
    // Erasing the entry may drop the last other owner, and the child is still written to
    // afterwards.
    const DisplayObjectPtr keep = *it;
    // What the child showed goes with it.
    if (Stage* st = stage()) st->noteLeaving(*keep);
    children_.erase(it);
    keep->parent_ = nullptr;
    keep->shownValid_ = false;
    ++geometryEpoch;
    ++revision;
    // Without anchorChildren the other children stay where they are and only the gap needs
    // drawing. With it, the box may shrink and shift them all, so the whole group is reported.
    noteDamage(anchorChildren_ ? this : nullptr, true);
}

void Group::setAnchorChildren(bool v) {
    if (anchorChildren_ == v) return;
    anchorChildren_ = v;
    geometryChanged();
}

double Group::width() const { return localBounds().width(); }
double Group::height() const { return localBounds().height(); }

Bounds Group::boundsUnder(const Affine& toTarget) const {
    Bounds out;
    // Passes the full transform down to the leaves instead of boxing at each level. A square of
    // side 10 turned 45 degrees inside a group turned 45 degrees gives a box of 10, where boxing
    // twice would give 20. Invisible children count too.
    for (const auto& c : children_) out.add(c->boundsUnder(toTarget * c->localTransform()));
    return out;
}

Bounds Group::localBounds() const { return boundsUnder(Affine{}); }

Point Group::anchorPoint() const {
    if (!anchorChildren_) return {0, 0};
    return DisplayObject::anchorPoint();
}

std::vector<DisplayObjectPtr> Group::hitTest(Point content) {
    std::vector<DisplayObjectPtr> out;
    collectHits(*this, content, out);
    return out;
}

// Answers whether anything in the subtree was hit, appending hits as it goes. For a group G with A
// below B, both under the point, the list becomes B, A, G. The search does not stop at the first
// hit.
bool Group::collectHits(DisplayObject& object, Point content, std::vector<DisplayObjectPtr>& out) {
    // A group that is not eligible ends the search here, so its children are not hit either,
    // whatever their own flags.
    if (!object.isHitEligible()) return false;
    const Affine& ct = object.contentTransform();
    // Tested before the object is known to be a group, which is how a mask on a group limits all
    // of its children.
    if (object.mask_ && object.hitTestMasked_) {
        if (!ct.invertible() || !object.maskShowsAt(ct.inverse().apply(content))) return false;
    }
    if (auto* group = dynamic_cast<Group*>(&object)) {
        bool any = false;
        for (auto it = group->children_.rbegin(); it != group->children_.rend(); ++it) {
            if (collectHits(**it, content, out)) any = true;
        }
        if (any) out.push_back(group->self());
        return any;
    }
    // Scaled to 0, an object covers no area and the point cannot be mapped back.
    if (!ct.invertible()) return false;
    if (!object.hitTestLocal(ct.inverse().apply(content))) return false;
    out.push_back(object.self());
    return true;
}

void Group::drawSelf(Canvas& canvas, const DrawState& state) const {
    for (const auto& c : children_) c->draw(canvas, state);
}

void Group::finalizeTree() {
    if (isFinalized()) return;
    // Finalize listeners may insert or remove children, which would upset a loop over children_
    // itself; the copy also keeps each child alive until its turn.
    const std::vector<DisplayObjectPtr> snapshot = children_;
    for (const auto& c : snapshot) c->finalizeTree();
    DisplayObject::finalizeTree();
    // The children leave with the group: whatever a finalize listener inserted meanwhile goes too.
    std::vector<DisplayObjectPtr> rest = std::move(children_);
    // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly.
    children_.clear();
    for (const auto& c : rest) {
        c->parent_ = nullptr;
        // Returns at once for children finished by the first loop; it matters for those inserted
        // by a listener since.
        c->finalizeTree();
    }
    // The content transforms cached by the children went through this group, so they must be
    // outdated now that the link is cut.
    if (!rest.empty()) geometryChanged();
}

Value Group::getProperty(std::string_view name) const {
    if (name == "numChildren") return numChildren();
    if (name == "anchorChildren") return anchorChildren_;
    return DisplayObject::getProperty(name);
}

bool Group::setProperty(std::string_view name, const Value& value) {
    // Group's own names are handled before the base class, which would store an unknown name as a
    // dynamic field.
    if (name == "anchorChildren") return setAnchorChildren(value.truthy()), true;
    if (name == "numChildren") throw Error("DisplayObject: numChildren is read-only");
    return DisplayObject::setProperty(name, value);
}

}  // namespace qk
