#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Geometry.hpp"

namespace qk {

// How a shape's inside is painted: one colour, a two-colour linear gradient, or a bitmap repeated
// (or stretched) over the shape.
struct Gradient {
    Color from;
    Color to;
    // Where `to` lies: "down" (from top to bottom), "up", "left" or "right".
    std::string direction = "down";
};

// How a repeating fill continues past its middle tile on one axis: the same picture again, the
// edge pixels of the tile stretched on, or the picture mirrored on every second tile.
enum class TextureWrap { Repeat, ClampToEdge, MirroredRepeat };
// "repeat", "clampToEdge", "mirroredRepeat"; nullopt for any other name.
std::optional<TextureWrap> textureWrapFromName(std::string_view name);
std::string_view textureWrapName(TextureWrap wrap);

struct ImageFill {
    BitmapPtr bitmap;
    // The fill's source rectangle in the bitmap's pixels; an empty one means the whole bitmap.
    Bounds source;
    // Repeating fills tile the bitmap every `tileWidth` x `tileHeight` content units; a zero size
    // stretches the bitmap once over the shape's bounds.
    bool repeat = false;
    double tileWidth = 0;
    double tileHeight = 0;
    // Offset of the tiling, in tiles (`fill.x`, `fill.y` of the system, -0.5 to 0.5).
    double offsetX = 0;
    double offsetY = 0;
    // Per axis, how a repeating fill goes on beyond the middle tile (the one centred on the shape).
    TextureWrap wrapX = TextureWrap::Repeat;
    TextureWrap wrapY = TextureWrap::Repeat;
    // The picture turned about the centre of the shape's box, in degrees clockwise (as display
    // objects turn); the shape itself stays where it is.
    double rotation = 0;
};

struct Paint {
    enum class Kind { None, Solid, Gradient, Image };
    Kind kind = Kind::Solid;
    Color color;
    Gradient gradient;
    ImageFill image;

    static Paint none() {
        Paint p;
        p.kind = Kind::None;
        return p;
    }
    static Paint solid(Color c) {
        Paint p;
        p.color = c;
        return p;
    }
};

// What every draw call is drawn under: the map from the object's local units to target pixels, the
// accumulated alpha of the object and its parents, and the blend mode. `cull`, when set, is the part
// of the target being redrawn: a display object whose last known pixel box lies wholly outside it
// is skipped (see Stage's damage tracking); null draws everything.
struct DrawState {
    Affine transform;
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    const PixelRect* cull = nullptr;
};

// The drawing interface display objects draw themselves on. The backends implement it (a window
// renderer, a software renderer into a bitmap); display objects never talk to SDL themselves.
// Every point given is in the object's local units and goes through `state.transform`.
class Canvas {
public:
    virtual ~Canvas() = default;

    // Fills a closed polygon (convex or not, not self-intersecting). `localBounds` is the shape's
    // own box in local units, which gradients and stretched image fills span.
    virtual void fillPolygon(const std::vector<Point>& points, const Bounds& localBounds, const Paint& paint,
                             const DrawState& state) = 0;
    // Strokes a polyline of the given width (local units), closed or open.
    virtual void strokePolyline(const std::vector<Point>& points, bool closed, double width, const Color& color,
                                const DrawState& state) = 0;
    // Draws the `source` rectangle of a bitmap (pixels) onto the local rectangle `dest`, tinted by
    // `tint` (multiplied per channel).
    virtual void drawBitmap(const BitmapPtr& bitmap, const Bounds& source, const Bounds& dest, const Color& tint,
                            const DrawState& state) = 0;

    // Masks: drawing between `pushMask` and `popMask` shows only where the mask bitmap is light
    // (white shows, black hides, as the system's masks work). `maskToLocal` places the mask bitmap's
    // pixels in the local units of `state.transform`. Masks nest.
    virtual void pushMask(const BitmapPtr& mask, const Affine& maskToLocal, const DrawState& state) = 0;
    virtual void popMask() = 0;
};

}  // namespace qk
