#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics/Canvas.hpp"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace qk {

// Splits a simple polygon (either winding, convex or not) into triangles by ear clipping. Answers
// indices into `points`, three per triangle. Repeated and collinear points are skipped; a polygon
// that is not simple still yields triangles covering roughly its area rather than looping forever.
std::vector<int> triangulatePolygon(const std::vector<Point>& points);

// The Canvas drawn with an SDL_Renderer through SDL_RenderGeometry: polygons are triangulated,
// strokes become quads with mitred joins, gradients are vertex colours, bitmaps are textures
// cached by bitmap identity and version, masks are drawn into render targets and applied on the
// CPU. The canvas does not own the renderer; it owns every texture it made, and must go before the
// renderer does.
//
// Blend modes: normal, add and multiply are exact everywhere. Screen needs a custom blend mode,
// which SDL's software renderer does not have; there it is drawn as add, the closest it can do
// (as bright or brighter than screen, never darker). What is drawn under a mask blends with the
// mask's own layer, which starts transparent, and the layer then joins the picture in the masked
// object's blend mode.
//
// The software renderer copies bitmaps that stay upright exactly (the usual card at rest, a
// repeating fill on a rectangle) and draws turned or sheared ones as textured triangles, which
// sample up to one texel off and without filtering; it draws no antialiased edges.
//
// Redrawing part of a frame. A software renderer keeps its pixels from one frame to the next, so a
// frame may draw only some rectangles again (`beginPartialFrame`, then `beginRegion`/`endRegion` for
// each): each is cleared and everything drawn in it is clipped to it, which gives the pixels an
// unclipped frame gives. SDL's software renderer has one exception, a stretched bitmap copy that the
// clip cuts (it samples its texels from the cut): the canvas draws such a copy as SDL draws it
// uncut, scaled whole into a texture of its size (kept while it is drawn) that is then copied
// clipped. When that texture cannot be made, `endRegion` answers the box of the copy, and the
// caller draws a region grown over it again.
class SdlCanvas final : public Canvas {
public:
    explicit SdlCanvas(SDL_Renderer* renderer);
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    // Starts a frame: the whole output becomes `color`.
    void clear(const Color& color);
    // Starts a frame that keeps the picture of the last one and redraws only the regions begun.
    void beginPartialFrame();
    // Clears `rect` (output pixels) to `color` and clips what is drawn to it until `endRegion`.
    void beginRegion(const PixelRect& rect, const Color& color);
    // Ends the region; answers the box of stretched bitmap copies its edge cut (empty: every pixel
    // of the region is as an unclipped frame draws it).
    PixelRect endRegion();
    // What this frame cleared and drew: the whole output after `clear`, the regions begun after
    // `beginPartialFrame` (a region holding the one begun just before replaces it).
    const std::vector<PixelRect>& redrawn() const { return redrawn_; }
    // Whether the output keeps its pixels between frames, so that a partial frame is possible: a
    // software renderer's does, an accelerated renderer's back buffer does not.
    bool isKeepingPixels() const { return software_; }
    // Reads the output's size again; answers whether it changed since it was last read (a changed
    // output keeps nothing).
    bool syncOutputSize();
    // Whether this frame drew a bitmap or a mask whose pixels were rewritten in place since it was
    // last drawn: whatever shows it outside the regions redrawn is out of date.
    bool hasDrawnRewrittenBitmap() const { return rewritten_; }
    // Ends a frame: closes masks left open, forgets textures of bitmaps that are gone or (after a
    // whole frame) have not been drawn for a while.
    void finishFrame();

    void fillPolygon(const std::vector<Point>& points, const Bounds& localBounds, const Paint& paint,
                     const DrawState& state) override;
    void strokePolyline(const std::vector<Point>& points, bool closed, double width, const Color& color,
                        const DrawState& state) override;
    void drawBitmap(const BitmapPtr& bitmap, const Bounds& source, const Bounds& dest, const Color& tint,
                    const DrawState& state) override;
    void pushMask(const BitmapPtr& mask, const Affine& maskToLocal, const DrawState& state) override;
    void popMask() override;

    // Forgets every texture (the renderer lost them: a device reset, lost render targets); bitmaps
    // are uploaded again when next drawn.
    void dropTextures();

    // Output pixels per content unit (0, the default: not known). Known, a bitmap whose loader says
    // it holds more pixels per unit than that gets a texture shrunk to the density drawn, with an
    // area filter; texture coordinates are shares of the bitmap, so frames map onto it unchanged.
    void setPixelsPerUnit(double ppu);
    // The texture size `bitmap` gets at the density set.
    std::pair<int, int> textureSizeFor(const Bitmap& bitmap) const;

    // Whether the renderer draws `mode` exactly; otherwise the closest mode is drawn.
    bool blendsExactly(BlendMode mode) const;
    bool software() const { return software_; }
    int outputWidth() const { return outputWidth_; }
    int outputHeight() const { return outputHeight_; }
    std::size_t cachedTextureCount() const { return textures_.size(); }
    // Bytes of the textures the canvas holds (uploads, scaled copies, mask layers), at 4 a pixel.
    double textureBytes() const;
    // Triangles sent to the renderer since the last `clear`.
    std::size_t trianglesDrawn() const { return triangles_; }

private:
    struct Vertex {
        float x, y;
        std::uint8_t r, g, b, a;
        float u, v;
    };
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const;
    };
    using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
    struct CachedTexture {
        std::weak_ptr<Bitmap> bitmap;
        std::uint64_t version = 0;
        TexturePtr texture;
        int width = 0, height = 0;
        std::uint64_t lastUsedFrame = 0;
    };
    struct TextureKey {
        const Bitmap* bitmap;
        bool premultiplied;
        bool operator==(const TextureKey&) const = default;
    };
    struct TextureKeyHash {
        std::size_t operator()(const TextureKey& k) const {
            return std::hash<const void*>()(k.bitmap) ^ (k.premultiplied ? 0x9e3779b9u : 0u);
        }
    };
    struct MaskLayer {
        TexturePtr target;  // the drawing between push and pop lands here
        int width = 0, height = 0;
        BitmapPtr mask;
        Affine maskToPixels;
        BlendMode blend = BlendMode::Normal;
        bool hidden = false;  // nothing of the layer shows (a mask scaled to nothing, no layer)
    };

    SDL_Texture* textureFor(const BitmapPtr& bitmap, bool premultiplied);
    // How SDL's software renderer draws textured triangles: one by one, or two at a time as a copy
    // of a part of the texture; `stretched` copies change size.
    struct SoftwarePiece {
        int first = 0;  // into the indices
        int count = 3;  // 3 for a triangle, 6 for a copy
        bool stretched = false;
        PixelRect source;  // texels
        PixelRect dest;    // output pixels
        std::array<std::uint8_t, 4> colour{};
    };
    std::vector<SoftwarePiece> softwarePieces(SDL_Texture* texture, const std::vector<Vertex>& vertices,
                                              const std::vector<int>& indices) const;
    // With a region begun: draws the triangles when the region's edge cuts a stretched copy of them
    // (answers false, drawing nothing, otherwise).
    bool submitCut(SDL_Texture* texture, const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                   int mode);
    // `source` of `texture` scaled to width x height, made or kept; null when no texture can be made.
    SDL_Texture* stretchedCopy(SDL_Texture* texture, const PixelRect& source, int width, int height);
    SDL_Texture* whiteTexture();
    // Sends triangles; `texture` may be null for plain colour.
    void submit(SDL_Texture* texture, const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                BlendMode blend);
    int sdlBlendMode(BlendMode mode) const;
    BlendMode effectiveBlend(BlendMode mode) const;
    void currentTarget(SDL_Texture* target);
    SDL_Texture* activeTarget() const;

    SDL_Renderer* renderer_;
    bool software_ = false;
    bool screenSupported_ = false;
    int screenBlend_ = 0;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    double pixelsPerUnit_ = 0;
    std::uint64_t frame_ = 1;
    std::size_t triangles_ = 0;
    std::unordered_map<TextureKey, CachedTexture, TextureKeyHash> textures_;
    TexturePtr white_;
    std::vector<MaskLayer> masks_;
    std::vector<TexturePtr> spareLayers_;
    TexturePtr maskResult_;
    int maskResultWidth_ = 0, maskResultHeight_ = 0;

    struct Stretched {
        SDL_Texture* texture;
        std::uint64_t stamp;
        PixelRect source;
        int width, height;
        TexturePtr copy;
        std::uint64_t lastUsedFrame;
    };
    // Scaled copies of textures, by the texture and the upload it holds.
    std::vector<Stretched> stretched_;
    std::unordered_map<const SDL_Texture*, std::uint64_t> uploads_;
    std::uint64_t uploadCount_ = 0;

    std::vector<PixelRect> redrawn_;
    std::optional<PixelRect> region_;
    PixelRect cut_;
    bool rewritten_ = false;
    bool wholeFrame_ = true;
    // Versions of the mask bitmaps drawn, to see one rewritten in place.
    std::unordered_map<const Bitmap*, std::pair<std::weak_ptr<Bitmap>, std::uint64_t>> maskVersions_;
};

// A software renderer drawing into a surface in memory, with its canvas: what the headless backend
// renders with and what canvas tests draw on. Needs no display.
class SoftwareRenderTarget {
public:
    // Raises qk::Error when SDL cannot make the surface or the renderer.
    SoftwareRenderTarget(int width, int height);
    ~SoftwareRenderTarget();
    SoftwareRenderTarget(const SoftwareRenderTarget&) = delete;
    SoftwareRenderTarget& operator=(const SoftwareRenderTarget&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    SdlCanvas& canvas() { return *canvas_; }
    // A copy of what has been drawn, as an opaque bitmap (the output stands for a window, which has
    // no transparency).
    BitmapPtr toBitmap() const;

private:
    int width_;
    int height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
};

}  // namespace qk
