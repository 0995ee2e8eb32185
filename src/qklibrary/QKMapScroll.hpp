#pragma once

// Map scrolling: makes a display group larger than a window on the screen (a map) scrollable inside
// that window. One finger drags it, a flick lets it glide on (one glide at a time for the whole
// module: starting one replaces the running one), the scroll bars' sliders drag it too, and the app
// can glide it to bring a point or an object to the window's centre. Every move is clamped so that
// the map keeps covering the window wherever it is large enough. Two thin bars below and to the
// right of the window show the part in view and fade out (in over 150 ms, out over 500 ms after a
// 500 ms wait) when the map rests. Pinch zoom within limits, and an optional multitouch overlay that
// lets single taps reach objects on the map while still panning it.
//
// Structure: a new container holds, from the bottom, the hit area (an invisible rectangle covering
// the window), the map, the bar group (bars, then sliders) and the overlay; it goes into the map's
// parent, on top. Positions are content coordinates; the container is expected unscaled.
//
// Ownership: the map holds its scrolling state (the map's field `mapScroll`); the state holds the
// map and its container weakly. The pan frame listener holds the container until it has been
// removed, and then ends. The overlay's suspend and global touch listeners hold the state weakly and
// remove themselves once it is gone.
//
// Bar options: without a table, width 5, slider colour {175, 175, 175}, offsets 0 and fading; a
// given table takes, for each missing key, width 10, {75, 75, 75}, offsets 0 and no fading. Slider
// colours are on the 0-255 scale.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/tween/Transitions.hpp"

namespace qk {

struct MapBorders {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    Point centre() const { return {(xMin + xMax) / 2, (yMin + yMax) / 2}; }
    // Raises "QKMapScroll: `xMin` must be a number, got nil" and the like.
    static MapBorders fromValue(const Value& borders);
};

struct MapBarImage {
    std::string file;
    double width = 0, height = 0, xOffset = 0, yOffset = 0;
};

struct MapBarOptions {
    double width = 5;
    double rgb[3] = {175, 175, 175};
    double xOffset = 0, yOffset = 0;
    bool fade = true;
    std::optional<MapBarImage> customArrow, bottomBarBG, sideBarBG;
    // Nil gives the default table; a table takes the fallbacks for its missing keys.
    static MapBarOptions fromValue(const Value& options);
};

struct MapZoomLimits {
    std::optional<double> max, min;
    bool limitByLargerSide = false;
    // A number is the maximum; a table has `max`, `min`, `limitByLargerSide`. Raises
    // "QKMapScroll: zoomLimits must be a number or a table, got <value>" otherwise.
    static MapZoomLimits fromValue(const Value& limits);
};

class MapScroll : public Object {
public:
    std::string typeName() const override { return "MapScroll"; }

    GroupPtr map() const { return map_.lock(); }
    GroupPtr container() const { return container_.lock(); }
    const GroupPtr& barGroup() const { return barGroup_; }
    const std::shared_ptr<Rect>& hitArea() const { return hitArea_; }
    const DisplayObjectPtr& bottomBar() const { return bottomBar_; }
    const DisplayObjectPtr& sideBar() const { return sideBar_; }
    const DisplayObjectPtr& bottomArrow() const { return bottomArrow_; }
    const DisplayObjectPtr& sideArrow() const { return sideArrow_; }
    const std::shared_ptr<RoundedRect>& bottomSlider() const { return bottomSlider_; }
    const std::shared_ptr<RoundedRect>& sideSlider() const { return sideSlider_; }
    const std::shared_ptr<Rect>& overlay() const { return overlay_; }
    const MapBorders& scrollBorders() const { return window_; }
    double xOffset() const { return xOffset_; }
    double yOffset() const { return yOffset_; }
    double xProportion() const { return xProportion_; }
    double yProportion() const { return yProportion_; }
    bool isShowingBars() const { return barsVisible_; }
    bool hasMapControl() const { return mapControl_; }
    bool hasBarControl() const { return barControl_; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    bool isLimitedByLargerSide() const { return limits_.limitByLargerSide; }
    bool isFocusMoving() const { return focusFrames_.isActive(); }
    int numTouches() const { return numTouches_; }
    int overlayTouches() const { return overlayTouches_; }
    std::optional<double> pinchReference() const { return pinchReference_; }
    // Whether this map is the one gliding.
    bool isGliding() const;

    void hideBars();
    void showBars();
    // Scales the map by the factor within the limits, keeping the point under the window's centre.
    void zoom(double factor);
    double getMaxZoomOut() const;
    void canZoom(bool enabled) { zoomEnabled_ = enabled; }
    void resetMapScrollTouches();
    void disableMapControl();
    void enableMapControl();
    void disableBarControl();
    void enableBarControl();
    // Glides (x, y) of the map's local coordinates to the window's centre in 25 frame steps; the
    // completion gets {cancelled} (nil when the move ran to its end, true when replaced or stopped).
    void focusOnPoint(double x, double y, const Value& onComplete = {});
    void focusOnItem(const DisplayObjectPtr& item, const Value& onComplete = {});
    void stopFocusMove(const Value& cancelled);
    // The clamped move; false when the map has no content bounds.
    bool moveMapWithinBorders(double dx, double dy);
    // Starts this map gliding at (vx, vy) units per millisecond.
    void glide(double vx, double vy);

    bool hitAreaTouch(const TablePtr& event);
    bool overlayTouch(const TablePtr& event);
    bool sideSliderControl(const TablePtr& event);
    bool bottomSliderControl(const TablePtr& event);

private:
    friend struct MapScrollBuilder;
    MapScroll() = default;
    void slidersFollow(double dx, double dy);
    void refreshFade();
    void buildSliders();
    void pinchStep();
    void registerTouch(const TablePtr& event);
    void panFrame();
    Bounds mapBounds() const;
    void send(const std::shared_ptr<DisplayObject>& to, const TablePtr& event);

    std::weak_ptr<Group> map_;
    std::weak_ptr<Group> container_;
    MapBorders window_;
    MapBarOptions bars_;
    MapZoomLimits limits_;
    GroupPtr barGroup_;
    std::shared_ptr<Rect> hitArea_;
    DisplayObjectPtr bottomBar_, sideBar_, bottomArrow_, sideArrow_;
    std::shared_ptr<RoundedRect> bottomSlider_, sideSlider_;
    std::shared_ptr<Rect> overlay_;
    Bounds overlayBounds_;
    double xOffset_ = 0, yOffset_ = 0;
    double xProportion_ = 1, yProportion_ = 1;
    bool barsVisible_ = false;
    bool barsShownOrHidden_ = false;
    bool mapControl_ = false, barControl_ = false, zoomEnabled_ = false;

    // The touch record shared by the hit area and the slider drags.
    std::optional<Point> last_;
    struct Start {
        double time, x, y;
    };
    std::optional<Start> start_;
    double pendingX_ = 0, pendingY_ = 0;
    std::optional<double> sliderLast_;
    int numTouches_ = 0;
    std::vector<std::pair<Value, TablePtr>> touches_;  // by touch id, in order
    std::optional<double> pinchReference_;
    int overlayTouches_ = 0;
    TablePtr firstTouch_;

    // The bar fade.
    TweenPtr fadeTransition_, unfadeTransition_;
    Value fadeTimer_;

    // The focus move.
    Subscription focusFrames_;
    Value focusComplete_;
    bool focusHadMapControl_ = false, focusHadBarControl_ = false;

    Subscription hitTouches_, sideTouches_, bottomTouches_, overlayTouches_Sub_;
    Subscription panFrames_;
    Subscription suspendListener_, globalTouchListener_;
};

namespace QKMapScroll {

// Builds the structure and answers the map's scrolling state (the system answers nothing). The map
// gets the state as its field `mapScroll` and the operations as fields for the dynamic interface.
std::shared_ptr<MapScroll> addMapScrolling(const GroupPtr& map, const Value& borders, const Value& barOptions = {},
                                           const Value& mask = {}, const Value& zoomLimits = {}, bool overlay = false);
// The state of a map made scrollable, or null.
std::shared_ptr<MapScroll> of(const DisplayObjectPtr& map);

inline constexpr const char* kModuleName = "QKMapScroll";
void defineModule(const std::string& libPath);

}  // namespace QKMapScroll
}  // namespace qk
