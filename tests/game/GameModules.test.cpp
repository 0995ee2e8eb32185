/*
 * Asks the module loader for a long list of modules by their dotted names and checks that each
 * gives a value. The fixture has by then started an engine, loaded the root configuration, made
 * the game's modules known and loaded the start-up's core. The names are then required one after
 * another in that same engine, so what one module leaves behind is there for those after it, and
 * the order of the list is part of the test. At the end the captured log is searched for a message
 * of the loader, and two pairs of names are checked to answer the same module.
 */
#include "game/GameModules.hpp"

#include <gtest/gtest.h>

#include "game/GameSceneTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game {
namespace {

// Adds nothing to its base but a suite name. TEST_F takes that name from the class, and
// GameConfigTest builds the data folder from it and the test's name, here
// "GameModulesTest.EveryBuiltModuleLoadsByItsDottedName", and empties the folder before the engine
// starts. Renaming the class therefore moves the folder, and the test does not share its files
// with another suite.
class GameModulesTest : public testing_support::GameSceneTest {};

// Every dotted name by which the system loads a module that this build has: the start-up's core and
// what it pushes and requires, the services the game entry binds, the library's modules under their
// folders, and the skeleton object with the library's forwarder to it. A module the system names but
// this build lacks is not here.
TEST_F(GameModulesTest, EveryBuiltModuleLoadsByItsDottedName) {
    // The test knows only the names written here, so a new module is not covered until it gets its
    // own entry, spelled exactly as it was defined. An entry does not stand for the names below
    // it: "qklibrary.QKExperienceManager" is a module itself and also the prefix of two others,
    // and all three are listed. A module that reads something set up by another must come after
    // it, as qklibrary.QKSettingsDB comes after qklibrary.QKAlert; sorting the list would break
    // that.
    const char* const names[] = {
        // The start-up's core, in its order, and what it loads by name.
        "qklibrary.QKRequire",
        "qklibrary.QKUtil",
        "qklibrary.QKString",
        "qklibrary.QKTable",
        "qklibrary.QKScreenDimensions",
        "qklibrary.QKDevices",
        "qklibrary.QKTimer",
        "qklibrary.QKActivityIndicator",
        "qklibrary.QKInternals.ContentStackSingleton",
        "qklibrary.QKContents.QKContentLoading.QKContentLoading",
        "qklibrary.QKContents.QKContentLoading.QKContentLoadingStylesheet",
        "qklibrary.QKVersion",
        "qklibrary.QKTagsManager",
        "qklibrary.QKVersionChecker",
        // Kernel.
        "qklibrary.QKNotification",
        "qklibrary.QKStateMachine",
        "qklibrary.QKBackKeyListeners",
        "qklibrary.QKChronometer",
        "qklibrary.QKTransitionImproved",
        "qklibrary.old.QKTransition-v1",
        "qklibrary.old.QKAnalytics-v1",
        "qklibrary.old.QKFB-v1",
        "qklibrary.old.QKFB-v2",
        "qklibrary.QKBuildSettingsInfo",
        "qklibrary.QKObjectListeners",
        "qklibrary.QKLeakDetector",
        "qklibrary.QKAnalytics",
        "qklibrary.QKGoogleAnalytics",
        "qklibrary.DummyQKGoogleAnalytics",
        "qklibrary.QKWPWrappers.QKGAWrapper",
        "qklibrary.QKFirebaseAnalytics",
        "qklibrary.QKFacebookAppEvents",
        "qklibrary.QKFBInstall",
        "qklibrary.QKFB",
        "qklibrary.DummyFacebook",
        "qklibrary.QKRegister",
        "qklibrary.QKFBService",
        "qklibrary.QKFBServiceSingleton",
        "qklibrary.QKGTM",
        "qklibrary.QKFirebaseRemoteConfig",
        "qklibrary.QKInteraction.QKInteractionManager",
        "qklibrary.QKInteraction.QKInteraction",
        "qklibrary.QKInteraction.QKInteractionCenter",
        "qklibrary.QKInteraction.QKInteractionUsageData",
        "qklibrary.QKInteraction.QKInteractionGTMParser",
        "qklibrary.QKInteraction.QKInteractionCommonActions",
        "qklibrary.ExternalLibraries.i18n.init",
        "qklibrary.ExternalLibraries.i18n.interpolate",
        "qklibrary.ExternalLibraries.i18n.plural",
        "qklibrary.ExternalLibraries.i18n.variants",
        "qklibrary.ExternalLibraries.i18n.version",
        "qklibrary.QKI18nJsonBackend",
        "qklibrary.QKI18n",
        // Persistence.
        "qklibrary.QKTableToDisk",
        "qklibrary.QKTableToDiskCommon",
        "qklibrary.QKTableToDB",
        "qklibrary.QKTableToFile",
        "qklibrary.QKSettingsFile",
        "qklibrary.QKHighScoresManager",
        "qklibrary.QKDB",
        "qklibrary.ExternalLibraries.SQLitePersistent",
        "qklibrary.ExternalLibraries.SQLBuilder",
        "qklibrary.QKAsyncData",
        "qklibrary.QKRemoteJson",
        "qklibrary.QKCloudSave",
        "qklibrary.QKExperienceManager",
        "qklibrary.QKExperienceManager.QKExperienceManagerFilePersistent",
        "qklibrary.QKExperienceManager.QKExperienceManagerDBPersistentFactory",
        "qklibrary.QKPlayerLevelManager",
        "qklibrary.QKGameLevelsManager",
        "qklibrary.QKGameLivesManager",
        // Presentation and media.
        "qklibrary.QKStyle",
        "qklibrary.old.QKStyle-v1",
        "qklibrary.QKText",
        "qklibrary.QKTextBox",
        "qklibrary.QKTextField",
        "qklibrary.QKTextField.QKTextFieldInputHighlightPopup",
        "qklibrary.QKCache",
        "qklibrary.QKGraphicsUtils",
        "qklibrary.widgetLibrary.widget",
        "qklibrary.widgetLibrary.widget_button",
        "qklibrary.QKStateButton",
        "qklibrary.QKAlert",
        // The older settings store reads the connection the app publishes as `db`, which nothing
        // in this build opens but the alert module, loaded just before.
        "qklibrary.QKSettingsDB",
        "qklibrary.QKPopUp",
        "qklibrary.QKAnimatedLabel",
        "qklibrary.QKRadioButtons",
        "qklibrary.QKTouchLocker",
        "qklibrary.QKAudio",
        "qklibrary.QKParticleLoader",
        "qklibrary.QKMovingBackground",
        "qklibrary.QKParallax",
        "qklibrary.QKSkeleton",
        "qkskeleton.QKSkeleton",
        // Contents and the rating prompt.
        "qklibrary.QKContentStack",
        "qklibrary.QKDefaultContent",
        "qklibrary.QKContents.QKContentBlockedVersion.QKContentBlockedVersion",
        "qklibrary.QKContents.QKContentBlockedVersion.QKContentBlockedVersionStylesheet",
        "qklibrary.QKContents.QKContentBlockedVersion.QKContentBlockedVersionDefaultData",
        "qklibrary.QKContents.QKContentWebview.QKContentWebview",
        "qklibrary.QKLegalLinks",
        "qklibrary.QKContents.QKContentParentalGate.QKContentParentalGate",
        "qklibrary.QKContents.QKContentParentalGate.QKContentParentalGateStylesheet",
        "qklibrary.QKContents.QKContentParentalGate.QKContentParentalGateDefaultData",
        "qklibrary.QKContents.QKContentYearPicker.QKContentYearPicker",
        "qklibrary.QKContents.QKContentYearPicker.QKContentYearPickerStylesheet",
        "qklibrary.QKContents.QKContentYearPicker.QKContentYearPickerDefaultData",
        "qklibrary.QKLoadingScreen",
        "qklibrary.QKFeedbackDialogue",
        "qklibrary.QKContents.QKContentFeedback.QKContentFeedback",
        "qklibrary.QKContents.QKContentFeedback.QKContentFeedbackDefaultData",
        "qklibrary.QKContents.QKContentFeedback.QKContentFeedbackStylesheet",
        "qklibrary.QKContents.QKContentScreening.QKContentScreening",
        "qklibrary.QKContents.QKContentScreening.QKContentScreeningLib",
        "qklibrary.QKContents.QKContentScreening.QKContentScreeningDefaultData",
        "qklibrary.QKContents.QKContentScreening.QKContentScreeningStylesheet",
        "qklibrary.QKContents.QKContentRating.QKContentRating",
        "qklibrary.QKContents.QKContentRating.QKContentRatingLib",
        "qklibrary.QKContents.QKContentRating.QKContentRatingDefaultData",
        "qklibrary.QKContents.QKContentRating.QKContentRatingStylesheet",
        "qklibrary.QKRating",
        "qklibrary.QKRate",
        "qklibrary.QKRateAction",
        "qklibrary.QKRateDialogue",
        "qklibrary.QKStoreRedirector",
        // Input and scrolling.
        "qklibrary.QKScrollList",
        "qklibrary.QKStage",
        "qklibrary.QKWidget.ScrollPages.ScrollPages",
        "qklibrary.QKWidget.ScrollPages.Models.LineMosaic",
        "qklibrary.QKWidget.ScrollPages.Controllers.ControllerLib",
        "qklibrary.QKWidget.ScrollPages.Controllers.LineMosaicScroll",
        "qklibrary.QKWidget.ScrollPages.Controllers.LineMosaicSnapScroll",
        "qklibrary.QKWidget.ScrollPages.Controllers.LineSnapScroll",
        "qklibrary.QKMapScroll",
        "qklibrary.QKGridController",
        // Physics helpers, latchables and the input controls.
        "qklibrary.QKPhysicsGroup",
        "qklibrary.QKGeometryAndPhysics",
        "qklibrary.QKLatchable",
        "qklibrary.QKTouchControl",
        "qklibrary.QKAccelerometerControl",
        "qklibrary.QKDPad",
        "qklibrary.QKGestureRecognizer",
        "qklibrary.QKSwipe",
        "qklibrary.QKDameReader",
        "qklibrary.QKTabView",
        "qklibrary.QKLevelIndicator",
        "qklibrary.QKTableView",
        // Advertising.
        "qklibrary.QKAds.AdConstants",
        "qklibrary.QKAds.AdObject",
        "qklibrary.QKAds.AdObjectStorage",
        "qklibrary.QKAds.AdObjectLoader",
        // Achievements, the game network, the toasts and the reporter.
        "qklibrary.QKAchievementsManager",
        "qklibrary.QKGameNetwork",
        "qklibrary.QKAchievementsDisplay",
        "qklibrary.QKAchievementsReporter",
        // Platform services.
        "qklibrary.QKNativeLocalNotifications",
        "qklibrary.QKLocalNotifications",
        "qklibrary.QKNotificationAnalytics",
        "qklibrary.QKDataAuth",
        "qklibrary.QKURLSchemeHandler",
        "qklibrary.QKInterAppCommunication",
        "qklibrary.QKPushNotifications",
        "qklibrary.QKPush",
        "qklibrary.QKInternet",
        "qklibrary.QKGeolocation",
        "qklibrary.QKChildMode",
        "qklibrary.QKVibrate",
        "qklibrary.QKGooglePlus",
        "qklibrary.QKShare",
        "qklibrary.QKTwitter",
        "qklibrary.old.ExternalLibraries.Twitter-v1",
        "qklibrary.old.QKTwitter-v1",
        "qklibrary.QKMail",
        "qklibrary.QKMailDialogue",
        "qklibrary.QKWPWrappers.InMobiWrapper",
        "qklibrary.QKWPWrappers.SmaatoWrapper",
        "qklibrary.QKWPWrappers.VmaxWrapper",
        "qklibrary.QKWPWrappers.AdxFactoryWrapper",
        "qklibrary.QKWPWrappers.RateWrapper",
        "qklibrary.QKWPWrappers.SystemInfoWrapper",
        "qklibrary.QKWPWrappers.WPLocalNotifications",
        "qklibrary.QKWPWrappers.WPShareWrapper",
        "qklibrary.QKWPWrappers.WPFacebookWrapper",
        "qklibrary.QKWPWrappers.WPDisplayWrapper",
        "qklibrary.QKWPWrappers.WPHtmlInterstitial",
        "qklibrary.QKAds.NetworkLoader",
        "qklibrary.QKAds.Modules.QKDummyBanner",
        "qklibrary.QKAds.Modules.QKDummyInterstitial",
        "qklibrary.QKAds.Modules.QKDummyIncentivizedInterstitial",
        "qklibrary.QKAds.Modules.QKMediaBrix",
        "qklibrary.QKNatives.QKAdX",
        "qklibrary.QKNatives.QKAdcolony",
        "qklibrary.QKNatives.QKAmazonAds",
        "qklibrary.QKNatives.QKAppLovin",
        "qklibrary.QKNatives.QKChartboost",
        "qklibrary.QKNatives.QKInMobi",
        "qklibrary.QKNatives.QKMoPub",
        "qklibrary.QKNatives.QKMobileCore",
        "qklibrary.QKNatives.QKSmaato",
        "qklibrary.QKNatives.QKStartApp",
        "qklibrary.QKNatives.QKSupersonic",
        "qklibrary.QKNatives.QKVmax",
        "qklibrary.QKNatives.QKVungle",
        "qklibrary.QKPluginWrappers.QKLeadbolt",
        "qklibrary.QKPluginWrappers.QKPubNative",
        "qklibrary.QKAds.QKInterstitial",
        "qklibrary.QKAds.QKBanner",
        "qklibrary.QKAds.QKIncentivizedInterstitial",
        "qklibrary.QKAds.QKNativeAd",
        "qklibrary.QKAds.QKAdsMoreGames",
        "qklibrary.QKAds.QKAds",
        "qklibrary.QKAds.QKInterstitialModule",
        "qklibrary.QKAds.QKInterstitialHTML",
        "qklibrary.QKMoreGames",
        // The game's legacy loader (it answers nothing, so the loader gives it true).
        "QK",
        // The game's periphery screens.
        "Screens.ScreenGameOver.ScreenGameOver",
        "Screens.ScreenSettings.ScreenCards",
        "Screens.ScreenSettings.ScreenTables",
        "Screens.ScreenTutorial.ScreenTutorial",
        "Screens.ScreenGame.NewGamePopup",
        "Screens.ScreenGame.Ribbon",
        "Screens.ScreenSettings.FacebookConnector",
        "Screens.ScreenSettings.ScreenSettings",
    };
    // Made before the first require and kept to the end of the test, so that the search after the
    // loop sees the lines of all these loads. What the fixture's constructors logged, such as
    // during requireCore, came earlier and is not in it.
    ScopedLogCapture log;
    // No check in this loop ends the test, so one run reports each name that fails. As later
    // modules may lean on earlier ones, the first failure in the output is the one to look at
    // first: if qklibrary.QKAlert did not load, qklibrary.QKSettingsDB could fail as a
    // consequence.
    for (const char* name : names) {
        // Adds the module's name to failures raised in this round and goes away at its end. The
        // checks inside the loop therefore need no message of their own, while the log search
        // further down, outside the trace, has to print the line it found.
        SCOPED_TRACE(name);
        // Declared outside the try so that it can still be read after a throw. It starts as nil
        // and the assignment does not happen when the require throws, so such a name gives two
        // failures: the exception's text and then the nil check.
        Value module;
        // An exception that left the test body would end the test at that name, and the rest of
        // the list would go untried. Caught here, it costs only its own entry. Types not derived
        // from std::exception still pass through.
        try {
            module = QKRequire::globalRequire(name);
        } catch (const std::exception& e) {
            // Records a failure and carries on. Without it the nil check below would still fail,
            // but the reason given by the exception would be lost.
            ADD_FAILURE() << e.what();
        }
        // Asks for a value of whatever type, not for a table. "QK" is the case in point: its body
        // returns nothing, the loader answers true in its place, and true is not nil.
        EXPECT_FALSE(module.isNil());
    }
    // Getting a value is not enough, because a module may require others while it loads and still
    // return something. A line with this text fails the test whatever its level and whichever
    // module caused it; lines without it are ignored, errors included. The match is on the wording
    // alone, so this string has to be kept in step with the loader's message.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.text.find("QKRequire: require for"), std::string::npos) << line.text;

    // The aliased name and the forwarder answer the module they stand for.
    EXPECT_EQ(QKRequire::globalRequire("widget"), QKRequire::globalRequire("qklibrary.widgetLibrary.widget"));
    // Both names were already required in the loop, the forwarder first, so this compares what the
    // loader answers to a repeated require. If the forwarder gave an object of its own, code using
    // one name would not see what was set through the other.
    EXPECT_EQ(QKRequire::globalRequire("qklibrary.QKSkeleton"), QKRequire::globalRequire("qkskeleton.QKSkeleton"));
}

}  // namespace
}  // namespace qk::game
