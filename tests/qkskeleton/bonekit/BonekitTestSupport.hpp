#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/system/Files.hpp"
#include "qkskeleton/bonekit/bonekit.hpp"
#include "qklibrary/QKIO.hpp"

namespace bonekit::testing_support {

// The text of a fixture under tests/fixtures/skeleton/.
inline std::string fixtureText(const std::string& name) {
    std::ifstream in(std::string(QK_FIXTURE_DIR) + "/skeleton/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::shared_ptr<const SkeletonData> readFixture(const std::string& name, double scale = 1) {
    SkeletonJson reader;
    reader.scale = scale;
    return reader.readSkeletonData(fixtureText(name));
}

// The message a read raises, or "" when it succeeds.
inline std::string readError(const std::string& text) {
    try {
        SkeletonJson().readSkeletonData(text);
    } catch (const qk::Error& e) {
        return e.message();
    }
    return "";
}

// Skeleton files come from the build's resources folder, without an engine.
class ResourceFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto files = std::make_shared<qk::Files>();
        reader_.emplace([files](std::string_view path, qk::BaseDirectory directory) {
            return qk::QKIO::readContentsOfFile(*files, path, directory);
        });
    }
    void TearDown() override { reader_.reset(); }

private:
    std::optional<utils::ScopedFileReader> reader_;
};

}  // namespace bonekit::testing_support
