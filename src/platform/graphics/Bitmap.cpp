#include "platform/graphics/Bitmap.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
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

std::uint32_t bigEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

struct DeclaredSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool isPng(std::string_view bytes) { return bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0; }

// The PNG decoder reads past the end of its data without noticing and then never finishes, so a
// PNG is only handed over once its chunks are known whole: each lies within the file with a right
// CRC, IHDR comes first, at least one IDAT, and IEND ends it. Answers what is wrong, or nothing.
std::optional<std::string> checkPngChunks(std::string_view bytes, DeclaredSize& size) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = 8;
    bool sawData = false;
    for (int index = 0;; ++index) {
        if (bytes.size() - at < 12) return "it ends inside a chunk header";
        const std::uint32_t length = bigEndian32(data + at);
        const std::string type(bytes.substr(at + 4, 4));
        // Chunk types are four ASCII letters; anything else is named without its bytes.
        const bool named = std::all_of(type.begin(), type.end(),
                                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
        const std::string chunk = named ? "the " + type + " chunk" : "a chunk of no valid type";
        if (length > 0x7fffffffu || length > bytes.size() - at - 12) return "it ends inside " + chunk;
        const std::uint32_t stored = bigEndian32(data + at + 8 + length);
        if (crc32(data + at + 4, length + 4) != stored) return chunk + " has a wrong CRC";
        if (index == 0) {
            if (type != "IHDR" || length != 13) return "it does not start with its IHDR chunk";
            size.width = bigEndian32(data + at + 8);
            size.height = bigEndian32(data + at + 12);
        }
        if (type == "IDAT") sawData = true;
        at += 12 + length;
        if (type == "IEND") break;
    }
    if (!sawData) return "it has no image data";
    return std::nullopt;
}

// A JPEG's size stands in its first start-of-frame segment; nothing when none is found (the decoder
// then refuses the file itself).
std::optional<DeclaredSize> jpegSize(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 4 || data[0] != 0xff || data[1] != 0xd8) return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (data[at] != 0xff) return std::nullopt;
        const unsigned char marker = data[at + 1];
        if (marker == 0xff) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
        const bool startOfFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame) {
            if (at + 9 > bytes.size()) return std::nullopt;
            DeclaredSize size;
            size.height = static_cast<std::uint32_t>(data[at + 5]) << 8 | data[at + 6];
            size.width = static_cast<std::uint32_t>(data[at + 7]) << 8 | data[at + 8];
            return size;
        }
        if (marker == 0xd9 || marker == 0xda || length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

bool overBudget(std::uint64_t width, std::uint64_t height) {
    return width * height > static_cast<std::uint64_t>(Bitmap::kMaxPixels);
}

std::string budgetMessage(const std::string& name, std::uint64_t width, std::uint64_t height) {
    return "Bitmap: image file \"" + name + "\" declares " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the " + std::to_string(Bitmap::kMaxPixels) + " an image may have";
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
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        fail(error, "Bitmap: cannot read image file \"" + path + "\"");
        return nullptr;
    }
    return decode(bytes, path, error);
}

std::shared_ptr<Bitmap> Bitmap::decode(std::string_view bytes, const std::string& name, std::string* error) {
    std::optional<DeclaredSize> declared;
    if (isPng(bytes)) {
        DeclaredSize size;
        if (auto damage = checkPngChunks(bytes, size)) {
            fail(error, "Bitmap: cannot decode image file \"" + name + "\": " + *damage);
            return nullptr;
        }
        declared = size;
    } else {
        declared = jpegSize(bytes);
    }
    if (declared && overBudget(declared->width, declared->height)) {
        fail(error, budgetMessage(name, declared->width, declared->height));
        return nullptr;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        fail(error, "Bitmap: image file \"" + name + "\" is too large to decode");
        return nullptr;
    }
    ensureImageLibrary();
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The name's extension helps the formats without a signature (TGA), as it does for files.
    const std::string extension = std::filesystem::path(name).extension().string();
    SurfacePtr loaded(source ? IMG_LoadTyped_RW(source, 1, extension.size() > 1 ? extension.c_str() + 1 : nullptr)
                             : nullptr);
    if (!loaded) {
        fail(error, "Bitmap: cannot decode image file \"" + name + "\": " + IMG_GetError());
        return nullptr;
    }
    // Formats whose size is not read above are held to the same budget once decoded.
    if (overBudget(static_cast<std::uint64_t>(loaded->w), static_cast<std::uint64_t>(loaded->h))) {
        fail(error, budgetMessage(name, static_cast<std::uint64_t>(loaded->w), static_cast<std::uint64_t>(loaded->h)));
        return nullptr;
    }
    // RGBA32 is the byte order R, G, B, A on every machine. Converted straight into the bitmap
    // where SDL can (no palette, no colour key), so that the pixels are not held a third time.
    if (!SDL_ISPIXELFORMAT_INDEXED(loaded->format->format) && !SDL_HasColorKey(loaded.get())) {
        auto bitmap = std::make_shared<Bitmap>(loaded->w, loaded->h);
        if (SDL_MUSTLOCK(loaded.get())) SDL_LockSurface(loaded.get());
        const int converted = SDL_ConvertPixels(loaded->w, loaded->h, loaded->format->format, loaded->pixels,
                                                loaded->pitch, SDL_PIXELFORMAT_RGBA32, bitmap->data(), loaded->w * 4);
        if (SDL_MUSTLOCK(loaded.get())) SDL_UnlockSurface(loaded.get());
        if (converted == 0) return bitmap;
    }
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        fail(error, "Bitmap: cannot convert image file \"" + name + "\": " + SDL_GetError());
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

bool Bitmap::releasePixels() {
    // Twice at most: before the first upload and after it. A bitmap read again after that is
    // needed in memory and keeps its pixels.
    if (source_.empty() || version_ != 0 || pixels_.empty() || releases_ >= 2) return false;
    std::vector<std::uint8_t>().swap(pixels_);
    ++releases_;
    return true;
}

void Bitmap::restorePixels() const {
    if (!pixels_.empty() || width_ == 0 || height_ == 0) return;
    const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
    std::string error;
    std::shared_ptr<Bitmap> again = source_.empty() ? nullptr : load(source_, &error);
    if (again && again->width_ == width_ && again->height_ == height_) {
        pixels_ = std::move(again->pixels_);
    } else {
        logWarning(again ? "Bitmap: image file \"" + source_ + "\" changed its size since it was read"
                         : (source_.empty() ? std::string("Bitmap: pixels lost") : error));
        pixels_.assign(size, 0);
    }
}

Color Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color{0, 0, 0, 0};
    const std::uint8_t* p = data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return Color{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

void Bitmap::setPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
    touch();
}

double Bitmap::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return data()[(static_cast<std::size_t>(y) * width_ + x) * 4 + 3] / 255.0;
}

bool Bitmap::savePng(const std::string& path, std::string* error) const {
    if (width_ == 0 || height_ == 0) {
        fail(error, "Bitmap: cannot save an empty " + std::to_string(width_) + " x " + std::to_string(height_) +
                        " image to \"" + path + "\"");
        return false;
    }
    ensureImageLibrary();
    // SDL only reads the pixels through this surface; the cast drops a const it never needed.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(data()), width_, height_, 32,
                                                          width_ * 4, SDL_PIXELFORMAT_RGBA32));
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
