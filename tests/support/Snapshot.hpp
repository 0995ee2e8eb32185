#pragma once

// Snapshot checks: a frame rendered by the headless backend is compared with a PNG stored under
// tests/fixtures/snapshots/ (looked at once when it was made). Run with QK_UPDATE_SNAPSHOTS=1 to
// write the stored image again.
//
// Tolerance: a pixel differs when one of its colour channels is more than 24 levels (of 255) off; at
// most 0.5% of the pixels may differ, and the mean difference over every channel of every pixel must
// stay within 1.5 levels. Rounding in the rasteriser may move an edge by a pixel: a few pixels may
// differ a lot, the picture as a whole must not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/graphics/Bitmap.hpp"
#include "support/TempDir.hpp"

namespace qk::test {

inline ::testing::AssertionResult similarImages(const Bitmap& actual, const Bitmap& expected) {
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << " instead of "
                                             << expected.width() << "x" << expected.height();
    }
    const std::size_t n = static_cast<std::size_t>(actual.width()) * actual.height();
    std::size_t differing = 0;
    double total = 0;
    for (std::size_t i = 0; i < n * 4; i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int(actual.data()[i + c]) - int(expected.data()[i + c]));
            worst = std::max(worst, d);
            total += d;
        }
        if (worst > 24) ++differing;
    }
    const double differingShare = double(differing) / n;
    const double meanDifference = total / (n * 3);
    if (differingShare <= 0.005 && meanDifference <= 1.5) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ (" << differingShare * 100
                                         << "%), mean difference " << meanDifference << " per channel";
}

// Compares a rendered frame with the stored snapshot `name`.png, or rewrites that snapshot when asked
// to. On a mismatch the frame is kept in the temporary folder and named in the failure.
inline void expectMatchesSnapshot(const Bitmap& actual, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path stored = fs::path(QK_FIXTURE_DIR) / "snapshots" / (name + ".png");
    const char* update = std::getenv("QK_UPDATE_SNAPSHOTS");
    if (update && std::string(update) == "1") {
        fs::create_directories(stored.parent_path());
        ASSERT_TRUE(actual.savePng(stored.string()));
        GTEST_SKIP() << "snapshot rewritten: " << stored;
    }
    std::string error;
    BitmapPtr expected = Bitmap::load(stored.string(), &error);
    ASSERT_TRUE(expected) << "no stored snapshot (" << error << "); run with QK_UPDATE_SNAPSHOTS=1 to make it";
    const auto result = similarImages(actual, *expected);
    if (!result) {
        const fs::path kept = fs::path(processTempDir("qk-snapshot-" + name).string() + "-actual.png");
        const bool isKept = actual.savePng(kept.string());
        ADD_FAILURE() << result.message() << "; the frame drawn now is "
                      << (isKept ? kept.string() : std::string("not kept (it could not be written)"));
    }
}

}  // namespace qk::test
