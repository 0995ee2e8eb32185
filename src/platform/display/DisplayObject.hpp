#pragma once

// The display list: display objects and the groups that own them.
//
// Coordinates. Every object has its own local units, the space its geometry (or, for a group, its
// children) is given in. `localBounds()` is the object's own box in those units and does not depend on
// the anchor: shapes, images and texts put it centred on the local origin, (-w/2, -h/2, w/2, h/2).
// The anchor point is the point (xMin + anchorX * width, yMin + anchorY * height) of `localBounds()`,
// and the local transform maps it onto (x, y) of the parent:
//
//     localTransform = T(x, y) * R(rotation) * S(xScale, yScale) * T(-anchorPoint)
//
// So with the default anchor 0.5 a centred box keeps its local origin at (x, y), and with anchor 0 its
// top-left corner lies at (x, y). Subclasses that want another placement override `anchorPoint()`
// (a line, placed by its first point, answers its origin). A group has its origin at (x, y) and ignores
// its anchor unless `anchorChildren` is set; then its anchor point is that of the box of its children.
// Rotation is in degrees, clockwise on screen (y grows downward); negative scales flip.
//
// For subclasses (images, sprites, texts): keep your box in `localBounds()` centred on the local origin
// and draw in `drawSelf` in local units (the state's transform already holds the anchor offset, scale,
// rotation, position and every parent); answer `width()`/`height()` with the natural size and resize in
// `setWidth`/`setHeight`; call `geometryChanged()` whenever the box changes (a new frame, a new text)
// and `appearanceChanged()` for changes that move nothing; override `hitTestLocal` only when the box is
// not the right answer; extend `getProperty`/`setProperty` and fall back to the base class. The content
// position of the anchor point, (x, y) seen from the stage, is `localToContent(anchorPoint())`; for a
// centred box with anchor 0.5 it is `localToContent({0, 0})`.
//
// Content units are those of the stage (the 320 x 480 logical screen). `contentTransform()` maps local
// units to content units through every parent; both transforms are cached and recomputed after any
// change of geometry anywhere in the display list (one shared epoch).
//
// Ownership. A group owns its children (shared pointers in its list); `parent()` is a plain
// back-pointer that the parent clears when it lets the child go or is destroyed, so it is never left
// dangling. Objects are made with std::make_shared (or the factories of Display.hpp).
//
// Damage. Every change that alters what an object shows (placement, appearance, visibility, a mask,
// a new frame or text, an insert or a removal) reaches the stage holding it, which works out per
// frame the pixels to draw again (see `Stage::takeDamage`). What an object draws must stay inside
// `paintBounds()`; a subclass that draws past its box answers a larger one there.
//
// Removal. `removeSelf()` (and `Group::remove`) finishes an object: it leaves its parent, every object
// of its subtree gets the object event {name = "finalize"} once (children before their parent), loses
// the touch focus, its listeners and (for groups) its children. A finished object may be inserted
// again, bare.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventDispatcher.hpp"
#include "platform/Value.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Geometry.hpp"

namespace qk {

class DisplayObject;
class Group;
class Stage;
using DisplayObjectPtr = std::shared_ptr<DisplayObject>;
using GroupPtr = std::shared_ptr<Group>;

// Bumped by every visible change of the display list (a property set, an insert, a removal, a resize of
// the screen): the window backend redraws only frames in which it moved.
std::uint64_t displayRevision();
// A visible change that no display object reports (a resize of the screen): besides the revision it
// bumps `untrackedDisplayRevision`, after which the window draws everything again.
void bumpDisplayRevision();
std::uint64_t untrackedDisplayRevision();

class DisplayObject : public Object, public EventDispatcher {
public:
    DisplayObject();
    ~DisplayObject() override;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    std::string typeName() const override { return "DisplayObject"; }

    // --- Tree ---
    Group* parent() const { return parent_; }
    // The parent as a shared pointer; null without a parent or when the parent is not shared-owned.
    GroupPtr parentPtr() const;
    // The stage whose tree holds this object, or null.
    Stage* stage() const;
    // This object as a shared pointer (it must be shared-owned; the stage may not be, and then answers a
    // non-owning pointer valid while it lives).
    DisplayObjectPtr self();
    void removeSelf();
    void toFront();
    void toBack();
    // Whether removal has finished this object (it got its "finalize" event).
    bool isFinalized() const { return finalized_; }

    // --- Placement ---
    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y);
    void translate(double dx, double dy);
    double anchorX() const { return anchorX_; }
    double anchorY() const { return anchorY_; }
    // Anchors are clamped to 0..1.
    void setAnchorX(double v);
    void setAnchorY(double v);
    double xScale() const { return xScale_; }
    double yScale() const { return yScale_; }
    void setXScale(double v);
    void setYScale(double v);
    // Multiplies the current scales.
    void scale(double sx, double sy);
    double rotation() const { return rotation_; }
    void setRotation(double degrees);
    void rotate(double degrees);

    // Natural size in local units (before this object's scale): the box of a shape or image, the box of
    // the children of a group. Setting it resizes shapes and images; groups ignore it.
    virtual double width() const;
    virtual double height() const;
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    // --- Appearance ---
    double alpha() const { return alpha_; }
    void setAlpha(double v);  // clamped to 0..1
    bool isVisible() const { return visible_; }
    void setVisible(bool v);
    // An invisible object (isVisible false or alpha 0) is hit only when it is hit-testable.
    bool isHitTestable() const { return hitTestable_; }
    void setHitTestable(bool v);
    BlendMode blendMode() const { return blend_; }
    void setBlendMode(BlendMode mode);

    // The fill paints a shape's inside and tints images and texts (white by default).
    const Paint& fill() const { return fill_; }
    void setFill(const Paint& paint);
    // Composite objects that colour some of their parts (a text with shadow copies, a tiled image)
    // override `setFillColor` and answer true to `takesFillColor`; a plain group answers false, so
    // code colouring a tree walks into it instead.
    virtual void setFillColor(Color c);
    void setFillColor(double r, double g, double b, double a = 1) { setFillColor(Color{r, g, b, a}); }
    virtual bool takesFillColor() const { return true; }
    const Color& strokeColor() const { return strokeColor_; }
    void setStrokeColor(Color c);
    void setStrokeColor(double r, double g, double b, double a = 1) { setStrokeColor(Color{r, g, b, a}); }
    // Stroke width in local units; 0 draws no stroke. Negative widths count as 0.
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double w);

    // --- Mask ---
    // The mask bitmap's centre lies at (maskX, maskY) in local units, turned by maskRotation and scaled
    // by maskScaleX/Y; `unitsPerPixel` is the size of one mask pixel in local units before that scale
    // (1 for a base-resolution mask; 0.5 for an "-ipad" file). Drawing shows only where the mask is
    // light; a hit-test-masked object (the default) is hit only there, and outside the bitmap counts
    // as hidden. For a group the mask covers its whole subtree. A null bitmap removes the mask.
    void setMask(BitmapPtr mask, double unitsPerPixel = 1);
    const BitmapPtr& mask() const { return mask_; }
    double maskX() const { return maskX_; }
    double maskY() const { return maskY_; }
    double maskScaleX() const { return maskScaleX_; }
    double maskScaleY() const { return maskScaleY_; }
    double maskRotation() const { return maskRotation_; }
    void setMaskX(double v);
    void setMaskY(double v);
    void setMaskScaleX(double v);
    void setMaskScaleY(double v);
    void setMaskRotation(double degrees);
    bool isHitTestMasked() const { return hitTestMasked_; }
    void setHitTestMasked(bool v);
    // Mask pixels to local units.
    Affine maskToLocal() const;
    // Whether the mask shows at a local point (true without a mask).
    bool maskShowsAt(Point local) const;

    // --- Coordinates ---
    virtual Bounds localBounds() const;
    virtual Point anchorPoint() const;
    const Affine& localTransform() const;
    const Affine& contentTransform() const;
    // The box of the object (for a group, of its subtree) in content units, through every parent.
    // An empty group answers the zero-size box at its origin.
    Bounds contentBounds() const;
    double contentWidth() const { return contentBounds().width(); }
    double contentHeight() const { return contentBounds().height(); }
    Point localToContent(Point local) const;
    // A point of content units in local units; an object scaled to 0 answers its origin.
    Point contentToLocal(Point content) const;
    // The box of the subtree under `toTarget` (local units to the target space): exact for rotated and
    // nested objects because every leaf box is mapped by its own full transform.
    virtual Bounds boundsUnder(const Affine& toTarget) const;

    // --- Hit testing ---
    // Whether a local point lies on the object itself (default: inside `localBounds()`). Visibility,
    // masks and children are the caller's business.
    virtual bool hitTestLocal(Point local) const;
    // Visible, or invisible but hit-testable.
    bool isHitEligible() const;

    // --- Drawing ---
    // Skips an invisible object (isVisible false or alpha 0), and with `parentState.cull` set an object
    // whose pixel box, as the stage last worked it out, lies outside that rectangle; composes transform,
    // alpha and blend mode, pushes the mask, draws the object (`drawSelf`) and pops the mask.
    void draw(Canvas& canvas, const DrawState& parentState) const;
    // The box the object's own drawing (not its children's) stays within, in local units: the box of
    // `localBounds()`, grown by the reach of a stroke's mitred corners. Groups draw nothing of their
    // own and answer an empty box.
    virtual Bounds paintBounds() const;

    // --- Dynamic fields ---
    // Fields the program sets on the object that are not properties of it.
    const TablePtr& userData();
    // Properties by name (x, y, anchorX, anchorY, xScale, yScale, rotation, alpha, isVisible,
    // isHitTestable, isHitTestMasked, width, height, contentWidth, contentHeight, strokeWidth, maskX,
    // maskY, maskScaleX, maskScaleY, maskRotation, blendMode as "normal", "add", "multiply" or "screen",
    // and what subclasses add); any other name reads and
    // writes `userData`. `setProperty` answers whether the name was a property. A property given a value
    // of the wrong type raises qk::Error.
    virtual Value getProperty(std::string_view name) const;
    virtual bool setProperty(std::string_view name, const Value& value);
    // A dynamic field that does not own its value: a back-reference to something owned elsewhere (a
    // state button's group, which owns the button). Reading the name answers the value while something
    // else holds it, nil once it has gone. A later `setProperty` of the name makes it an ordinary,
    // owning field again.
    void setWeakField(std::string_view name, const Value& value);

protected:
    friend class Group;
    friend class Stage;

    virtual void drawSelf(Canvas& canvas, const DrawState& state) const {}
    // Subclasses call this when their box or geometry changes (new size, new frame, new text).
    void geometryChanged();
    // A visible change that moves nothing (a colour, a blend mode).
    void appearanceChanged();
    // Finishes the subtree: children first, then this object.
    virtual void finalizeTree();
    // This object as the stage, when it is one.
    virtual Stage* asStage() { return nullptr; }

private:
    void setNumber(double& slot, double v, const char* name, bool geometry);
    // Tells the stage holding this object that `changed` must be drawn again (null: only groups that
    // place themselves by the box of their children, from this object up, when `geometry` says the
    // box may have changed).
    void noteDamage(DisplayObject* changed, bool geometry);

    Group* parent_ = nullptr;
    double x_ = 0, y_ = 0;
    double anchorX_ = 0.5, anchorY_ = 0.5;
    double xScale_ = 1, yScale_ = 1;
    double rotation_ = 0;
    double alpha_ = 1;
    bool visible_ = true;
    bool hitTestable_ = false;
    bool finalized_ = false;
    BlendMode blend_ = BlendMode::Normal;
    Paint fill_ = Paint::solid(Color{1, 1, 1, 1});
    Color strokeColor_{1, 1, 1, 1};
    double strokeWidth_ = 0;

    BitmapPtr mask_;
    double maskUnitsPerPixel_ = 1;
    double maskX_ = 0, maskY_ = 0, maskScaleX_ = 1, maskScaleY_ = 1, maskRotation_ = 0;
    bool hitTestMasked_ = true;

    TablePtr userData_;
    TablePtr weakFields_;  // values held weakly; made on first use

    // The pixels the subtree covered when the stage last worked out what changed, grown by a margin
    // (see Stage::takeDamage); not known until then, nor after the object left the stage.
    Bounds shown_;
    bool shownValid_ = false;
    // The stage whose list of changed objects holds this one, if any.
    Stage* damageListedBy_ = nullptr;

    mutable std::uint64_t localEpoch_ = 0;
    mutable std::uint64_t contentEpoch_ = 0;
    mutable Affine local_;
    mutable Affine content_;
};

// A display group: owns its children and draws them in order (the last on top).
class Group : public DisplayObject {
public:
    Group();
    ~Group() override;

    std::string typeName() const override { return "GroupObject"; }

    // Appends the child on top. A child of another group leaves it first (no "finalize"); a child of
    // this group moves to the top. Inserting null, the group itself, one of its ancestors or a stage
    // raises qk::Error.
    void insert(const DisplayObjectPtr& child);
    // 1-based index like the system's; indexes out of range are clamped to 1..numChildren+1 (after the
    // child has left its old place).
    void insert(int index, const DisplayObjectPtr& child);
    // Removes and finishes the child (as `removeSelf`); answers it, or null when it is not a child.
    DisplayObjectPtr remove(const DisplayObjectPtr& child);
    DisplayObjectPtr remove(int index);

    int numChildren() const { return static_cast<int>(children_.size()); }
    // 1-based; null out of range.
    DisplayObjectPtr child(int index) const;
    const std::vector<DisplayObjectPtr>& children() const { return children_; }
    // 1-based position of a child, 0 when it is not one.
    int indexOf(const DisplayObject* child) const;

    // When set, the box of the children is placed by the group's anchor like any object's box.
    bool anchorChildren() const { return anchorChildren_; }
    void setAnchorChildren(bool v);

    double width() const override;
    double height() const override;
    void setWidth(double w) override {}
    void setHeight(double h) override {}
    bool takesFillColor() const override { return false; }
    Bounds localBounds() const override;
    Point anchorPoint() const override;
    Bounds boundsUnder(const Affine& toTarget) const override;
    Bounds paintBounds() const override { return Bounds{}; }
    bool hitTestLocal(Point local) const override { return false; }

    // Objects of this subtree under a content point, top-most first; a group follows the hits inside it
    // (so it comes after its children and before what lies beneath it). Invisible objects count only
    // when hit-testable, and a hit-test-masked object limits its subtree to where its mask shows.
    std::vector<DisplayObjectPtr> hitTest(Point content);

    Value getProperty(std::string_view name) const override;
    bool setProperty(std::string_view name, const Value& value) override;

protected:
    void drawSelf(Canvas& canvas, const DrawState& state) const override;
    void finalizeTree() override;

private:
    friend class DisplayObject;
    friend class Stage;
    // Takes the child out of the list without finishing it.
    void detach(DisplayObject* child);
    bool collectHits(DisplayObject& object, Point content, std::vector<DisplayObjectPtr>& out);

    std::vector<DisplayObjectPtr> children_;
    bool anchorChildren_ = false;
};

}  // namespace qk
