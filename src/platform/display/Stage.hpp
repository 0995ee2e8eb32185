#pragma once

// The stage: the root group of the display list, and where touches come in.
//
// Routing of a touch (event {name = "touch", phase, x, y, xStart, yStart, id, time, target}):
// - When the touch's id has a focus object (or a focus for all touches is set), the event goes to that
//   object only, or, when the object has no touch listener, to its nearest ancestor that has one
//   (a button of a pad holds the focus, the pad listens); `target` is the object that receives it, and
//   with no listener on the way the focus object itself gets it. A focus for one id wins over the
//   focus for all touches. The focus of one id ends by
//   itself after that id's "ended" or "cancelled" event has been delivered (the id is never seen
//   again); the focus for all touches lasts until it is released. An object that leaves the stage
//   loses every focus it held.
// - Otherwise it goes to the objects under the touch, top-most first (`hitTest`), each with `target` set
//   to it, while their listeners answer false; a true answer stops it. Objects removed from the stage by
//   an earlier listener of the same event are skipped. When nobody answered true it goes on to the
//   global dispatcher (with `target` nil).
// Every phase is routed the same way, so without a focus "moved" and "ended" go to whatever lies under
// the finger.
//
// Taps: a touch that ends within `kTapSlop` content units of where it began (no limit on its duration;
// a cancelled touch never taps) is followed by {name = "tap", numTaps, x, y, target} at the end point,
// routed like an unfocused touch. `numTaps` counts taps that each begin within `kMultiTapInterval` ms of
// the previous tap's end and within `kMultiTapSlop` units of it.
//
// Multitouch is off by default: then only the first touch down is delivered until it ends, and others
// are dropped whole. Moves and ends of a touch whose beginning was not delivered are dropped as well.
//
// Damage: what to draw again. Objects of the stage's tree report their changes to it (a changed
// object, one inserted, one leaving); `takeDamage` turns them into the pixel boxes that changed
// since it was last asked: for every changed object the box its subtree covered then and the box it
// covers now, through its parents' transforms and visibility, and the box of every object that left.
// Boxes are grown by a margin of whole pixels for the rasteriser's rounding, and masks are not
// taken off (they only hide), so they are never smaller than what changed. Anything the stage
// cannot bound (the stage itself changed, a new map to pixels, too many changes to list, the first
// call) answers "everything". One drawer asks; between its calls every object of the tree keeps its
// box, which drawing uses to skip what lies outside the part redrawn (`DrawState::cull`).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/DisplayObject.hpp"

namespace qk {

class Screen;

struct TouchInput {
    double id = 0;
    std::string phase;  // "began", "moved", "ended" or "cancelled"
    double x = 0;       // content units
    double y = 0;
    double time = 0;  // milliseconds since start
};

class Stage : public Group {
public:
    static constexpr double kTapSlop = 10;
    static constexpr double kMultiTapInterval = 350;
    static constexpr double kMultiTapSlop = 20;

    // `globalDispatcher` is the runtime's: touches and taps no object takes end there. Both must outlive
    // the stage. Make the stage with std::make_shared so that it can be an event's target.
    Stage(Screen& screen, EventDispatcher& globalDispatcher);
    ~Stage() override;

    std::string typeName() const override { return "StageObject"; }

    // The stage the program's display objects go to by default (set by whoever makes the engine).
    static Stage* current();
    static void setCurrent(Stage* stage);

    Screen& screen() const { return screen_; }
    EventDispatcher& globalDispatcher() const { return global_; }

    // Raises qk::Error for an unknown phase.
    void touch(const TouchInput& input);
    // Sends "cancelled" for every touch still down (the app was suspended, the window lost the mouse).
    void cancelTouches(double timeMs);

    // Gives `object` the focus of the touch `id`; a nil id means every touch. A null object releases:
    // with an id that id's focus, with a nil id every focus.
    void setFocus(const DisplayObjectPtr& object, const Value& id = Value());
    // The focus object that would take a touch of `id` (nil id: the focus for all touches), or null.
    DisplayObjectPtr focus(const Value& id = Value()) const;

    bool isMultitouchEnabled() const { return multitouch_; }
    void setMultitouchEnabled(bool enabled);

    // Number of touches currently down (delivered ones).
    int activeTouches() const { return static_cast<int>(touches_.size()); }

    // How frames are drawn: the picture, its outlines alone ("wireframe": every shape and image box,
    // nothing filled), or the picture with the hybrid overlay (the physics world's bodies and joints)
    // over it. Changing it draws everything again; outside "default" every frame is drawn whole.
    enum class DrawMode { Default, Wireframe, Hybrid };
    // "default", "wireframe", "hybrid"; nothing for any other name.
    static std::optional<DrawMode> drawModeFromName(std::string_view name);
    static std::string_view drawModeName(DrawMode mode);
    void setDrawMode(DrawMode mode);
    DrawMode drawMode() const { return drawMode_; }
    // What "hybrid" draws over the picture, in content units (the root state of the frame); set by
    // the physics world, empty for none.
    using Overlay = std::function<void(Canvas& canvas, const DrawState& contentState)>;
    void setHybridOverlay(Overlay overlay) { hybridOverlay_ = std::move(overlay); }
    // Draws the stage's tree in the current draw mode.
    void drawFrame(Canvas& canvas, const DrawState& root) const;

    // What changed since the last call, in the pixels of `contentToPixels` (the map the frame is
    // drawn with); after it every object of the tree knows its box under that map.
    struct Damage {
        bool everything = false;
        std::vector<Bounds> boxes;  // pixels; may overlap; empty when nothing changed
    };
    Damage takeDamage(const Affine& contentToPixels);
    // The next `takeDamage` answers everything (the picture was lost or drawn by someone else).
    void damageEverything();

    // Margin in pixels around every box.
    static constexpr double kDamageMargin = 3;
    // More changed objects than this between two frames are not listed: everything is drawn again.
    static constexpr std::size_t kMaxTrackedChanges = 4096;

protected:
    Stage* asStage() override { return this; }

private:
    friend class DisplayObject;
    friend class Group;

    // From the objects of the tree: `object` changed (its subtree is drawn again), or is leaving.
    void noteChanged(DisplayObject& object);
    void noteLeaving(DisplayObject& object);
    // Works out the box of `object`'s subtree under `parentToPixels` (drawn: every parent is
    // visible) and keeps it on every object of it; answers it.
    Bounds refreshBoxes(DisplayObject& object, const Affine& parentToPixels, bool drawn);
    // Empties the list of changed objects.
    void unlist();

    struct ActiveTouch {
        double xStart = 0;
        double yStart = 0;
        double startTime = 0;
        double lastX = 0;  // where the last delivered event of the touch was
        double lastY = 0;
    };

    // An object of this stage's tree is leaving it: drop every focus held by it or its subtree.
    void forgetSubtree(const DisplayObject& root);
    DisplayObjectPtr focusFor(double id);
    // The focus object when it listens to touches, else its nearest ancestor that does, else itself.
    static DisplayObjectPtr listeningAncestor(const DisplayObjectPtr& focus);
    bool routeToHits(const TablePtr& event, Point content);
    void deliverTap(double x, double y, double beganTime, double time);

    Screen& screen_;
    EventDispatcher& global_;
    bool multitouch_ = false;
    std::map<double, ActiveTouch> touches_;
    std::map<double, std::weak_ptr<DisplayObject>> idFocus_;
    std::weak_ptr<DisplayObject> allFocus_;
    // Raw pointer kept only to recognise a non-shared stage given as the focus object.
    const DisplayObject* allFocusRaw_ = nullptr;

    DrawMode drawMode_ = DrawMode::Default;
    Overlay hybridOverlay_;
    bool damageEverything_ = true;
    std::vector<std::weak_ptr<Object>> changed_;
    std::vector<Bounds> left_;
    std::optional<Affine> damageMap_;

    std::optional<double> lastTapEnd_;
    Point lastTapPoint_;
    int tapCount_ = 0;
};

}  // namespace qk
