#pragma once

// Reading the shipped resources in tests: JSON files, PNG sizes and sprite-sheet descriptors.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qk::resourcetest {

namespace fs = std::filesystem;

inline fs::path resourceDir() { return fs::path(QK_RESOURCE_DIR); }

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses a JSON file; a missing or malformed file fails the calling test and answers null.
inline nlohmann::json loadJson(const fs::path& path) {
    if (!fs::exists(path)) {
        ADD_FAILURE() << "missing file " << path;
        return nullptr;
    }
    try {
        return nlohmann::json::parse(readText(path));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not JSON: " << path << ": " << e.what();
        return nullptr;
    }
}

struct PngSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Width and height from the IHDR chunk, which a valid PNG holds right after its signature.
inline std::optional<PngSize> pngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) {
        return std::nullopt;
    }
    static constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (size_t i = 0; i < signature.size(); ++i) {
        if (head[i] != signature[i]) {
            return std::nullopt;
        }
    }
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') {
        return std::nullopt;
    }
    auto be32 = [&](size_t at) {
        return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) |
               uint32_t(head[at + 3]);
    };
    return PngSize{be32(16), be32(20)};
}

struct Rect {
    int x, y, width, height;
};

// A frame record as the descriptor holds it; the source fields are present only on trimmed frames.
struct FrameRecord {
    std::string name;
    Rect rect;
    std::optional<std::array<int, 4>> source;  // sourceX, sourceY, sourceWidth, sourceHeight
};

struct Descriptor {
    std::vector<FrameRecord> frames;  // in index order
    int contentWidth = 0;
    int contentHeight = 0;
    nlohmann::json frameIndex;
};

// Reads "<folder>/<name><suffix>.json" and checks its shape: the sheet table, whole-number fields,
// a frame index whose positions are 1..n in the ascending byte order of the names.
inline Descriptor loadDescriptor(const std::string& folder, const std::string& name, const std::string& suffix) {
    Descriptor d;
    const auto json = loadJson(resourceDir() / folder / (name + suffix + ".json"));
    if (json.is_null()) {
        return d;
    }
    const auto& sheet = json.at("sheet");
    d.contentWidth = sheet.at("sheetContentWidth").get<int>();
    d.contentHeight = sheet.at("sheetContentHeight").get<int>();
    d.frameIndex = json.at("frameIndex");
    const auto& frames = sheet.at("frames");
    std::vector<std::string> byPosition(frames.size());
    for (const auto& [frameName, position] : d.frameIndex.items()) {
        const int p = position.get<int>();
        if (p < 1 || p > int(frames.size()) || !byPosition[p - 1].empty()) {
            ADD_FAILURE() << name << suffix << ": bad position " << p << " for " << frameName;
            continue;
        }
        byPosition[p - 1] = frameName;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        FrameRecord r{byPosition[i],
                      {f.at("x").get<int>(), f.at("y").get<int>(), f.at("width").get<int>(), f.at("height").get<int>()},
                      {}};
        if (f.contains("sourceWidth")) {
            r.source = std::array<int, 4>{f.at("sourceX").get<int>(), f.at("sourceY").get<int>(),
                                          f.at("sourceWidth").get<int>(), f.at("sourceHeight").get<int>()};
        }
        if (i > 0 && !(d.frames.back().name < r.name)) {
            ADD_FAILURE() << name << suffix << ": frames not in ascending name order at " << r.name;
        }
        d.frames.push_back(r);
    }
    EXPECT_EQ(d.frameIndex.size(), frames.size()) << name << suffix;
    return d;
}

inline const FrameRecord* findFrame(const Descriptor& d, const std::string& name) {
    for (const auto& f : d.frames) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

// Every frame lies inside the content size, no two frames overlap, and the image beside the
// descriptor has exactly the content size in pixels.
inline void expectFramesFitTheirImage(const std::string& folder, const std::string& name, const std::string& suffix,
                                      const Descriptor& d) {
    const auto size = pngSize(resourceDir() / folder / (name + suffix + ".png"));
    ASSERT_TRUE(size.has_value()) << "no PNG for " << folder << "/" << name << suffix;
    EXPECT_EQ(int(size->width), d.contentWidth) << name << suffix;
    EXPECT_EQ(int(size->height), d.contentHeight) << name << suffix;
    for (size_t i = 0; i < d.frames.size(); ++i) {
        const auto& a = d.frames[i].rect;
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.width > 0 && a.height > 0 && a.x + a.width <= d.contentWidth &&
                    a.y + a.height <= d.contentHeight)
            << name << suffix << ": " << d.frames[i].name << " lies outside the sheet";
        for (size_t j = i + 1; j < d.frames.size(); ++j) {
            const auto& b = d.frames[j].rect;
            const bool overlap =
                a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
            EXPECT_FALSE(overlap) << name << suffix << ": " << d.frames[i].name << " overlaps " << d.frames[j].name;
        }
    }
}

// The "-ipad" and "-ipadhd" descriptors hold the same frames at two and four times the base
// rectangles, trim offsets and content size.
inline void expectScaledCopies(const Descriptor& base, const Descriptor& scaled, int factor, const std::string& what) {
    ASSERT_EQ(base.frames.size(), scaled.frames.size()) << what;
    EXPECT_EQ(scaled.contentWidth, base.contentWidth * factor) << what;
    EXPECT_EQ(scaled.contentHeight, base.contentHeight * factor) << what;
    EXPECT_EQ(scaled.frameIndex, base.frameIndex) << what;
    for (size_t i = 0; i < base.frames.size(); ++i) {
        const auto& b = base.frames[i];
        const auto& s = scaled.frames[i];
        EXPECT_EQ(s.name, b.name) << what;
        EXPECT_EQ(s.rect.x, b.rect.x * factor) << what << " " << b.name;
        EXPECT_EQ(s.rect.y, b.rect.y * factor) << what << " " << b.name;
        EXPECT_EQ(s.rect.width, b.rect.width * factor) << what << " " << b.name;
        EXPECT_EQ(s.rect.height, b.rect.height * factor) << what << " " << b.name;
        ASSERT_EQ(s.source.has_value(), b.source.has_value()) << what << " " << b.name;
        if (b.source) {
            EXPECT_EQ((*s.source)[0], (*b.source)[0] * factor) << what << " " << b.name;
            EXPECT_EQ((*s.source)[1], (*b.source)[1] * factor) << what << " " << b.name;
        }
    }
}

}  // namespace qk::resourcetest
