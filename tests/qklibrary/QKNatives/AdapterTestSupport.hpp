#pragma once

// A run for the ad-network adapters' tests: the ad mediation's test run with every adapter module
// defined, the adapters loaded through the network registry, and the callbacks of the ad types
// recorded as "<type> <callback>" lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../KernelTestSupport.hpp"
#include "../QKAds/AdsTestSupport.hpp"
#include "platform/Error.hpp"
#include "qklibrary/QKAds/NetworkLoader.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/QKAdX.hpp"
#include "qklibrary/QKNatives/QKAdcolony.hpp"
#include "qklibrary/QKNatives/QKAmazonAds.hpp"
#include "qklibrary/QKNatives/QKAppLovin.hpp"
#include "qklibrary/QKNatives/QKChartboost.hpp"
#include "qklibrary/QKNatives/QKInMobi.hpp"
#include "qklibrary/QKNatives/QKMoPub.hpp"
#include "qklibrary/QKNatives/QKMobileCore.hpp"
#include "qklibrary/QKNatives/QKSmaato.hpp"
#include "qklibrary/QKNatives/QKStartApp.hpp"
#include "qklibrary/QKNatives/QKSupersonic.hpp"
#include "qklibrary/QKNatives/QKVmax.hpp"
#include "qklibrary/QKNatives/QKVungle.hpp"
#include "qklibrary/QKPluginWrappers/QKLeadbolt.hpp"
#include "support/FakeAdPlugin.hpp"

namespace qk::testing_support {

inline void defineAdapterModules() {
    const std::string lib = "qklibrary.";
    for (auto define :
         {&QKAdX::defineModule, &QKAdcolony::defineModule, &QKAmazonAds::defineModule, &QKAppLovin::defineModule,
          &QKChartboost::defineModule, &QKInMobi::defineModule, &QKMoPub::defineModule, &QKMobileCore::defineModule,
          &QKSmaato::defineModule, &QKStartApp::defineModule, &QKSupersonic::defineModule, &QKVmax::defineModule,
          &QKVungle::defineModule, &QKLeadbolt::defineModule})
        define(lib);
}

class AdapterTest : public AdsTest {
protected:
    explicit AdapterTest(ServicesOptions o = {}) : AdsTest(std::move(o)) {
        defineAdapterModules();
        test::setPlatformFlags(false);
    }

    // The adapter of a registry name, loaded (its plug-in looked up) on the first call of the run.
    NetworkModulePtr load(const std::string& name) { return NetworkLoader::getInstance(name); }

    // The callbacks of an ad type, each recording "<type> <callback>" in `heard` (with the ad
    // object's identity in `objects` for `available` and `invalidate`).
    NetworkCallbacks callbacksOf(const std::string& type) {
        NetworkCallbacks c;
        c.type = type;
        const auto say = [this, type](const std::string& what) { heard.push_back(type + " " + what); };
        c.blockUI = [say] { say("blockUI"); };
        c.close = [say] { say("close"); };
        c.click = [say] { say("click"); };
        c.fail = [say] { say("fail"); };
        c.available = [this, say](const TablePtr& ad) {
            say("available");
            objects.push_back(ad);
        };
        c.invalidate = [this, say](const TablePtr& ad) {
            say("invalidate");
            objects.push_back(ad);
        };
        return c;
    }

    // A prepare callback that records its answers.
    struct Answers {
        std::vector<std::pair<bool, TablePtr>> got;
        NetworkModule::OnPrepared callback() {
            return [this](bool ok, const TablePtr& ad) { got.emplace_back(ok, ad); };
        }
    };

    // The message `body` raises, or "" when it raises nothing.
    static std::string raised(const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    std::vector<std::string> heard;
    std::vector<TablePtr> objects;
    ErrorCatcher errors;
};

}  // namespace qk::testing_support
