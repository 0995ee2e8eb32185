#include "platform/graphics/SdlCanvas.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/Error.hpp"
#include "platform/Log.hpp"

namespace qk {

namespace {

// Textures not drawn for this many frames are dropped; a bitmap drawn again is uploaded again.
constexpr std::uint64_t kTextureIdleFrames = 600;
// Scaled copies of cut bitmaps not drawn for this many frames are dropped, and the oldest beyond
// this many pixels in all (or twice the output's, when that is more).
constexpr std::uint64_t kStretchedIdleFrames = 60;
constexpr long long kMaxStretchedPixels = 1LL << 19;
// A repeating fill never sends more tiles than this; smaller tiles are grown to fit.
constexpr double kMaxTiles = 16384;
// Beyond this ratio of miter length to half width a join is bevelled.
constexpr double kMiterLimit = 4;

std::uint8_t channel(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255));
}

double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

Bounds boundsOf(const std::vector<Point>& points) {
    Bounds b;
    for (const Point& p : points) b.add(p);
    return b;
}

// Clips a convex polygon by an axis-aligned rectangle (Sutherland-Hodgman, one edge at a time).
std::vector<Point> clipToRect(std::vector<Point> poly, const Bounds& r) {
    auto clipEdge = [&](auto inside, auto intersect) {
        std::vector<Point> out;
        if (poly.empty()) return;
        out.reserve(poly.size() + 2);
        Point prev = poly.back();
        bool prevIn = inside(prev);
        for (const Point& cur : poly) {
            const bool curIn = inside(cur);
            if (curIn != prevIn) out.push_back(intersect(prev, cur));
            if (curIn) out.push_back(cur);
            prev = cur;
            prevIn = curIn;
        }
        poly = std::move(out);
    };
    auto atX = [](Point a, Point b, double x) {
        const double t = (x - a.x) / (b.x - a.x);
        return Point{x, a.y + t * (b.y - a.y)};
    };
    auto atY = [](Point a, Point b, double y) {
        const double t = (y - a.y) / (b.y - a.y);
        return Point{a.x + t * (b.x - a.x), y};
    };
    clipEdge([&](Point p) { return p.x >= r.xMin; }, [&](Point a, Point b) { return atX(a, b, r.xMin); });
    clipEdge([&](Point p) { return p.x <= r.xMax; }, [&](Point a, Point b) { return atX(a, b, r.xMax); });
    clipEdge([&](Point p) { return p.y >= r.yMin; }, [&](Point a, Point b) { return atY(a, b, r.yMin); });
    clipEdge([&](Point p) { return p.y <= r.yMax; }, [&](Point a, Point b) { return atY(a, b, r.yMax); });
    return poly;
}

// Four corners of a rectangle whose sides run along the axes, in either winding.
bool isAxisAlignedRectangle(const std::vector<Point>& p) {
    if (p.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % 4];
        const Point& c = p[(i + 2) % 4];
        const bool abVertical = a.x == b.x && a.y != b.y, abHorizontal = a.y == b.y && a.x != b.x;
        const bool bcVertical = b.x == c.x && b.y != c.y, bcHorizontal = b.y == c.y && b.x != c.x;
        if (!((abVertical && bcHorizontal) || (abHorizontal && bcVertical))) return false;
    }
    return true;
}

struct Rgba8 {
    std::uint8_t r, g, b, a;
};

// Colour of a vertex: straight alpha, or with the alpha multiplied in when the blend wants it.
Rgba8 vertexColor(const Color& c, double alpha, bool premultiply) {
    const double a = c.a * alpha;
    if (premultiply) return {channel(c.r * a), channel(c.g * a), channel(c.b * a), channel(a)};
    return {channel(c.r), channel(c.g), channel(c.b), channel(a)};
}

Color mix(const Color& from, const Color& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

// Where a point lies along a gradient, 0 at the `from` edge and 1 at the `to` edge of the box.
double gradientPosition(const Gradient& g, const Bounds& box, Point p) {
    const double w = box.width(), h = box.height();
    if (g.direction == "up") return h > 0 ? (box.yMax - p.y) / h : 0;
    if (g.direction == "left") return w > 0 ? (box.xMax - p.x) / w : 0;
    if (g.direction == "right") return w > 0 ? (p.x - box.xMin) / w : 0;
    return h > 0 ? (p.y - box.yMin) / h : 0;  // "down" and anything unknown
}

}  // namespace

std::vector<int> triangulatePolygon(const std::vector<Point>& points) {
    const Bounds box = boundsOf(points);
    const double size = std::max(box.width(), box.height());
    if (!(size > 0) || !std::isfinite(size)) return {};
    // Tolerances scale with the polygon so that tiny and huge shapes are treated alike.
    const double nearSq = size * size * 1e-18;
    const double flat = size * size * 1e-12;
    auto same = [&](const Point& a, const Point& b) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy <= nearSq;
    };

    std::vector<int> ring;
    ring.reserve(points.size());
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        if (ring.empty() || !same(points[i], points[ring.back()])) ring.push_back(i);
    }
    while (ring.size() > 1 && same(points[ring.front()], points[ring.back()])) ring.pop_back();
    if (ring.size() < 3) return {};

    double area = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point& a = points[ring[i]];
        const Point& b = points[ring[(i + 1) % ring.size()]];
        area += a.x * b.y - b.x * a.y;
    }
    if (std::abs(area) <= flat) return {};
    if (area < 0) std::reverse(ring.begin(), ring.end());

    std::vector<int> out;
    out.reserve((ring.size() - 2) * 3);

    bool convex = true;
    for (std::size_t i = 0; i < ring.size() && convex; ++i) {
        const std::size_t n = ring.size();
        if (cross(points[ring[(i + n - 1) % n]], points[ring[i]], points[ring[(i + 1) % n]]) < -flat) convex = false;
    }
    if (convex) {
        for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
            out.insert(out.end(), {ring[0], ring[i], ring[i + 1]});
        }
        return out;
    }

    auto insideOrOn = [&](const Point& p, const Point& a, const Point& b, const Point& c) {
        return cross(a, b, p) >= -flat && cross(b, c, p) >= -flat && cross(c, a, p) >= -flat;
    };
    while (ring.size() > 3) {
        const std::size_t n = ring.size();
        bool cut = false;
        for (std::size_t i = 0; i < n && !cut; ++i) {
            const int ia = ring[(i + n - 1) % n], ib = ring[i], ic = ring[(i + 1) % n];
            const Point &a = points[ia], &b = points[ib], &c = points[ic];
            const double turn = cross(a, b, c);
            if (std::abs(turn) <= flat) {
                // A straight run or a zero-width spike: the middle point adds no area.
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
                cut = true;
                break;
            }
            if (turn < 0) continue;  // reflex corner
            bool blocked = false;
            for (std::size_t j = 0; j < n && !blocked; ++j) {
                const Point& p = points[ring[j]];
                if (ring[j] == ia || ring[j] == ib || ring[j] == ic) continue;
                if (same(p, a) || same(p, b) || same(p, c)) continue;
                blocked = insideOrOn(p, a, b, c);
            }
            if (!blocked) {
                out.insert(out.end(), {ia, ib, ic});
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
                cut = true;
            }
        }
        if (!cut) {
            // Not a simple polygon: cut at the first convex corner anyway so the walk ends.
            std::size_t pick = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (cross(points[ring[(i + n - 1) % n]], points[ring[i]], points[ring[(i + 1) % n]]) > 0) {
                    pick = i;
                    break;
                }
            }
            out.insert(out.end(), {ring[(pick + n - 1) % n], ring[pick], ring[(pick + 1) % n]});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }
    if (std::abs(cross(points[ring[0]], points[ring[1]], points[ring[2]])) > flat) {
        out.insert(out.end(), {ring[0], ring[1], ring[2]});
    }
    return out;
}

static_assert(sizeof(SDL_Vertex) == 20, "SdlCanvas::Vertex mirrors SDL_Vertex");

void SdlCanvas::TextureDeleter::operator()(SDL_Texture* t) const {
    if (t) SDL_DestroyTexture(t);
}

SdlCanvas::SdlCanvas(SDL_Renderer* renderer) : renderer_(renderer) {
    if (!renderer_) throw Error("SdlCanvas: renderer cannot be null");
    static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
    static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
    static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Screen: result = src + dst (1 - src), with the source's alpha already multiplied into its
    // colour; alpha composes as normal.
    const SDL_BlendMode screen =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    screenBlend_ = static_cast<int>(screen);
    const SDL_BlendMode previous = [&] {
        SDL_BlendMode m = SDL_BLENDMODE_BLEND;
        SDL_GetRenderDrawBlendMode(renderer_, &m);
        return m;
    }();
    screenSupported_ = SDL_SetRenderDrawBlendMode(renderer_, screen) == 0;
    SDL_SetRenderDrawBlendMode(renderer_, previous);
    SDL_GetRendererOutputSize(renderer_, &outputWidth_, &outputHeight_);
}

SdlCanvas::~SdlCanvas() {
    if (!masks_.empty()) SDL_SetRenderTarget(renderer_, nullptr);
}

bool SdlCanvas::blendsExactly(BlendMode mode) const { return mode != BlendMode::Screen || screenSupported_; }

BlendMode SdlCanvas::effectiveBlend(BlendMode mode) const {
    return mode == BlendMode::Screen && !screenSupported_ ? BlendMode::Add : mode;
}

int SdlCanvas::sdlBlendMode(BlendMode mode) const {
    switch (mode) {
        case BlendMode::Normal: return SDL_BLENDMODE_BLEND;
        case BlendMode::Add: return SDL_BLENDMODE_ADD;
        case BlendMode::Multiply: return SDL_BLENDMODE_MUL;
        case BlendMode::Screen: return screenBlend_;
    }
    return SDL_BLENDMODE_BLEND;
}

SDL_Texture* SdlCanvas::activeTarget() const { return masks_.empty() ? nullptr : masks_.back().target.get(); }

void SdlCanvas::currentTarget(SDL_Texture* target) { SDL_SetRenderTarget(renderer_, target); }

bool SdlCanvas::syncOutputSize() {
    // The output is the window (or surface) only while no layer is the target.
    if (masks_.empty()) SDL_SetRenderTarget(renderer_, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w == outputWidth_ && h == outputHeight_) return false;
    outputWidth_ = w;
    outputHeight_ = h;
    spareLayers_.clear();  // layers are made at the output's size
    return true;
}

void SdlCanvas::beginPartialFrame() {
    while (!masks_.empty()) {
        spareLayers_.push_back(std::move(masks_.back().target));
        masks_.pop_back();
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    if (region_) endRegion();
    syncOutputSize();
    triangles_ = 0;
    redrawn_.clear();
    rewritten_ = false;
    wholeFrame_ = false;
}

void SdlCanvas::clear(const Color& color) {
    beginPartialFrame();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, channel(color.r), channel(color.g), channel(color.b), channel(color.a));
    SDL_RenderClear(renderer_);
    redrawn_.push_back(PixelRect{0, 0, outputWidth_, outputHeight_});
    wholeFrame_ = true;
}

void SdlCanvas::beginRegion(const PixelRect& rect, const Color& color) {
    if (region_) endRegion();
    region_ = rect;
    cut_ = {};
    const SDL_Rect r{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderSetClipRect(renderer_, &r);
    // What a clear puts there: the colour itself, blended with nothing.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, channel(color.r), channel(color.g), channel(color.b), channel(color.a));
    SDL_RenderFillRect(renderer_, &r);
    // A region grown over the last one and drawn again replaces it.
    if (!redrawn_.empty() && rect.contains(redrawn_.back())) {
        redrawn_.back() = rect;
    } else {
        redrawn_.push_back(rect);
    }
}

PixelRect SdlCanvas::endRegion() {
    if (!masks_.empty()) {
        logWarning("SdlCanvas: a region ended with " + std::to_string(masks_.size()) + " mask(s) still open");
        while (!masks_.empty()) popMask();
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    region_.reset();
    return std::exchange(cut_, PixelRect{});
}

void SdlCanvas::finishFrame() {
    if (!masks_.empty()) {
        logWarning("SdlCanvas: a frame ended with " + std::to_string(masks_.size()) + " mask(s) still open");
        while (!masks_.empty()) popMask();
    }
    if (region_) endRegion();
    for (auto it = textures_.begin(); it != textures_.end();) {
        const bool gone = it->second.bitmap.expired();
        // A partial frame leaves out what still shows: only a whole one tells what is not drawn.
        const bool idle = wholeFrame_ && frame_ - it->second.lastUsedFrame > kTextureIdleFrames;
        it = gone || idle ? textures_.erase(it) : std::next(it);
    }
    for (auto it = maskVersions_.begin(); it != maskVersions_.end();) {
        it = it->second.first.expired() ? maskVersions_.erase(it) : std::next(it);
    }
    // Uploads of textures that are gone go with them; so do the scaled copies of those, which can
    // never be asked for again.
    std::unordered_map<const SDL_Texture*, std::uint64_t> live;
    for (const auto& [key, entry] : textures_) {
        const auto stamp = uploads_.find(entry.texture.get());
        if (stamp != uploads_.end()) live.insert(*stamp);
    }
    uploads_ = std::move(live);
    std::sort(stretched_.begin(), stretched_.end(),
              [](const Stretched& a, const Stretched& b) { return a.lastUsedFrame > b.lastUsedFrame; });
    long long kept = 0;
    const long long most = std::max(kMaxStretchedPixels, 2LL * outputWidth_ * outputHeight_);
    std::erase_if(stretched_, [&](const Stretched& s) {
        const auto stamp = uploads_.find(s.texture);
        const long long pixels = static_cast<long long>(s.width) * s.height;
        const bool drop = stamp == uploads_.end() || stamp->second != s.stamp ||
                          frame_ - s.lastUsedFrame > kStretchedIdleFrames || kept + pixels > most;
        if (!drop) kept += pixels;
        return drop;
    });
    ++frame_;
}

double SdlCanvas::textureBytes() const {
    auto bytesOf = [](SDL_Texture* texture) {
        int w = 0, h = 0;
        if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return 0.0;
        return 4.0 * w * h;
    };
    double bytes = bytesOf(white_.get()) + bytesOf(maskResult_.get());
    for (const auto& [key, cached] : textures_) bytes += bytesOf(cached.texture.get());
    for (const Stretched& s : stretched_) bytes += bytesOf(s.copy.get());
    for (const MaskLayer& m : masks_) bytes += bytesOf(m.target.get());
    for (const TexturePtr& t : spareLayers_) bytes += bytesOf(t.get());
    return bytes;
}

void SdlCanvas::dropTextures() {
    stretched_.clear();
    uploads_.clear();
    textures_.clear();
    white_.reset();
    spareLayers_.clear();
    maskResult_.reset();
    maskResultWidth_ = maskResultHeight_ = 0;
}

SDL_Texture* SdlCanvas::whiteTexture() {
    if (!white_) {
        white_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1));
        if (!white_) return nullptr;
        const std::uint32_t pixel = 0xffffffffu;
        SDL_UpdateTexture(white_.get(), nullptr, &pixel, 4);
    }
    return white_.get();
}

void SdlCanvas::setPixelsPerUnit(double ppu) { pixelsPerUnit_ = ppu > 0 && std::isfinite(ppu) ? ppu : 0; }

std::pair<int, int> SdlCanvas::textureSizeFor(const Bitmap& bitmap) const {
    const int w = bitmap.width(), h = bitmap.height();
    const double density = bitmap.pixelsPerUnit();
    if (!(pixelsPerUnit_ > 0) || !(density > pixelsPerUnit_)) return {w, h};
    const double f = pixelsPerUnit_ / density;
    return {std::clamp(static_cast<int>(std::ceil(w * f - 1e-9)), 1, w),
            std::clamp(static_cast<int>(std::ceil(h * f - 1e-9)), 1, h)};
}

namespace {

// `src` (w x h, straight alpha) reduced to dw x dh by area averaging: each output pixel is the
// mean of the source area it covers, colours weighted by alpha so transparent pixels do not darken
// edges. Answers straight or premultiplied alpha.
std::vector<std::uint8_t> shrinkByArea(const std::uint8_t* src, int w, int h, int dw, int dh, bool premultiplied) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * dh * 4);
    const double sx = static_cast<double>(w) / dw, sy = static_cast<double>(h) / dh;
    for (int oy = 0; oy < dh; ++oy) {
        const double y0 = oy * sy, y1 = std::min<double>(h, (oy + 1) * sy);
        for (int ox = 0; ox < dw; ++ox) {
            const double x0 = ox * sx, x1 = std::min<double>(w, (ox + 1) * sx);
            double r = 0, g = 0, b = 0, a = 0, area = 0;
            for (int y = static_cast<int>(y0); y < h && y < y1; ++y) {
                const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                for (int x = static_cast<int>(x0); x < w && x < x1; ++x) {
                    const double wgt = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
                    const std::uint8_t* p = src + (static_cast<std::size_t>(y) * w + x) * 4;
                    const double pa = p[3] * wgt;
                    r += p[0] * pa;
                    g += p[1] * pa;
                    b += p[2] * pa;
                    a += pa;
                    area += wgt;
                }
            }
            std::uint8_t* q = out.data() + (static_cast<std::size_t>(oy) * dw + ox) * 4;
            const double alpha = area > 0 ? a / area : 0;  // 0..255
            // Colour sums carry alpha once; straight colour divides it out, premultiplied keeps it.
            const double div = premultiplied ? (area > 0 ? area * 255 : 1) : (a > 0 ? a : 1);
            q[0] = static_cast<std::uint8_t>(std::clamp(r / div + 0.5, 0.0, 255.0));
            q[1] = static_cast<std::uint8_t>(std::clamp(g / div + 0.5, 0.0, 255.0));
            q[2] = static_cast<std::uint8_t>(std::clamp(b / div + 0.5, 0.0, 255.0));
            q[3] = static_cast<std::uint8_t>(std::clamp(alpha + 0.5, 0.0, 255.0));
        }
    }
    return out;
}

}  // namespace

SDL_Texture* SdlCanvas::textureFor(const BitmapPtr& bitmap, bool premultiplied) {
    if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0) return nullptr;
    const TextureKey key{bitmap.get(), premultiplied};
    auto found = textures_.find(key);
    if (found != textures_.end() && found->second.bitmap.lock() != bitmap) {
        // Another bitmap now lives at the address of one that is gone.
        textures_.erase(found);
        found = textures_.end();
    }
    const int w = bitmap->width(), h = bitmap->height();
    const auto [tw, th] = textureSizeFor(*bitmap);
    if (found != textures_.end() && (found->second.width != tw || found->second.height != th)) {
        // The output's density changed: the texture is made again at the new size.
        textures_.erase(found);
        found = textures_.end();
    }
    // A shrunk copy is made first and the bitmap's pixels let go before the texture is made, so the
    // full-size pixels and the texture are never held at once.
    const bool fresh = found == textures_.end();
    std::vector<std::uint8_t> shrunk;
    if ((tw != w || th != h) && (fresh || found->second.version != bitmap->version())) {
        shrunk = shrinkByArea(static_cast<const Bitmap&>(*bitmap).data(), w, h, tw, th, premultiplied);
        bitmap->releasePixels();
    }
    if (fresh) {
        TexturePtr texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, tw, th));
        if (!texture) {
            logWarning("SdlCanvas: cannot make a " + std::to_string(tw) + "x" + std::to_string(th) +
                       " texture: " + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
        CachedTexture entry;
        entry.bitmap = bitmap;
        entry.version = bitmap->version() + 1;  // never uploaded
        entry.texture = std::move(texture);
        entry.width = tw;
        entry.height = th;
        found = textures_.emplace(key, std::move(entry)).first;
    }
    CachedTexture& entry = found->second;
    entry.lastUsedFrame = frame_;
    if (entry.version != bitmap->version()) {
        // Pixels rewritten in place, which no display object reports.
        if (!fresh) rewritten_ = true;
        // A bitmap keeps its size for life, so the texture is filled again in place. Read only:
        // the texture is a copy, and a bitmap from a read-only file lets go of its pixels after.
        const Bitmap& source = *bitmap;
        if (!shrunk.empty()) {
            SDL_UpdateTexture(entry.texture.get(), nullptr, shrunk.data(), tw * 4);
        } else if (premultiplied) {
            std::vector<std::uint8_t> pixels(source.data(), source.data() + static_cast<std::size_t>(w) * h * 4);
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                const unsigned a = pixels[i + 3];
                for (int c = 0; c < 3; ++c) pixels[i + c] = static_cast<std::uint8_t>((pixels[i + c] * a + 127) / 255);
            }
            SDL_UpdateTexture(entry.texture.get(), nullptr, pixels.data(), w * 4);
        } else {
            SDL_UpdateTexture(entry.texture.get(), nullptr, source.data(), w * 4);
        }
        entry.version = bitmap->version();
        bitmap->releasePixels();
        uploads_[entry.texture.get()] = ++uploadCount_;
    }
    return entry.texture.get();
}

void SdlCanvas::submit(SDL_Texture* texture, const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                       BlendMode blend) {
    if (vertices.empty() || indices.empty()) return;
    const auto mode = static_cast<SDL_BlendMode>(sdlBlendMode(blend));
    if (!texture && blend != BlendMode::Normal && software_) {
        // SDL's software renderer draws an untextured quad that happens to be a rectangle (and a
        // textured one whose texture coordinates do not vary) as a plain blended fill, whatever
        // the blend mode. A white texture spread over the geometry keeps the mode.
        if (SDL_Texture* white = whiteTexture()) {
            Bounds box;
            for (const Vertex& v : vertices) box.add(Point{v.x, v.y});
            const double w = std::max(box.width(), 1e-6), h = std::max(box.height(), 1e-6);
            std::vector<Vertex> spread(vertices);
            for (Vertex& v : spread) {
                v.u = static_cast<float>((v.x - box.xMin) / w);
                v.v = static_cast<float>((v.y - box.yMin) / h);
            }
            SDL_SetTextureBlendMode(white, mode);
            SDL_RenderGeometry(renderer_, white, reinterpret_cast<const SDL_Vertex*>(spread.data()),
                               static_cast<int>(spread.size()), indices.data(), static_cast<int>(indices.size()));
            triangles_ += indices.size() / 3;
            return;
        }
    }
    if (texture) {
        SDL_SetTextureBlendMode(texture, mode);
        // Layers are drawn unclipped: only the output has the region's clip.
        if (region_ && masks_.empty() && software_ && texture != white_.get()) {
            if (submitCut(texture, vertices, indices, mode)) return;
        }
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    }
    SDL_RenderGeometry(renderer_, texture, reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                       static_cast<int>(vertices.size()), indices.data(), static_cast<int>(indices.size()));
    triangles_ += indices.size() / 3;
}

std::vector<SdlCanvas::SoftwarePiece> SdlCanvas::softwarePieces(SDL_Texture* texture,
                                                                const std::vector<Vertex>& vertices,
                                                                const std::vector<int>& indices) const {
    // SDL's software renderer draws a pair of triangles that makes an upright rectangle of one colour
    // as a copy of a part of the texture (SDL_SW_RenderGeometryRaw in SDL_render.c), and every other
    // triangle as a triangle. The pairing and the rounding below follow SDL's, in floats as there.
    std::vector<SoftwarePiece> pieces;
    int texw = 0, texh = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &texw, &texh) != 0) return pieces;
    auto pieceAt = [](int first, int count) {
        SoftwarePiece piece;
        piece.first = first;
        piece.count = count;
        return piece;
    };
    int prev = -1;  // where the triangle waiting for a partner starts in `indices`
    for (int i = 0; i + 2 < static_cast<int>(indices.size()); i += 3) {
        if (prev < 0) {
            prev = i;
            continue;
        }
        const int k0 = indices[i], k1 = indices[i + 1], k2 = indices[i + 2];
        const int p[3] = {indices[prev], indices[prev + 1], indices[prev + 2]};
        int shared = 0;
        for (int q : p) shared += (q == k0 || q == k1 || q == k2) ? 1 : 0;
        bool quad = shared == 2;
        int a = -1, b = -1;
        if (quad) {
            const float x0 = vertices[k0].x, y0 = vertices[k0].y;
            const float x1 = vertices[k1].x, y1 = vertices[k1].y;
            const float x2 = vertices[k2].x, y2 = vertices[k2].y;
            if (x0 <= x1 && y0 <= y1) {
                a = (x0 <= x2 && y0 <= y2) ? k0 : k2;
            } else {
                a = (x1 <= x2 && y1 <= y2) ? k1 : k2;
            }
            if (x0 >= x1 && y0 >= y1) {
                b = (x0 >= x2 && y0 >= y2) ? k0 : k2;
            } else {
                b = (x1 >= x2 && y1 >= y2) ? k1 : k2;
            }
            const int c = (k0 != a && k0 != b) ? k0 : (k1 != a && k1 != b) ? k1 : k2;
            const int c2 = (p[0] != a && p[0] != b) ? p[0] : (p[1] != a && p[1] != b) ? p[1] : p[2];
            const Vertex& va = vertices[a];
            const Vertex& vb = vertices[b];
            for (int corner : {c, c2}) {
                const Vertex& vc = vertices[corner];
                if (!((va.x == vc.x && vb.y == vc.y) || (va.y == vc.y && vb.x == vc.x))) quad = false;
                if (vc.r != va.r || vc.g != va.g || vc.b != va.b || vc.a != va.a) quad = false;
            }
            if (vb.r != va.r || vb.g != va.g || vb.b != va.b || vb.a != va.a) quad = false;
        }
        if (!quad) {
            pieces.push_back(pieceAt(prev, 3));
            prev = i;
            continue;
        }
        SoftwarePiece piece = pieceAt(prev, 6);
        prev = -1;
        const Vertex& va = vertices[a];
        const Vertex& vb = vertices[b];
        const int sx = static_cast<int>(va.u * texw), sy = static_cast<int>(va.v * texh);
        const int sw = static_cast<int>(vb.u * texw - sx), sh = static_cast<int>(vb.v * texh - sy);
        // The source is cut to the texture, the destination rounded toward zero. A flipped copy
        // (a negative source size) is drawn another way, and an empty one not at all.
        const int srcX0 = std::max(sx, 0), srcY0 = std::max(sy, 0);
        const int srcW = std::min(sx + sw, texw) - srcX0, srcH = std::min(sy + sh, texh) - srcY0;
        const float dx = va.x, dy = va.y;
        const PixelRect dest{static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(vb.x - dx),
                             static_cast<int>(vb.y - dy)};
        if (sw > 0 && sh > 0 && srcW > 0 && srcH > 0 && !dest.empty() && (srcW != dest.w || srcH != dest.h)) {
            piece.stretched = true;
            piece.source = PixelRect{srcX0, srcY0, srcW, srcH};
            piece.dest = dest;
            piece.colour = {vertices[k0].r, vertices[k0].g, vertices[k0].b, vertices[k0].a};
        }
        pieces.push_back(piece);
    }
    if (prev >= 0) pieces.push_back(pieceAt(prev, 3));
    return pieces;
}

bool SdlCanvas::submitCut(SDL_Texture* texture, const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                          int mode) {
    // A stretched copy is scaled whole into a surface of its size and that is then copied pixel for
    // pixel (SDL_PrivateLowerBlitScaled in SDL_surface.c, and the renderer's own path for a copy
    // that leaves the output), except that a clip cutting it is applied before the scaling, which
    // then samples from the cut. A cut one is drawn here as SDL draws it whole: scaled into a
    // texture of its size (kept for later frames), which is copied, clipped, in its place.
    const PixelRect output{0, 0, outputWidth_, outputHeight_};
    auto isCut = [&](const SoftwarePiece& piece) {
        return piece.stretched && output.contains(piece.dest) && piece.dest.intersects(*region_) &&
               !region_->contains(piece.dest);
    };
    std::vector<SoftwarePiece> pieces = softwarePieces(texture, vertices, indices);
    if (std::none_of(pieces.begin(), pieces.end(), isCut)) return false;
    // The pieces are sent one by one in their order, so that what overlaps stays as SDL layers it.
    for (const SoftwarePiece& piece : pieces) {
        SDL_Texture* scaled = isCut(piece) ? stretchedCopy(texture, piece.source, piece.dest.w, piece.dest.h) : nullptr;
        if (!scaled) {
            if (isCut(piece)) cut_ = cut_.united(piece.dest);  // the caller draws a grown region again
            SDL_RenderGeometry(renderer_, texture, reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                               static_cast<int>(vertices.size()), indices.data() + piece.first, piece.count);
            triangles_ += static_cast<std::size_t>(piece.count / 3);
            continue;
        }
        SDL_SetTextureBlendMode(scaled, static_cast<SDL_BlendMode>(mode));
        SDL_SetTextureColorMod(scaled, piece.colour[0], piece.colour[1], piece.colour[2]);
        SDL_SetTextureAlphaMod(scaled, piece.colour[3]);
        const SDL_Rect dest{piece.dest.x, piece.dest.y, piece.dest.w, piece.dest.h};
        SDL_RenderCopy(renderer_, scaled, nullptr, &dest);
        // The texture as SDL's copy would have left it.
        SDL_SetTextureBlendMode(texture, static_cast<SDL_BlendMode>(mode));
        SDL_SetTextureColorMod(texture, piece.colour[0], piece.colour[1], piece.colour[2]);
        SDL_SetTextureAlphaMod(texture, piece.colour[3]);
        triangles_ += 2;
    }
    return true;
}

SDL_Texture* SdlCanvas::stretchedCopy(SDL_Texture* texture, const PixelRect& source, int width, int height) {
    const auto stamp = uploads_.find(texture);
    if (stamp == uploads_.end()) return nullptr;
    for (Stretched& s : stretched_) {
        if (s.texture == texture && s.stamp == stamp->second && s.source == source && s.width == width &&
            s.height == height) {
            s.lastUsedFrame = frame_;
            return s.copy.get();
        }
    }
    TexturePtr copy(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!copy) return nullptr;
    // Scaled with nothing blended or tinted, as SDL scales before it blends and tints.
    SDL_SetRenderTarget(renderer_, copy.get());
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    const SDL_Rect src{source.x, source.y, source.w, source.h};
    const SDL_Rect whole{0, 0, width, height};
    SDL_RenderCopy(renderer_, texture, &src, &whole);
    SDL_SetRenderTarget(renderer_, activeTarget());  // back to the output, and its clip
    stretched_.push_back(Stretched{texture, stamp->second, source, width, height, std::move(copy), frame_});
    return stretched_.back().copy.get();
}

void SdlCanvas::fillPolygon(const std::vector<Point>& points, const Bounds& localBounds, const Paint& paint,
                            const DrawState& state) {
    if (paint.kind == Paint::Kind::None || points.size() < 3 || !(state.alpha > 0)) return;
    const std::vector<int> triangles = triangulatePolygon(points);
    if (triangles.empty()) return;
    const BlendMode blend = effectiveBlend(state.blend);
    const bool premultiply = blend == BlendMode::Screen;
    const Bounds box = localBounds.empty() ? boundsOf(points) : localBounds;
    const Affine& m = state.transform;

    auto vertexAt = [&](Point local, Rgba8 c, float u, float v) {
        const Point p = m.apply(local);
        return Vertex{static_cast<float>(p.x), static_cast<float>(p.y), c.r, c.g, c.b, c.a, u, v};
    };

    if (paint.kind == Paint::Kind::Solid || paint.kind == Paint::Kind::Gradient) {
        std::vector<Vertex> vertices;
        vertices.reserve(points.size());
        for (const Point& p : points) {
            const Color c = paint.kind == Paint::Kind::Solid
                                ? paint.color
                                : mix(paint.gradient.from, paint.gradient.to, gradientPosition(paint.gradient, box, p));
            vertices.push_back(vertexAt(p, vertexColor(c, state.alpha, premultiply), 0, 0));
        }
        submit(nullptr, vertices, triangles, blend);
        return;
    }

    // Image fills.
    const ImageFill& fill = paint.image;
    SDL_Texture* texture = textureFor(fill.bitmap, premultiply);
    if (!texture) return;
    const double bw = fill.bitmap->width(), bh = fill.bitmap->height();
    const Bounds src = fill.source.empty() ? Bounds::of(0, 0, bw, bh) : fill.source;
    const Rgba8 tint = vertexColor(paint.color, state.alpha, premultiply);
    auto uvIn = [&](const Bounds& cell, Point p) {
        const double fx = cell.width() > 0 ? (p.x - cell.xMin) / cell.width() : 0;
        const double fy = cell.height() > 0 ? (p.y - cell.yMin) / cell.height() : 0;
        return std::array<float, 2>{static_cast<float>((src.xMin + fx * src.width()) / bw),
                                    static_cast<float>((src.yMin + fy * src.height()) / bh)};
    };

    const bool turned = std::fmod(fill.rotation, 360.0) != 0 && std::isfinite(fill.rotation);
    const bool repeating = fill.repeat && fill.tileWidth > 0 && fill.tileHeight > 0;
    if (!repeating && !turned) {
        std::vector<Vertex> vertices;
        vertices.reserve(points.size());
        for (const Point& p : points) {
            const auto uv = uvIn(box, p);
            vertices.push_back(vertexAt(p, tint, uv[0], uv[1]));
        }
        submit(texture, vertices, triangles, blend);
        return;
    }

    // The tiling is laid out in the fill's own space, the shape turned back by the fill's rotation
    // about the centre of its box; pieces go back to local units by the rotation.
    const Point centre{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
    const double radians = turned ? fill.rotation * M_PI / 180 : 0;
    const double cosA = std::cos(radians), sinA = std::sin(radians);
    auto toFill = [&](Point p) {
        const double dx = p.x - centre.x, dy = p.y - centre.y;
        return Point{centre.x + dx * cosA + dy * sinA, centre.y - dx * sinA + dy * cosA};
    };
    auto fromFill = [&](Point q) {
        const double dx = q.x - centre.x, dy = q.y - centre.y;
        return Point{centre.x + dx * cosA - dy * sinA, centre.y + dx * sinA + dy * cosA};
    };
    std::vector<Point> fillPoints;
    fillPoints.reserve(points.size());
    for (const Point& p : points) fillPoints.push_back(turned ? toFill(p) : p);
    const Bounds fillBox = turned ? boundsOf(fillPoints) : box;

    // A stretched fill that is turned is one tile over the box, its edges clamped.
    double tw = repeating ? fill.tileWidth : box.width();
    double th = repeating ? fill.tileHeight : box.height();
    if (!(tw > 0) || !(th > 0)) return;
    const TextureWrap wrapX = repeating ? fill.wrapX : TextureWrap::ClampToEdge;
    const TextureWrap wrapY = repeating ? fill.wrapY : TextureWrap::ClampToEdge;
    const double cols = std::ceil(fillBox.width() / tw) + 1, rows = std::ceil(fillBox.height() / th) + 1;
    if (cols * rows > kMaxTiles) {
        const double grow = std::sqrt(cols * rows / kMaxTiles);
        tw *= grow;
        th *= grow;
    }
    // One tile is centred on the shape, shifted by the offset (in tiles).
    const double originX = centre.x - tw / 2 + (repeating ? fill.offsetX * tw : 0);
    const double originY = centre.y - th / 2 + (repeating ? fill.offsetY * th : 0);
    const long i0 = static_cast<long>(std::floor((fillBox.xMin - originX) / tw));
    const long i1 = static_cast<long>(std::ceil((fillBox.xMax - originX) / tw));
    const long j0 = static_cast<long>(std::floor((fillBox.yMin - originY) / th));
    const long j1 = static_cast<long>(std::ceil((fillBox.yMax - originY) / th));

    // Where a point of tile n falls in the source, as a share 0..1 of it along one axis: repeated,
    // mirrored on odd tiles, or, outside the middle tile of a clamped axis, on the edge texel, which
    // the piece drawn (`span`, its extent along the axis) covers whole: never a sliver of a texel,
    // and never past it into the neighbouring frame of a sheet.
    const double texelX = src.width() > 0 ? std::min(1.0, 1 / src.width()) : 0;
    const double texelY = src.height() > 0 ? std::min(1.0, 1 / src.height()) : 0;
    auto wrapShare = [](TextureWrap wrap, long n, double f, double g, double texel) {
        switch (wrap) {
            case TextureWrap::Repeat: return f;
            case TextureWrap::MirroredRepeat: return (n % 2 != 0) ? 1 - f : f;
            case TextureWrap::ClampToEdge:
                if (n < 0) return g * texel;
                if (n > 0) return 1 - texel + g * texel;
                return f;
        }
        return f;
    };
    auto share = [](double v, double lo, double hi) { return hi > lo ? (v - lo) / (hi - lo) : 0; };
    auto uvInCell = [&](const Bounds& cell, const Bounds& span, long i, long j, Point q) {
        const double fx =
            wrapShare(wrapX, i, share(q.x, cell.xMin, cell.xMax), share(q.x, span.xMin, span.xMax), texelX);
        const double fy =
            wrapShare(wrapY, j, share(q.y, cell.yMin, cell.yMax), share(q.y, span.yMin, span.yMax), texelY);
        return std::array<float, 2>{static_cast<float>((src.xMin + fx * src.width()) / bw),
                                    static_cast<float>((src.yMin + fy * src.height()) / bh)};
    };

    std::vector<Bounds> triangleBoxes;
    triangleBoxes.reserve(triangles.size() / 3);
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        Bounds b;
        for (int k = 0; k < 3; ++k) b.add(fillPoints[triangles[t + k]]);
        triangleBoxes.push_back(b);
    }
    // A rectangle (the usual background) is cut into whole rectangles, one per tile: the software
    // renderer copies those exactly, where its textured triangles sample a little off.
    const bool rectangle = !turned && isAxisAlignedRectangle(points);
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    for (long j = j0; j < j1; ++j) {
        for (long i = i0; i < i1; ++i) {
            const Bounds cell =
                Bounds::of(originX + i * tw, originY + j * th, originX + (i + 1) * tw, originY + (j + 1) * th);
            if (rectangle) {
                const Bounds piece = Bounds::of(std::max(cell.xMin, box.xMin), std::max(cell.yMin, box.yMin),
                                                std::min(cell.xMax, box.xMax), std::min(cell.yMax, box.yMax));
                if (!(piece.xMax > piece.xMin) || !(piece.yMax > piece.yMin)) continue;
                const int base = static_cast<int>(vertices.size());
                for (const Point& p : {Point{piece.xMin, piece.yMin}, Point{piece.xMax, piece.yMin},
                                       Point{piece.xMax, piece.yMax}, Point{piece.xMin, piece.yMax}}) {
                    const auto uv = uvInCell(cell, piece, i, j, p);
                    vertices.push_back(vertexAt(p, tint, uv[0], uv[1]));
                }
                indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
                continue;
            }
            for (std::size_t t = 0; t < triangles.size(); t += 3) {
                if (!triangleBoxes[t / 3].intersects(cell)) continue;
                const std::vector<Point> piece = clipToRect(
                    {fillPoints[triangles[t]], fillPoints[triangles[t + 1]], fillPoints[triangles[t + 2]]}, cell);
                if (piece.size() < 3) continue;
                const int base = static_cast<int>(vertices.size());
                const Bounds span = boundsOf(piece);
                for (const Point& q : piece) {
                    const auto uv = uvInCell(cell, span, i, j, q);
                    vertices.push_back(vertexAt(turned ? fromFill(q) : q, tint, uv[0], uv[1]));
                }
                const int count = static_cast<int>(piece.size());
                if (turned) {
                    // A turned picture is fanned around the piece's centre: the software renderer
                    // takes two triangles that make an upright rectangle for an upright copy of the
                    // texture, which a turned picture is not.
                    Point mid{0, 0};
                    for (const Point& q : piece) mid = {mid.x + q.x / count, mid.y + q.y / count};
                    const auto uv = uvInCell(cell, span, i, j, mid);
                    vertices.push_back(vertexAt(fromFill(mid), tint, uv[0], uv[1]));
                    for (int k = 0; k < count; ++k) {
                        indices.insert(indices.end(), {base + count, base + k, base + (k + 1) % count});
                    }
                    continue;
                }
                for (int k = 1; k + 1 < count; ++k) {
                    indices.insert(indices.end(), {base, base + k, base + k + 1});
                }
            }
        }
    }
    submit(texture, vertices, indices, blend);
}

void SdlCanvas::strokePolyline(const std::vector<Point>& input, bool closed, double width, const Color& color,
                               const DrawState& state) {
    if (!(width > 0) || !(state.alpha > 0) || input.size() < 2) return;
    std::vector<Point> pts;
    pts.reserve(input.size());
    for (const Point& p : input) {
        if (pts.empty() || std::hypot(p.x - pts.back().x, p.y - pts.back().y) > 1e-9) pts.push_back(p);
    }
    if (closed && pts.size() > 2 && std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y) <= 1e-9) {
        pts.pop_back();
    }
    if (pts.size() < 2) return;
    if (pts.size() == 2) closed = false;

    const Affine& m = state.transform;
    // A stroke thinner than a pixel would vanish without antialiasing: it is drawn one pixel wide.
    const double scale = std::sqrt(std::abs(m.determinant()));
    if (scale > 0 && width * scale < 1) width = 1 / scale;
    const double half = width / 2;

    const BlendMode blend = effectiveBlend(state.blend);
    const Rgba8 c = vertexColor(color, state.alpha, blend == BlendMode::Screen);
    const std::size_t n = pts.size();
    const std::size_t segments = closed ? n : n - 1;

    auto normalOf = [&](std::size_t s) {
        const Point& a = pts[s];
        const Point& b = pts[(s + 1) % n];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        return Point{-(b.y - a.y) / len, (b.x - a.x) / len};
    };
    std::vector<Point> normals(segments);
    for (std::size_t s = 0; s < segments; ++s) normals[s] = normalOf(s);

    // Offset of each vertex at the start and the end of the segments meeting there: the miter
    // where the corner allows it, otherwise each segment's own normal, with a bevel between.
    struct Join {
        Point in, out;  // offsets used by the segment arriving and the one leaving
        bool bevel = false;
        Point n0, n1;
    };
    std::vector<Join> joins(n);
    for (std::size_t v = 0; v < n; ++v) {
        const bool hasIn = closed || v > 0;
        const bool hasOut = closed || v + 1 < n;
        if (!hasIn || !hasOut) {
            const Point nn = hasOut ? normals[v] : normals[v - 1];
            joins[v].in = joins[v].out = {nn.x * half, nn.y * half};
            continue;
        }
        const Point n0 = normals[(v + segments - 1) % segments];
        const Point n1 = normals[v % segments];
        const Point sum{n0.x + n1.x, n0.y + n1.y};
        const double sumLen = std::hypot(sum.x, sum.y);
        const double cosHalf = sumLen / 2;  // cosine of half the turn
        if (sumLen > 1e-9 && 1 / cosHalf <= kMiterLimit) {
            const double len = half / cosHalf;
            joins[v].in = joins[v].out = {sum.x / sumLen * len, sum.y / sumLen * len};
        } else {
            joins[v].in = {n0.x * half, n0.y * half};
            joins[v].out = {n1.x * half, n1.y * half};
            joins[v].bevel = true;
            joins[v].n0 = n0;
            joins[v].n1 = n1;
        }
    }

    std::vector<Vertex> vertices;
    std::vector<int> indices;
    vertices.reserve(segments * 4 + n * 3);
    auto add = [&](Point local) {
        const Point p = m.apply(local);
        vertices.push_back(Vertex{static_cast<float>(p.x), static_cast<float>(p.y), c.r, c.g, c.b, c.a, 0, 0});
        return static_cast<int>(vertices.size() - 1);
    };
    for (std::size_t s = 0; s < segments; ++s) {
        const Point& a = pts[s];
        const Point& b = pts[(s + 1) % n];
        const Point oa = joins[s].out;
        const Point ob = joins[(s + 1) % n].in;
        const int i0 = add({a.x + oa.x, a.y + oa.y});
        const int i1 = add({b.x + ob.x, b.y + ob.y});
        const int i2 = add({b.x - ob.x, b.y - ob.y});
        const int i3 = add({a.x - oa.x, a.y - oa.y});
        indices.insert(indices.end(), {i0, i1, i2, i0, i2, i3});
    }
    for (std::size_t v = 0; v < n; ++v) {
        if (!joins[v].bevel) continue;
        const Point& p = pts[v];
        const Point& next = pts[(v + 1) % n];
        // The outer side of the turn is the one the next segment leaves from.
        const double along = (next.x - p.x) * joins[v].n0.x + (next.y - p.y) * joins[v].n0.y;
        const double side = along > 0 ? -1 : 1;
        const int i0 = add(p);
        const int i1 = add({p.x + side * joins[v].n0.x * half, p.y + side * joins[v].n0.y * half});
        const int i2 = add({p.x + side * joins[v].n1.x * half, p.y + side * joins[v].n1.y * half});
        indices.insert(indices.end(), {i0, i1, i2});
    }
    submit(nullptr, vertices, indices, blend);
}

void SdlCanvas::drawBitmap(const BitmapPtr& bitmap, const Bounds& source, const Bounds& dest, const Color& tint,
                           const DrawState& state) {
    if (!bitmap || dest.empty() || !(state.alpha > 0)) return;
    const BlendMode blend = effectiveBlend(state.blend);
    const bool premultiply = blend == BlendMode::Screen;
    SDL_Texture* texture = textureFor(bitmap, premultiply);
    if (!texture) return;
    const double bw = bitmap->width(), bh = bitmap->height();
    const Bounds src = source.empty() ? Bounds::of(0, 0, bw, bh) : source;
    const Rgba8 c = vertexColor(tint, state.alpha, premultiply);
    const float u0 = static_cast<float>(src.xMin / bw), u1 = static_cast<float>(src.xMax / bw);
    const float v0 = static_cast<float>(src.yMin / bh), v1 = static_cast<float>(src.yMax / bh);
    const Affine& m = state.transform;
    auto corner = [&](double x, double y, float u, float v) {
        const Point p = m.apply(Point{x, y});
        return Vertex{static_cast<float>(p.x), static_cast<float>(p.y), c.r, c.g, c.b, c.a, u, v};
    };
    const std::vector<Vertex> vertices{corner(dest.xMin, dest.yMin, u0, v0), corner(dest.xMax, dest.yMin, u1, v0),
                                       corner(dest.xMax, dest.yMax, u1, v1), corner(dest.xMin, dest.yMax, u0, v1)};
    static const std::vector<int> quad{0, 1, 2, 0, 2, 3};
    submit(texture, vertices, quad, blend);
}

void SdlCanvas::pushMask(const BitmapPtr& mask, const Affine& maskToLocal, const DrawState& state) {
    if (mask) {
        auto& seen = maskVersions_[mask.get()];
        if (seen.first.lock() == mask && seen.second != mask->version()) rewritten_ = true;
        seen = {mask, mask->version()};
    }
    MaskLayer layer;
    layer.mask = mask;
    layer.maskToPixels = state.transform * maskToLocal;
    layer.blend = state.blend;
    layer.hidden = mask && !layer.maskToPixels.invertible();
    layer.width = std::max(outputWidth_, 1);
    layer.height = std::max(outputHeight_, 1);
    while (!spareLayers_.empty() && !layer.target) {
        layer.target = std::move(spareLayers_.back());
        spareLayers_.pop_back();
    }
    if (!layer.target) {
        layer.target.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, layer.width,
                                             layer.height));
        if (!layer.target) {
            // Without a layer the masked drawing would spill over everything: it is not shown.
            logWarning(std::string("SdlCanvas: cannot make a mask layer: ") + SDL_GetError());
            layer.hidden = true;
        }
    }
    SDL_Texture* target = layer.target.get();
    masks_.push_back(std::move(layer));
    if (!target) return;
    currentTarget(target);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
}

void SdlCanvas::popMask() {
    if (masks_.empty()) throw Error("SdlCanvas: popMask without a matching pushMask");
    MaskLayer layer = std::move(masks_.back());
    masks_.pop_back();
    SDL_Texture* parent = activeTarget();
    if (!layer.target) {
        currentTarget(parent);
        return;
    }

    // The pixels the mask can reach; everything else of the layer is hidden.
    Bounds reach = Bounds::of(0, 0, layer.width, layer.height);
    if (layer.mask && !layer.hidden) {
        const Bounds m = layer.maskToPixels.apply(Bounds::of(0, 0, layer.mask->width(), layer.mask->height()));
        reach = Bounds::of(std::max(reach.xMin, std::floor(m.xMin)), std::max(reach.yMin, std::floor(m.yMin)),
                           std::min(reach.xMax, std::ceil(m.xMax)), std::min(reach.yMax, std::ceil(m.yMax)));
        if (m.xMin >= layer.width || m.yMin >= layer.height || m.xMax <= 0 || m.yMax <= 0) layer.hidden = true;
    }
    if (region_) {
        // Only the region shows: the rest is neither read nor copied.
        reach = Bounds{std::max<double>(reach.xMin, region_->x), std::max<double>(reach.yMin, region_->y),
                       std::min<double>(reach.xMax, region_->right()), std::min<double>(reach.yMax, region_->bottom())};
    }
    const int rx = static_cast<int>(reach.xMin), ry = static_cast<int>(reach.yMin);
    const int rw = static_cast<int>(reach.xMax) - rx, rh = static_cast<int>(reach.yMax) - ry;
    if (layer.hidden || rw <= 0 || rh <= 0) {
        currentTarget(parent);
        spareLayers_.push_back(std::move(layer.target));
        return;
    }

    // The layer holds colour premultiplied by alpha (blending onto transparent black does that).
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rw) * rh * 4);
    const SDL_Rect area{rx, ry, rw, rh};
    if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, pixels.data(), rw * 4) != 0) {
        logWarning(std::string("SdlCanvas: cannot read a mask layer: ") + SDL_GetError());
        currentTarget(parent);
        spareLayers_.push_back(std::move(layer.target));
        return;
    }

    if (layer.mask) {
        // Coverage of a mask pixel: its lightness, and nothing where it is transparent.
        const Bitmap& mask = *layer.mask;
        const int mw = mask.width(), mh = mask.height();
        std::vector<float> coverage(static_cast<std::size_t>(mw) * mh);
        const std::uint8_t* mp = mask.data();
        for (std::size_t i = 0; i < coverage.size(); ++i) {
            const std::uint8_t* p = mp + i * 4;
            coverage[i] = static_cast<float>((0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0 * (p[3] / 255.0));
        }
        // Bilinear inside the bitmap, clamped at its edge pixels; nothing shows outside it.
        auto at = [&](int x, int y) -> float {
            x = std::clamp(x, 0, mw - 1);
            y = std::clamp(y, 0, mh - 1);
            return coverage[static_cast<std::size_t>(y) * mw + x];
        };
        const Affine toMask = layer.maskToPixels.inverse();
        for (int y = 0; y < rh; ++y) {
            for (int x = 0; x < rw; ++x) {
                const Point q = toMask.apply(Point{rx + x + 0.5, ry + y + 0.5});
                std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * rw + x) * 4;
                if (q.x < 0 || q.y < 0 || q.x > mw || q.y > mh) {
                    p[0] = p[1] = p[2] = p[3] = 0;
                    continue;
                }
                const double fx = q.x - 0.5, fy = q.y - 0.5;
                const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
                const double tx = fx - x0, ty = fy - y0;
                const double cov = (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
                                   (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
                for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(std::lround(p[k] * cov));
            }
        }
    }
    const BlendMode blend = effectiveBlend(layer.blend);
    if (blend != BlendMode::Screen) {
        // Back to straight alpha for the ordinary blend modes.
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            const unsigned a = pixels[i + 3];
            if (a == 0 || a == 255) continue;
            for (int k = 0; k < 3; ++k)
                pixels[i + k] = static_cast<std::uint8_t>(std::min(255u, (pixels[i + k] * 255u + a / 2) / a));
        }
    }

    currentTarget(parent);
    spareLayers_.push_back(std::move(layer.target));
    if (!maskResult_ || maskResultWidth_ < rw || maskResultHeight_ < rh) {
        maskResultWidth_ = std::max(maskResultWidth_, rw);
        maskResultHeight_ = std::max(maskResultHeight_, rh);
        maskResult_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                            maskResultWidth_, maskResultHeight_));
        if (!maskResult_) {
            logWarning(std::string("SdlCanvas: cannot make a mask texture: ") + SDL_GetError());
            maskResultWidth_ = maskResultHeight_ = 0;
            return;
        }
    }
    const SDL_Rect part{0, 0, rw, rh};
    SDL_UpdateTexture(maskResult_.get(), &part, pixels.data(), rw * 4);
    SDL_SetTextureBlendMode(maskResult_.get(), static_cast<SDL_BlendMode>(sdlBlendMode(blend)));
    SDL_RenderCopy(renderer_, maskResult_.get(), &part, &area);
}

SoftwareRenderTarget::SoftwareRenderTarget(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) {
        throw Error("SoftwareRenderTarget: size must be positive, got " + std::to_string(width) + "x" +
                    std::to_string(height));
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) throw Error(std::string("SoftwareRenderTarget: cannot make a surface: ") + SDL_GetError());
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        SDL_FreeSurface(surface_);
        throw Error(std::string("SoftwareRenderTarget: cannot make a software renderer: ") + SDL_GetError());
    }
    canvas_ = std::make_unique<SdlCanvas>(renderer_);
}

SoftwareRenderTarget::~SoftwareRenderTarget() {
    canvas_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
}

BitmapPtr SoftwareRenderTarget::toBitmap() const {
    auto bitmap = std::make_shared<Bitmap>(width_, height_);
    SDL_SetRenderTarget(renderer_, nullptr);
    const SDL_Rect all{0, 0, width_, height_};
    if (SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGBA32, bitmap->data(), width_ * 4) != 0) {
        logWarning(std::string("SoftwareRenderTarget: cannot read the pixels: ") + SDL_GetError());
    }
    std::uint8_t* p = bitmap->data();
    for (std::size_t i = 3; i < static_cast<std::size_t>(width_) * height_ * 4; i += 4) p[i] = 255;
    bitmap->touch();
    return bitmap;
}

}  // namespace qk
