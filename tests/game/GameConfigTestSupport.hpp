#pragma once

// A headless engine over the app's own resources and a fresh data folder, with the game's
// configuration known to the module loader and the root configuration loaded, as after the
// start-up's first step. `restart` ends the run and starts the next over the same data (a new run of
// the app).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/QKConfig/GameConfiguration.hpp"
#include "platform/Engine.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/TempDir.hpp"

namespace qk::game::testing_support {

class GameConfigTest : public ::testing::Test {
protected:
    GameConfigTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dataDir_ = qk::test::processTempDir("qk-game-config-tests") /
                   (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        GameConfiguration::defineModules();
        start();
    }
    ~GameConfigTest() override { engine_.reset(); }

    void restart() {
        engine_.reset();
        start();
    }

    Engine& engine() { return *engine_; }
    void run(double ms) { engine_->loop().runFor(ms); }

private:
    void start() {
        EngineOptions options;
        options.dataDir = dataDir_.string();
        engine_ = std::make_unique<Engine>(options);
        QKRequire::oldRequire("QKConfig");
    }

    std::filesystem::path dataDir_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace qk::game::testing_support
