#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

    // Decodes an image file (PNG, JPEG, ...). A missing or corrupt file answers null and, when
    // `error` is given, a message naming the file.
    static std::shared_ptr<Bitmap> load(const std::string& path, std::string* error = nullptr);

    int width() const { return width_; }
    int height() const { return height_; }
    // Pixel (x, y) as 0xAABBGGRR in memory order R, G, B, A.
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    // Alpha of pixel (x, y) from 0 to 1; 0 outside the bitmap.
    double alphaAt(int x, int y) const;

    bool savePng(const std::string& path, std::string* error = nullptr) const;

    // Bumped by every change made through the class, so texture caches know when to upload again.
    std::uint64_t version() const { return version_; }
    void touch() { ++version_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 0;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

}  // namespace qk
