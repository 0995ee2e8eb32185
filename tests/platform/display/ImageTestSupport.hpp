#pragma once

// Small helpers of the image, sprite and text tests: a scratch folder that is the resources folder
// while it lives, PNG files painted on the spot, a stage at a chosen pixel scale, and a canvas that
// keeps the bitmaps drawn on it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/display/Images.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Canvas.hpp"

namespace qk::test {

class ScratchResources {
public:
    ScratchResources() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("qk-images-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        display::setResourceDirectory(dir_);
    }
    ~ScratchResources() {
        display::setResourceResolver({});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchResources(const ScratchResources&) = delete;
    ScratchResources& operator=(const ScratchResources&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // A w x h PNG of one colour (with an optional second colour on pixel (0, 0), to tell files apart).
    void png(const std::string& name, int w, int h, Color color) const {
        Bitmap b(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) b.setPixel(x, y, color);
        }
        write(name, b);
    }
    void write(const std::string& name, const Bitmap& bitmap) const {
        const auto path = dir_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::string error;
        ASSERT_TRUE(bitmap.savePng(path.string(), &error)) << error;
    }
    void bytes(const std::string& name, const std::string& content) const {
        const auto path = dir_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

private:
    std::filesystem::path dir_;
};

// A stage over a window of 320 s x 480 s pixels (pixel scale s), current while it lives.
class ScaledStage {
public:
    explicit ScaledStage(double scale)
        : screen_(static_cast<int>(320 * scale), static_cast<int>(480 * scale)),
          stage_(std::make_shared<Stage>(screen_, global_)),
          previous_(Stage::current()) {
        Stage::setCurrent(stage_.get());
    }
    ~ScaledStage() { Stage::setCurrent(previous_); }
    ScaledStage(const ScaledStage&) = delete;
    ScaledStage& operator=(const ScaledStage&) = delete;

    Stage& stage() { return *stage_; }
    Screen& screen() { return screen_; }

private:
    Screen screen_;
    EventDispatcher global_;
    std::shared_ptr<Stage> stage_;
    Stage* previous_;
};

// Keeps every bitmap drawn, with its source rectangle, its destination corners in target units and
// its tint.
class BitmapCanvas : public Canvas {
public:
    struct Draw {
        BitmapPtr bitmap;
        Bounds source;
        Bounds dest;  // local destination mapped through the transform (axis-aligned cases)
        Color tint;
    };

    void fillPolygon(const std::vector<Point>&, const Bounds&, const Paint&, const DrawState&) override {}
    void strokePolyline(const std::vector<Point>&, bool, double, const Color&, const DrawState&) override {}
    void drawBitmap(const BitmapPtr& bitmap, const Bounds& source, const Bounds& dest, const Color& tint,
                    const DrawState& state) override {
        draws.push_back({bitmap, source, state.transform.apply(dest), tint});
    }
    void pushMask(const BitmapPtr&, const Affine&, const DrawState&) override {}
    void popMask() override {}

    std::vector<Draw> draws;
};

inline void expectBounds(const Bounds& actual, const Bounds& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.xMin, expected.xMin, tolerance);
    EXPECT_NEAR(actual.yMin, expected.yMin, tolerance);
    EXPECT_NEAR(actual.xMax, expected.xMax, tolerance);
    EXPECT_NEAR(actual.yMax, expected.yMax, tolerance);
}

}  // namespace qk::test
