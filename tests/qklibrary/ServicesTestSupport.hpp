#pragma once

// A fresh run for the tests of the analytics, remote configuration, data version and interaction
// rules: a headless engine per test whose data folder and resource folder are its own (a build
// settings file and default tag files the test chooses), the store flags of an Apple build, and the
// game's configuration modules as doubles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/TempDir.hpp"

namespace qk::testing_support {

inline std::filesystem::path testFolder(const char* what) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return qk::test::processTempDir("qk-services-tests") / (std::string(info->test_suite_name()) + "." + info->name()) /
           what;
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

struct ServicesOptions {
    bool debug = true;
    bool simulator = false;
    // The build settings file; none when empty.
    std::string buildSettings = R"({"appName": "Corvenna", "version": "1.0", "versionCode": 5, "usesFeatures": []})";
    // Default tag files: resource path -> JSON text.
    std::vector<std::pair<std::string, std::string>> tagFiles = {
        {"DefaultTagsData/GTMData.json", R"({"MinimumVersionCode": 0, "VersionBlockerPopupDoesntClose": false})"}};
};

class ServicesTest : public ::testing::Test {
protected:
    explicit ServicesTest(ServicesOptions options = {}) : options_(std::move(options)) {
        std::filesystem::remove_all(testFolder("").parent_path());
        writeResources();
        start();
    }
    ~ServicesTest() override {
        engine_.reset();
        modules_.clear();
    }

    // Ends the run and starts the next over the same data folder (a restart of the app).
    void restart() {
        engine_.reset();
        start();
    }

    // A double of a module for the life of the test.
    void defineModule(const std::string& name, Value value) {
        modules_.push_back(std::make_unique<QKRequire::ScopedModule>(name, std::move(value)));
    }
    void defineModule(const std::string& name, QKRequire::Body body) {
        modules_.push_back(std::make_unique<QKRequire::ScopedModule>(name, std::move(body)));
    }

    Engine& engine() { return *engine_; }
    Loop& loop() { return engine_->loop(); }
    Runtime& runtime() { return engine_->runtime(); }
    double now() { return loop().now(); }
    void run(double ms) { loop().runFor(ms); }

    ServicesOptions options_;

private:
    void writeResources() {
        const auto resources = testFolder("resources");
        std::filesystem::create_directories(resources);
        if (!options_.buildSettings.empty()) writeFile(resources / "QKBuildSettings.json", options_.buildSettings);
        for (const auto& [path, text] : options_.tagFiles) writeFile(resources / path, text);
    }

    void start() {
        EngineOptions engineOptions;
        engineOptions.dataDir = testFolder("data").string();
        engineOptions.resourceDir = testFolder("resources").string();
        engineOptions.simulator = options_.simulator;
        engine_ = std::make_unique<Engine>(engineOptions);
        QKGlobals::setConfigQK(
            Table::make({{"debug", options_.debug}, {"libPath", "qklibrary."}, {"libConfigPath", "QKConfig."}}));
        QKGlobals::setQKStore(Table::make({{"apple", true}, {"google", false}, {"amazon", false}}));
    }

    std::unique_ptr<Engine> engine_;
    std::vector<std::unique_ptr<QKRequire::ScopedModule>> modules_;
};

}  // namespace qk::testing_support
