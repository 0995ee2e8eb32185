/*
 * Checks how the network module loaded as "mobilecore" treats the back key while its interstitial
 * is up, on Android and on iOS. A shared helper initialises, prepares and shows the ad, then the
 * tests press back and count what reaches the app's own listener.
 */
#include "qklibrary/QKNatives/QKMobileCore.hpp"

#include <gtest/gtest.h>

#include "AdapterTestSupport.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"

namespace qk {
namespace {

using testing_support::AdapterTest;

class MobileCoreTest : public AdapterTest {
protected:
    // The interstitial shown, on the platform of the case.
    void showOn(bool android) {
        // The platform is set before load, so the module is loaded and initialised under the
        // chosen flags.
        test::setPlatformFlags(android);
        network = load("mobilecore");
        ASSERT_TRUE(network->init(Value(), callbacksOf("interstitial")));
        QKBackKeyListeners::Module::addBackKeyListener(Function::fromVoid([this](const Values&) { ++appBackKeys; }));
        Answers answers;
        network->prepareInterstitial("menu", answers.callback());
        plugin->fire("registerInterstitialLoadedCallback", {true});
        // A failing ASSERT returns from this helper only; the calling test would carry on.
        ASSERT_EQ(answers.got.size(), 1u);
        network->displayInterstitial(answers.got[0].second, "menu");
        EXPECT_EQ(plugin->callsOf("showInterstitial").size(), 1u);
    }
    void pressBack() {
        for (const char* phase : {"down", "up"})
            QKBackKeyListeners::getSharedInstance()->backKeyListener(
                Value(Table::make({{"keyName", "back"}, {"phase", phase}})));
    }

    test::ScopedFakeAdPlugin plugin{"QKNMobileCore"};
    NetworkModulePtr network;
    int appBackKeys = 0;
};

TEST_F(MobileCoreTest, OnAndroidTheFirstBackKeyWhileTheAdIsUpDoesNothingElse) {
    showOn(true);
    pressBack();
    EXPECT_EQ(appBackKeys, 0) << "the adapter's listener only removed itself";
    pressBack();
    EXPECT_EQ(appBackKeys, 1);
}

TEST_F(MobileCoreTest, ThePluginCanTakeTheListenerAwayItself) {
    showOn(true);
    // With the adapter's listener already gone, the very first press reaches the app.
    plugin->fire("registerRemoveBackKeyListener");
    pressBack();
    EXPECT_EQ(appBackKeys, 1);
}

TEST_F(MobileCoreTest, OnIOSNoListenerIsInserted) {
    showOn(false);
    pressBack();
    EXPECT_EQ(appBackKeys, 1);
}

}  // namespace
}  // namespace qk
