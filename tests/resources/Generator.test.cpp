// The asset generator is deterministic and the committed resources are its current output: running
// it again into an empty folder gives every descriptor, text and sound byte for byte as resources/ holds
// it, and every image with the same decoded pixels. Images are compared within one colour level per
// channel, because the generator draws in floating point and another processor may round the last bit
// of a blended pixel the other way.

#include "resources/ResourceFiles.hpp"

#include <SDL_image.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace qk::resourcetest {
namespace {

struct TempDir {
    fs::path path;
    TempDir() : path(fs::temp_directory_path() / ("qk-asset-generator-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr decodeRgba(const fs::path& path) {
    SurfacePtr loaded(IMG_Load(path.string().c_str()), &SDL_FreeSurface);
    if (!loaded) {
        return {nullptr, &SDL_FreeSurface};
    }
    return {SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), &SDL_FreeSurface};
}

// Why two images differ beyond the tolerance, or nothing when they match.
std::optional<std::string> imageDifference(const fs::path& generated, const fs::path& committed) {
    constexpr int kTolerance = 1;
    const auto a = decodeRgba(generated);
    const auto b = decodeRgba(committed);
    if (!a || !b) {
        return std::string("cannot be decoded: ") + IMG_GetError();
    }
    if (a->w != b->w || a->h != b->h) {
        return "is " + std::to_string(a->w) + " x " + std::to_string(a->h) + " but committed " + std::to_string(b->w) +
               " x " + std::to_string(b->h);
    }
    size_t differing = 0;
    for (int y = 0; y < a->h; ++y) {
        const auto* rowA = static_cast<const uint8_t*>(a->pixels) + static_cast<ptrdiff_t>(y) * a->pitch;
        const auto* rowB = static_cast<const uint8_t*>(b->pixels) + static_cast<ptrdiff_t>(y) * b->pitch;
        for (int x = 0; x < a->w; ++x) {
            for (int c = 0; c < 4; ++c) {
                if (std::abs(int(rowA[x * 4 + c]) - int(rowB[x * 4 + c])) > kTolerance) {
                    ++differing;
                    break;
                }
            }
        }
    }
    if (differing == 0) {
        return std::nullopt;
    }
    return std::to_string(differing) + " pixels differ by more than " + std::to_string(kTolerance) + " level";
}

TEST(Generator, ReproducesTheCommittedResources) {
    const auto tools = resourceDir().parent_path() / "tools";
    ASSERT_TRUE(fs::exists(tools / "generate_assets.py"));
    TempDir out;
    const std::string command =
        "/usr/bin/python3 '" + (tools / "generate_assets.py").string() + "' '" + out.path.string() + "' --quiet";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << "the generator failed: " << command << " (its packages are listed in scripts/packages.txt)";
    size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out.path)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const auto relative = fs::relative(entry.path(), out.path);
        const auto committed = resourceDir() / relative;
        ASSERT_TRUE(fs::exists(committed)) << relative << " is generated but not committed under resources/";
        if (relative.extension() == ".png") {
            const auto difference = imageDifference(entry.path(), committed);
            EXPECT_FALSE(difference.has_value())
                << relative << " " << difference.value_or("") << ": run tools/generate_assets.py and commit the result";
        } else {
            EXPECT_TRUE(readText(entry.path()) == readText(committed))
                << relative << " differs from its committed copy: run tools/generate_assets.py and commit the result";
        }
        ++compared;
    }
    EXPECT_GT(compared, 150u);
}

}  // namespace
}  // namespace qk::resourcetest
