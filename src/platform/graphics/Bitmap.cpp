#include "platform/graphics/Bitmap.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/Error.hpp"
#include "platform/Log.hpp"

namespace qk {

namespace {

// SDL_image loads PNG and JPEG support on first use of IMG_Init; once for the process is enough, and
// IMG_Load still works for the formats built in when a loader library is missing.
void ensureImageLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

std::uint8_t toByte(double component) {
    const double c = std::clamp(std::isnan(component) ? 0.0 : component, 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(c * 255.0));
}

// Hands the message to the caller when it asked for it, else says it in the log.
void fail(std::string* error, const std::string& message) {
    if (error) {
        *error = message;
    } else {
        logWarning(message);
    }
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

Bitmap::Bitmap(int width, int height) : width_(width), height_(height) {
    if (width < 0 || height < 0) {
        throw Error("Bitmap: size " + std::to_string(width) + " x " + std::to_string(height) + " is negative");
    }
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

std::shared_ptr<Bitmap> Bitmap::load(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        fail(error, "Bitmap: image file \"" + path + "\" not found");
        return nullptr;
    }
    ensureImageLibrary();
    SurfacePtr loaded(IMG_Load(path.c_str()));
    if (!loaded) {
        fail(error, "Bitmap: cannot decode image file \"" + path + "\": " + IMG_GetError());
        return nullptr;
    }
    // RGBA32 is the byte order R, G, B, A on every machine.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        fail(error, "Bitmap: cannot convert image file \"" + path + "\": " + SDL_GetError());
        return nullptr;
    }
    auto bitmap = std::make_shared<Bitmap>(rgba->w, rgba->h);
    if (SDL_MUSTLOCK(rgba.get())) SDL_LockSurface(rgba.get());
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(bitmap->data() + y * rowBytes, src + static_cast<std::size_t>(y) * rgba->pitch, rowBytes);
    }
    if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
    return bitmap;
}

Color Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color{0, 0, 0, 0};
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return Color{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

void Bitmap::setPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
    touch();
}

double Bitmap::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4 + 3] / 255.0;
}

bool Bitmap::savePng(const std::string& path, std::string* error) const {
    if (width_ == 0 || height_ == 0) {
        fail(error, "Bitmap: cannot save an empty " + std::to_string(width_) + " x " + std::to_string(height_) +
                        " image to \"" + path + "\"");
        return false;
    }
    ensureImageLibrary();
    // SDL only reads the pixels through this surface; the cast drops a const it never needed.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels_.data()), width_, height_,
                                                          32, width_ * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) {
        fail(error, "Bitmap: cannot save \"" + path + "\": " + SDL_GetError());
        return false;
    }
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
        fail(error, "Bitmap: cannot save \"" + path + "\": " + IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace qk
