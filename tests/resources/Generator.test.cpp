// The asset generator is deterministic and the committed resources are its current output: running
// it again into an empty folder gives every file it makes byte for byte as resources/ holds it.

#include "resources/ResourceFiles.hpp"

#include <unistd.h>

#include <cstdlib>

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

TEST(Generator, ReproducesTheCommittedResources) {
    const auto tools = resourceDir().parent_path() / "tools";
    ASSERT_TRUE(fs::exists(tools / "generate_assets.py"));
    TempDir out;
    const std::string command = "/usr/bin/python3 '" + (tools / "generate_assets.py").string() + "' '" + out.path.string() + "' --quiet";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the generator failed: " << command
                                               << " (its packages are listed in scripts/packages.txt)";
    size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out.path)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const auto relative = fs::relative(entry.path(), out.path);
        const auto committed = resourceDir() / relative;
        ASSERT_TRUE(fs::exists(committed)) << relative << " is generated but not committed under resources/";
        EXPECT_TRUE(readText(entry.path()) == readText(committed))
            << relative << " differs from its committed copy: run tools/generate_assets.py and commit the result";
        ++compared;
    }
    EXPECT_GT(compared, 150u);
}

}  // namespace
}  // namespace qk::resourcetest
