#pragma once

// The game's configuration test engine after the start-up's core modules have loaded, with the
// game's modules known by name and a fake ad plug-in bound to the global `appodeal` that records
// each call ("init", "show interstitial", "show banner bottom").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameConfigTestSupport.hpp"
#include "game/GameMain.hpp"
#include "game/GameModules.hpp"
#include "platform/Value.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKMain.hpp"

namespace qk::game::testing_support {

class GameSceneTest : public GameConfigTest {
protected:
    GameSceneTest() {
        defineModules();
        QKMain::requireCore();
        bindFakeAdPlugin();
    }

    void bindFakeAdPlugin() {
        auto plugin = Table::make();
        plugin->set("init", Function::fromVoid([this](const Values& args) {
                        adCalls.push_back("init");
                        adListener = arg(args, 0);
                        adInitParams = arg(args, 1);
                    }));
        plugin->set("show", Function::fromVoid([this](const Values& args) {
                        std::string call = "show " + arg(args, 0).toString();
                        if (arg(args, 1).isTable()) call += " " + arg(args, 1)["yAlign"].toString();
                        adCalls.push_back(call);
                    }));
        QKGlobals::set(GameMain::kAdPluginGlobal, Value(plugin));
    }

    std::size_t countAdCalls(const std::string& call) const {
        std::size_t n = 0;
        for (const auto& c : adCalls) n += c == call;
        return n;
    }

    std::vector<std::string> adCalls;
    Value adListener;
    Value adInitParams;
};

}  // namespace qk::game::testing_support
