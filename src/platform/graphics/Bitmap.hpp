#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.hpp"

namespace qk {

// Pixels in memory: RGBA, 8 bits a channel, straight alpha, rows top to bottom. Images, masks,
// repeating fills and rendered texts are bitmaps; backends turn them into textures and may cache
// them by identity and `version`.
class Bitmap {
public:
    Bitmap(int width, int height);  // transparent black
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // The most pixels an image may have: the largest texture the renderer takes, 8192 x 8192 (the
    // `maxTextureSize` the system reports), 256 MiB once decoded. A file that declares more is
    // refused before anything is decoded.
    static constexpr long long kMaxPixels = 8192LL * 8192;

    // Decodes an image file (PNG, JPEG, ...). A missing, corrupt, cut short or oversized file answers
    // null and, when `error` is given, a message naming the file (else the message is logged).
    static std::shared_ptr<Bitmap> load(const std::string& path, std::string* error = nullptr);
    // The same for the bytes of an image file; `name` names it in messages.
    static std::shared_ptr<Bitmap> decode(std::string_view bytes, const std::string& name,
                                          std::string* error = nullptr);

    int width() const { return width_; }
    int height() const { return height_; }
    // Pixel (x, y) as 0xAABBGGRR in memory order R, G, B, A. Writing access keeps the pixels for
    // good (see `releasePixels`).
    std::uint8_t* data() {
        if (!pixels_.empty() || width_ == 0 || height_ == 0) {
            source_.clear();
            return pixels_.data();
        }
        restorePixels();
        source_.clear();
        return pixels_.data();
    }
    const std::uint8_t* data() const {
        if (pixels_.empty()) restorePixels();
        return pixels_.data();
    }

    // A bitmap decoded from a file nobody writes to (the read-only resources) may let go of its
    // pixels once a renderer holds a copy of them: `setSource` names the file, `releasePixels`
    // frees them when a source is set and the pixels were never written, and the next read
    // decodes the file again. A bitmap lets go twice at most and then keeps its pixels, so one
    // that is read again and again is decoded no more than twice. Answers whether they were freed.
    void setSource(std::string path) { source_ = std::move(path); }
    bool releasePixels();
    bool pixelsReleased() const { return pixels_.empty() && width_ > 0 && height_ > 0; }
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    // Alpha of pixel (x, y) from 0 to 1; 0 outside the bitmap.
    double alphaAt(int x, int y) const;

    [[nodiscard]] bool savePng(const std::string& path, std::string* error = nullptr) const;

    // Image pixels per content unit the bitmap is shown at, as its loader knows it (2 for an
    // "-ipad" image shown at its base size); 0 when unknown. A renderer drawing fewer pixels per
    // unit may keep a smaller texture of it. Shown at several densities, it keeps the lowest.
    double pixelsPerUnit() const { return pixelsPerUnit_; }
    void notePixelsPerUnit(double ppu) {
        if (ppu > 0 && (pixelsPerUnit_ == 0 || ppu < pixelsPerUnit_)) pixelsPerUnit_ = ppu;
    }

    // Bumped by every change made through the class, so texture caches know when to upload again.
    std::uint64_t version() const { return version_; }
    void touch() { ++version_; }

private:
    void restorePixels() const;

    int width_;
    int height_;
    mutable std::vector<std::uint8_t> pixels_;
    mutable std::string source_;
    int releases_ = 0;
    double pixelsPerUnit_ = 0;
    std::uint64_t version_ = 0;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

}  // namespace qk
