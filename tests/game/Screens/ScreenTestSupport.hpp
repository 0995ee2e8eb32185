#pragma once

// The game's screens on a headless engine: the game's configuration loaded, the text styles and the
// general style sheet known to the module loader, a visible screen of exactly 320 x 480, a hub
// recorder of "kGameNotification" phases and of other signals, and taps through the stage.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameConfigTestSupport.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/ScreenMetricsSupport.hpp"

namespace qk::game::testing_support {

class ScreenTest : public GameConfigTest {
protected:
    ScreenTest() {
        qk::testing_support::setExactScreen(320, 480);
        TextStyle::defineModule();
        GeneralStyleSheet::defineModule();
        QKRequire::globalRequire(TextStyle::kModuleName);
    }

    // Records the phases of "kGameNotification" and the names of the other signals listed.
    void record(const std::vector<std::string>& others = {}) {
        const auto hub = QKNotification::shared();
        recorder_ = Function::fromVoid([this](const Values& a) { signals.push_back(arg(a, 1)["phase"].toString()); });
        hub->register_(Value("kGameNotification"), Value(recorder_));
        for (const std::string& name : others) {
            others_.push_back(Function::fromVoid([this, name](const Values&) { signals.push_back(name); }));
            hub->register_(Value(name), Value(others_.back()));
        }
    }

    void touch(const char* phase, double x, double y) {
        engine().stage().touch(TouchInput{1, phase, x, y, engine().loop().now()});
    }
    void tap(double x, double y) {
        touch("began", x, y);
        run(20);
        touch("ended", x, y);
        run(20);
    }

    std::vector<std::string> signals;

private:
    Function recorder_;
    std::vector<Function> others_;
};

}  // namespace qk::game::testing_support
