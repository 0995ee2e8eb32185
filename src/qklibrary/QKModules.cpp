/*
 * Registers the library's modules with the loader, each under a caller-given path prefix plus its
 * own name. A constant table pairs names with registration functions, and one loop walks it in
 * order, passing over names that are already defined. Most registration functions come from the
 * modules' own headers; the notification hub, the back-key listeners and the skeleton forwarder
 * are registered here, because their module values are assembled or looked up in this code.
 * Registration hands the loader a function, and the work inside it, such as starting the back-key
 * instance or requiring the skeleton runtime, waits until the module is loaded.
 */
#include "qklibrary/QKModules.hpp"

#include <algorithm>

#include "platform/OptionReader.hpp"
#include "qklibrary/DummyFacebook.hpp"
#include "qklibrary/DummyQKGoogleAnalytics.hpp"
#include "qklibrary/ExternalLibraries/bmf.hpp"
#include "qklibrary/ExternalLibraries/i18n/init.hpp"
#include "qklibrary/QKAchievementsDisplay.hpp"
#include "qklibrary/QKAchievementsManager.hpp"
#include "qklibrary/QKAchievementsReporter.hpp"
#include "qklibrary/QKActivityIndicator.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdObject.hpp"
#include "qklibrary/QKAds/AdObjectLoader.hpp"
#include "qklibrary/QKAds/AdObjectStorage.hpp"
#include "qklibrary/QKAds/Modules/QKDummyBanner.hpp"
#include "qklibrary/QKAds/Modules/QKDummyIncentivizedInterstitial.hpp"
#include "qklibrary/QKAds/Modules/QKDummyInterstitial.hpp"
#include "qklibrary/QKAds/Modules/QKMediaBrix.hpp"
#include "qklibrary/QKAds/NetworkLoader.hpp"
#include "qklibrary/QKAds/QKAds.hpp"
#include "qklibrary/QKAds/QKAdsMoreGames.hpp"
#include "qklibrary/QKAds/QKBanner.hpp"
#include "qklibrary/QKAds/QKIncentivizedInterstitial.hpp"
#include "qklibrary/QKAds/QKInterstitial.hpp"
#include "qklibrary/QKAds/QKInterstitialHTML.hpp"
#include "qklibrary/QKAds/QKInterstitialModule.hpp"
#include "qklibrary/QKAds/QKNativeAd.hpp"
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
#include "qklibrary/QKPluginWrappers/QKPubNative.hpp"
#include "qklibrary/QKAlert.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/old/QKAnalytics-v1.hpp"
#include "qklibrary/old/QKFB-v1.hpp"
#include "qklibrary/old/QKFB-v2.hpp"
#include "qklibrary/QKAnimatedLabel.hpp"
#include "qklibrary/QKAsyncData.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKBitmapText.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKCache.hpp"
#include "qklibrary/QKChronometer.hpp"
#include "qklibrary/QKCloudSave.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKContents/QKContentBlockedVersion/QKContentBlockedVersion.hpp"
#include "qklibrary/QKContents/QKContentParentalGate/QKContentParentalGate.hpp"
#include "qklibrary/QKContents/QKContentFeedback/QKContentFeedback.hpp"
#include "qklibrary/QKContents/QKContentRating/QKContentRating.hpp"
#include "qklibrary/QKContents/QKContentScreening/QKContentScreening.hpp"
#include "qklibrary/QKContents/QKContentWebview/QKContentWebview.hpp"
#include "qklibrary/QKContents/QKContentYearPicker/QKContentYearPicker.hpp"
#include "qklibrary/QKLegalLinks.hpp"
#include "qklibrary/QKLoadingScreen.hpp"
#include "qklibrary/QKFeedbackDialogue.hpp"
#include "qklibrary/QKContents/QKContentLoading/QKContentLoading.hpp"
#include "qklibrary/QKDebug.hpp"
#include "qklibrary/QKDefaultContent.hpp"
#include "qklibrary/QKDeterministicRandom.hpp"
#include "qklibrary/QKExperienceManager.hpp"
#include "qklibrary/QKExperienceManager/QKExperienceManagerDBPersistentFactory.hpp"
#include "qklibrary/QKExperienceManager/QKExperienceManagerFilePersistent.hpp"
#include "qklibrary/QKExperienceManager/QKExperienceSaveModel.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKFBService.hpp"
#include "qklibrary/QKRegister.hpp"
#include "qklibrary/QKFBInstall.hpp"
#include "qklibrary/QKFacebookAppEvents.hpp"
#include "qklibrary/QKFirebaseAnalytics.hpp"
#include "qklibrary/QKGameNetwork.hpp"
#include "qklibrary/QKGameLevelsManager.hpp"
#include "qklibrary/QKGameLivesManager.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKGoogleAnalytics.hpp"
#include "qklibrary/QKGraphicsUtils.hpp"
#include "qklibrary/QKGridController.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKI18nJsonBackend.hpp"
#include "qklibrary/QKInstallReferrer.hpp"
#include "qklibrary/QKInteraction/QKInteraction.hpp"
#include "qklibrary/QKInteraction/QKInteractionCenter.hpp"
#include "qklibrary/QKInteraction/QKInteractionCommonActions.hpp"
#include "qklibrary/QKInteraction/QKInteractionGTMParser.hpp"
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"
#include "qklibrary/QKInteraction/QKInteractionUsageData.hpp"
#include "qklibrary/QKLeakDetector.hpp"
#include "qklibrary/QKLifeBar.hpp"
#include "qklibrary/QKLogger.hpp"
#include "qklibrary/QKLoadingBar.hpp"
#include "qklibrary/QKMoreGames.hpp"
#include "qklibrary/QKMovingBackground.hpp"
#include "qklibrary/QKNormalizer.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKObjectListeners.hpp"
#include "qklibrary/QKParallax.hpp"
#include "qklibrary/QKParse.hpp"
#include "qklibrary/QKParticleLoader.hpp"
#include "qklibrary/QKPersistence.hpp"
#include "qklibrary/QKPlayerLevelManager.hpp"
#include "qklibrary/QKProgressionsModule.hpp"
#include "qklibrary/QKPopUp.hpp"
#include "qklibrary/QKPositionGizmo.hpp"
#include "qklibrary/QKPowerBar.hpp"
#include "qklibrary/QKRadioButtons.hpp"
#include "qklibrary/QKRate.hpp"
#include "qklibrary/QKRateAction.hpp"
#include "qklibrary/QKRateDialogue.hpp"
#include "qklibrary/QKRating.hpp"
#include "qklibrary/QKRemoteJson.hpp"
#include "qklibrary/QKRealWorldAlarms.hpp"
#include "qklibrary/QKRealWorldClocks.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSaveArchive.hpp"
#include "qklibrary/QKScrollList.hpp"
#include "qklibrary/QKDameReader.hpp"
#include "qklibrary/QKLevelIndicator.hpp"
#include "qklibrary/QKTabView.hpp"
#include "qklibrary/QKTableView.hpp"
#include "qklibrary/QKMapScroll.hpp"
#include "qklibrary/QKStage.hpp"
#include "qklibrary/QKWidget/ScrollPages/Controllers/ControllerLib.hpp"
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineMosaicScroll.hpp"
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineMosaicSnapScroll.hpp"
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineSnapScroll.hpp"
#include "qklibrary/QKWidget/ScrollPages/Models/LineMosaic.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"
#include "qklibrary/QKStateButton.hpp"
#include "qklibrary/QKStateMachine.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTimeManager.hpp"
#include "qklibrary/QKTimedButton.hpp"
#include "qklibrary/QKWidget/Core/ButtonBaseBasic.hpp"
#include "qklibrary/QKWidget/Core/ButtonBaseOld.hpp"
#include "qklibrary/QKWidget/Core/ButtonBasic.hpp"
#include "qklibrary/QKWidget/Core/ButtonMultiState.hpp"
#include "qklibrary/QKWidget/Core/ButtonOld.hpp"
#include "qklibrary/QKWidget/Core/QKButton.hpp"
#include "qklibrary/QKTagsManager.hpp"
#include "qklibrary/QKText.hpp"
#include "qklibrary/QKTextBox.hpp"
#include "qklibrary/QKTextField.hpp"
#include "qklibrary/QKTextFieldInputHighlightPopup.hpp"
#include "qklibrary/QKTouchLocker.hpp"
#include "qklibrary/QKTransitionImproved.hpp"
#include "qklibrary/old/QKStyle-v1.hpp"
#include "qklibrary/old/QKTransition-v1.hpp"
#include "qklibrary/QKUI.hpp"
#include "qklibrary/QKUserId.hpp"
#include "qklibrary/QKUtil.hpp"
#include "qklibrary/QKVersion.hpp"
#include "qklibrary/QKVersionChecker.hpp"
#include "qklibrary/QKWPWrappers/QKGAWrapper.hpp"
#include "qklibrary/QKNativeLocalNotifications.hpp"
#include "qklibrary/QKLocalNotifications.hpp"
#include "qklibrary/QKNotificationAnalytics.hpp"
#include "qklibrary/QKDataAuth.hpp"
#include "qklibrary/QKURLSchemeHandler.hpp"
#include "qklibrary/QKInterAppCommunication.hpp"
#include "qklibrary/QKPush.hpp"
#include "qklibrary/QKChildMode.hpp"
#include "qklibrary/QKGeolocation.hpp"
#include "qklibrary/QKGooglePlus.hpp"
#include "qklibrary/QKInternet.hpp"
#include "qklibrary/QKVibrate.hpp"
#include "qklibrary/QKMail.hpp"
#include "qklibrary/QKMailDialogue.hpp"
#include "qklibrary/QKShare.hpp"
#include "qklibrary/QKTwitter.hpp"
#include "qklibrary/old/ExternalLibraries/Twitter-v1.hpp"
#include "qklibrary/old/QKTwitter-v1.hpp"
#include "qklibrary/QKWPWrappers/WPAdBridges.hpp"
#include "qklibrary/QKWPWrappers/WPServiceBridges.hpp"
#include "qklibrary/QKWPWrappers/WPDisplayWrapper.hpp"
#include "qklibrary/QKWPWrappers/WPHtmlInterstitial.hpp"
#include "qklibrary/QKPushNotifications.hpp"
#include "qklibrary/QKAccelerometerControl.hpp"
#include "qklibrary/QKDPad.hpp"
#include "qklibrary/QKGeometryAndPhysics.hpp"
#include "qklibrary/QKGestureRecognizer.hpp"
#include "qklibrary/QKLatchable.hpp"
#include "qklibrary/QKPhysicsGroup.hpp"
#include "qklibrary/QKSwipe.hpp"
#include "qklibrary/QKTouchControl.hpp"
#include "qklibrary/widgetLibrary/widget_button.hpp"

namespace qk::QKModules {
namespace {

// These names are used twice, in the module table and in the registration functions above it.
// Sharing one constant keeps the "already defined" check and the definition on the same name.
constexpr const char* kNotificationModule = "QKNotification";
constexpr const char* kBackKeyListenersModule = "QKBackKeyListeners";
constexpr const char* kSkeletonModule = "QKSkeleton";
// Where the forwarder finds the skeleton object, from its own name (the runtime's own folder).
constexpr const char* kSkeletonTarget = "../qkskeleton.QKSkeleton";

// The observer hub's module is the run's shared hub: the four hub operations over its tree, called
// on the module (`QKNotification:register(...)`), and `new`, `create` and `signal`.
TablePtr hubTable(const QKNotification::Operations& operations) {
    // The keys are the names scripts call; `register` is a reserved word in C++, hence the
    // underscore on that member. The table carries just these four operations, so the callers that
    // need more add it themselves: the module gets `new`, `create` and `signal` on top, while a
    // hub made by `new` does not.
    return Table::make({{"register", operations.register_},
                        {"deregister", operations.deregister},
                        {"notify", operations.notify},
                        {"deregisterAll", operations.deregisterAll}});
}

// Registers the hub module under libPath. The function passed on is what builds the module, so the
// shared hub is asked for its operations when the module is loaded, not when the library is
// registered.
void defineNotification(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kNotificationModule, [](const std::string&) {
        // Part of loading the module: it runs before the table is built, so the signal is set up
        // by the time a script that required the module gets its value.
        QKGlobals::defineSignal(kQKWillBlockUI);
        // The module table is itself the interface of the shared hub, so scripts that require this
        // module register and notify on one common hub. A script that wants a private one goes
        // through `new` or `create`.
        const TablePtr module = hubTable(QKNotification::shared()->operations());
        // Each call makes a separate hub, and its arguments are ignored. A registration made on
        // the returned table goes to that hub's operations, not to those of the module.
        module->set("new", Function::fromValue([](const Values&) {
                        // The table holds the new hub's tree; nothing else needs the hub object.
                        return Value(hubTable(QKNotification::new_()->operations()));
                    }));
        // Uses the plain Function constructor because the call answers several values, where
        // fromValue wraps a function with a single result.
        module->set("create", Function([](const Values&) {
                        // The four operations come back as separate results, so their order is
                        // part of the interface: register, deregister, notify, deregisterAll.
                        // Scripts pick them up by position, and reordering them would silently
                        // swap operations.
                        const auto ops = QKNotification::create();
                        return Values{ops.register_, ops.deregister, ops.notify, ops.deregisterAll};
                    }));
        module->set("signal", Function::fromValue([](const Values& a) {
                        // The check has to come before asFunction below. Error positions count
                        // from 1 while arg counts from 0, so index 1 is reported as argument 2.
                        if (!arg(a, 1).isFunction()) throw badArgumentType(2, "signal", "function", arg(a, 1));
                        // The first and third arguments are passed on as they came, with no type
                        // check at this level; the second is the one that must be a function.
                        return Value(QKNotification::signal(arg(a, 0), arg(a, 1).asFunction(), arg(a, 2)));
                    }));
        return Value(module);
    });
}

// The back-key listeners' module: loading it makes and starts the run's shared instance, which takes
// the back key from then on; the stack operations act on that instance and the lock operations on the
// module lock. Called as module functions (`QKBackKeyListeners.addBackKeyListener(f)`).
void defineBackKeyListeners(const std::string& libPath) {
    // Registers the back-key module under libPath. As with the hub, nothing in the function below
    // runs at registration, so a program that registers the library but does not load this module
    // leaves the back key alone as far as this code goes.
    QKRequire::defineUnlessDefined(libPath + kBackKeyListenersModule, [](const std::string&) {
        using Module = QKBackKeyListeners::Module;
        // Comes before the table is built, so no function of the module can be reached by a script
        // until the shared instance has been made and started. Moving it after the return value,
        // or into one of the functions, would break that order.
        QKBackKeyListeners::load();
        // Turns a script value into a listener. Anything that is not a function, nil included,
        // becomes an empty Function and is passed on that way; no argument error is raised here.
        // Add and insert both use it, so they treat a wrong listener alike.
        const auto listener = [](const Value& v) { return v.isFunction() ? v.asFunction() : Function(); };
        // Wraps an operation that takes no arguments, so extra arguments from a script are
        // dropped. The wrapper suits static operations, which need no instance from the caller.
        const auto action = [](void (*operation)()) {
            // The pointer is captured by value: the wrapper is stored in the module table and
            // outlives this local helper, so a captured reference would dangle.
            return Function::fromVoid([operation](const Values&) { operation(); });
        };
        // Wraps an operation on one value and passes the first argument on unchanged and
        // unchecked. Lock and unlock both go through it, so a token given to one reaches the other
        // in the same form. Captured by value for the same reason as above.
        const auto onToken = [](void (*operation)(const Value&)) {
            return Function::fromVoid([operation](const Values& a) { operation(arg(a, 0)); });
        };
        // These functions read their own arguments from index 0 and expect no module in front. If
        // a call passed the module table first, addBackKeyListener would take that table for the
        // listener, find that it is no function and pass on an empty one. This differs from the
        // hub's four operations, which are called on their module.
        return Value(Table::make({
            {"new", Function::fromValue([](const Values&) { return Value(QKBackKeyListeners::new_()); })},
            {"getSharedInstance",
             Function::fromValue([](const Values&) { return Value(QKBackKeyListeners::getSharedInstance()); })},
            {"addBackKeyListener",
             Function::fromVoid([listener](const Values& a) { Module::addBackKeyListener(listener(arg(a, 0))); })},
            {"insertBackKeyListener", Function::fromVoid([listener](const Values& a) {
                 // Positions count from 1, so without a second argument the listener goes in at
                 // the first place.
                 std::size_t position = 1;
                 // A number is brought into int range and then raised to at least 0 before the
                 // cast. Without that, -3 would wrap round to a huge unsigned value; with it, -3
                 // becomes 0 and is reported like any other position out of bounds. Nil keeps the
                 // default, and other types raise an error.
                 if (arg(a, 1).isNumber()) {
                     // Out of range (0 included) the instance raises its "position out of bounds".
                     position = static_cast<std::size_t>(std::max(0, clampToInt(arg(a, 1).asNumber())));
                 } else if (!arg(a, 1).isNil()) {
                     // Raised before the listener is looked at, so a wrong position leaves the
                     // stack as it was. The message names the operation "insert", not the longer
                     // name in the table; scripts that match on the text depend on it.
                     throw badArgumentType(2, "insert", "number", arg(a, 1));
                 }
                 // The listener comes first in both the script call and this one, and the position
                 // is already a valid unsigned number here, though it may still be out of bounds
                 // for the stack.
                 Module::insertBackKeyListener(listener(arg(a, 0)), position);
             })},
            {"removeBackKeyListener", Function::fromVoid([](const Values& a) {
                 // Without a listener the stack is cleared; a value that is no function is not in it.
                 if (arg(a, 0).isNil()) {
                     // Chosen for an explicit nil as well as for a missing argument. A script that
                     // passes a variable it has not yet set therefore clears the whole stack
                     // instead of removing one listener.
                     Module::removeBackKeyListener();
                 } else if (arg(a, 0).isFunction()) {
                     // The function check guards asFunction. Any other value, such as a number or
                     // a table, matches neither branch, so the call does nothing and raises no
                     // error.
                     Module::removeBackKeyListener(arg(a, 0).asFunction());
                 }
             })},
            {"addHomeBackKeyListener", action(&Module::addHomeBackKeyListener)},
            {"removeHomeBackKeyListener", action(&Module::removeHomeBackKeyListener)},
            {"addConfirmExit", action(&Module::addConfirmExit)},
            {"removeConfirmExit", action(&Module::removeConfirmExit)},
            {"addBackKeyBlocker", action(&Module::addBackKeyBlocker)},
            {"removeBackKeyBlocker", action(&Module::removeBackKeyBlocker)},
            {"lock", onToken(&Module::lock)},
            {"unlock", onToken(&Module::unlock)},
            {"isLocked", Function::fromValue([](const Values&) { return Value(Module::isLocked()); })},
            {"isLockedBy", Function::fromValue([](const Values& a) { return Value(Module::isLockedBy(arg(a, 0))); })},
            {"addQuitAppEvent", action(&Module::addQuitAppEvent)},
            {"removeQuitAppEvent", action(&Module::removeQuitAppEvent)},
        }));
    });
}

// "QKSkeleton" under libPath answers the skeleton runtime's "qkskeleton.QKSkeleton", found from its
// own name. Without the runtime (a program that does not register it) the forwarder fails to load,
// reported as the loader reports a module whose import is missing, and answers nothing.
void defineSkeletonForwarder(const std::string& libPath) {
    // The name handed in is the one this forwarder was registered under, with libPath included.
    // Resolving the target from it, instead of from a fixed path, lets the forwarder follow the
    // library when it is registered under another prefix.
    QKRequire::defineUnlessDefined(libPath + kSkeletonModule, [](const std::string& name) {
        // The leading "../" steps out of the library's own folder, since the runtime sits beside
        // the library and not inside it. A change to where the library is mounted relative to the
        // runtime means changing the target constant too.
        const std::string target = QKUtil::relativePath(kSkeletonTarget, name);
        // Required when the forwarder loads, so the runtime may be registered before or after this
        // library, as long as it is there by the first load of the skeleton module.
        Value module = QKRequire::globalRequire(target);
        // Turns a nil answer into a load failure. Without this check the forwarder would hand nil
        // on as its module value, and the trouble would surface later, at the first use. The error
        // carries the target's name and not the forwarder's, which points at the runtime that has
        // to be registered.
        if (module.isNil()) throw QKRequire::ModuleNotFound(target);
        // The runtime's value is handed on directly, with no wrapper table, so functions added to
        // the runtime's module need no change here.
        return module;
    });
}

using Define = void (*)(const std::string& libPath);

// One row of the module table. The name must be exactly the one that `define` registers, because
// it is what the loop in defineModules checks: with a different name the check would look at the
// wrong module. Where a function registers several names, the check covers the first alone, so if
// that one is already defined, the whole function is skipped, its other names included.
struct Entry {
    // The module's name under libPath: a name defined already keeps its definition. Null where the
    // registration keeps its own account of what it has defined.
    const char* name;
    // Receives the bare prefix and has to add its module names itself, as the three registration
    // functions above do. A plain function pointer keeps the row a constant expression, which the
    // constexpr table requires; a lambda with captures would not fit here.
    Define define;
};

// Every module of the library, in load order. A function that registers several names (a content
// with its style sheet, a service with its backends) is one line under its first name.
constexpr Entry kModules[] = {
    // The content stack, its shared instance and the contents the start-up pushes by name.
    {QKContentStackModule::kModuleName, &QKContentStackModule::defineModule},
    {QKDefaultContent::kModuleName, &QKDefaultContent::defineModule},
    {"QKContents.QKContentLoading.QKContentLoading", &QKContentLoading::defineModules},
    {"QKContents.QKContentBlockedVersion.QKContentBlockedVersion", &QKContentBlockedVersion::defineModules},
    {QKContentWebview::kModulePath, &QKContentWebview::defineModule},
    {QKLegalLinks::kModuleName, &QKLegalLinks::defineModule},
    {QKContentParentalGate::kModulePath, &QKContentParentalGate::defineModules},
    {QKContentYearPicker::kModulePath, &QKContentYearPicker::defineModules},
    {QKLoadingScreen::kModuleName, &QKLoadingScreen::defineModule},
    {QKFeedbackDialogue::kModuleName, &QKFeedbackDialogue::defineModule},
    {QKContentFeedback::kModulePath, &QKContentFeedback::defineModules},
    {QKContentScreening::kModulePath, &QKContentScreening::defineModules},
    {QKContentRating::kModulePath, &QKContentRating::defineModules},
    {QKBuildSettingsInfo::kModuleName, &QKBuildSettingsInfo::defineModule},
    // The table store and its backends, the settings stores, high scores and object persistence.
    {nullptr, &QKPersistence::defineModules},
    // Observable data and the remote JSON documents kept in the table store.
    {QKAsyncData::kModuleName, &QKAsyncData::defineModule},
    {QKRemoteJson::kModuleName, &QKRemoteJson::defineModule},
    // The save archive (it needs the game's QKSaveArchiveConfig) and cloud save over it.
    {QKSaveArchive::kModuleName, &QKSaveArchive::defineModule},
    {QKCloudSave::kModuleName, &QKCloudSave::defineModule},
    // The Parse client (it needs the game's QKParseConfig), with its substitute "DummyQKParse".
    {QKParse::kModuleName, &QKParse::defineModule},
    // Progress records: experience tracks with their persistence models, player level, levels, lives.
    {QKExperienceManager::kModuleName, &QKExperienceManager::defineModule},
    {QKExperienceManagerFilePersistent::kModuleName, &QKExperienceManagerFilePersistent::defineModule},
    {QKExperienceManagerDBPersistentFactory::kModuleName, &QKExperienceManagerDBPersistentFactory::defineModule},
    // (it needs the game's persistent class QKExperienceSave)
    {QKExperienceSaveModel::kModuleName, &QKExperienceSaveModel::defineModule},
    {QKPlayerLevelManager::kModuleName, &QKPlayerLevelManager::defineModule},
    {QKGameLevelsManager::kModuleName, &QKGameLevelsManager::defineModule},
    {QKGameLivesManager::kModuleName, &QKGameLivesManager::defineModule},
    // Analytics, remote configuration, the data version and the update gate, the interaction rules.
    {QKAnalytics::kModuleName, &QKAnalytics::defineModule},
    {QKAnalyticsV1::kModuleName, &QKAnalyticsV1::defineModule},  // the older generation, "QKAnalytics-v1"
    {QKGoogleAnalytics::kModuleName, &QKGoogleAnalytics::defineModule},
    {DummyQKGoogleAnalytics::kModuleName, &DummyQKGoogleAnalytics::defineModule},
    {QKGAWrapper::kModuleName, &QKGAWrapper::defineModule},
    {QKFirebaseAnalytics::kModuleName, &QKFirebaseAnalytics::defineModule},
    {QKFacebookAppEvents::kModuleName, &QKFacebookAppEvents::defineModule},
    {QKFBInstall::kModuleName, &QKFBInstall::defineModule},
    {QKFB::kModuleName, &QKFB::defineModule},
    {QKFBV1::kModuleName, &QKFBV1::defineModule},  // the older generation, "QKFB-v1"
    {QKFBV2::kModuleName, &QKFBV2::defineModule},  // the older generation, "QKFB-v2"
    {DummyFacebook::kModuleName, &DummyFacebook::defineModule},
    {QKRegister::kModuleName, &QKRegister::defineModule},
    {QKFBService::kModuleName, &QKFBServiceModule::defineModule},  // with "QKFBServiceSingleton"
    {QKTagsManager::kModuleName, &QKTagsManager::defineModule},    // with "QKGTM", "QKFirebaseRemoteConfig"
    {QKVersion::kModuleName, &QKVersion::defineModule},
    {QKVersionChecker::kModuleName, &QKVersionChecker::defineModule},
    {QKInteractionManager::kModuleName, &QKInteractionManager::defineModule},
    {QKInteraction::kModuleName, &QKInteraction::defineModule},
    {QKInteractionCenter::kModuleName, &QKInteractionCenter::defineModule},
    {QKInteractionUsageData::kModuleName, &QKInteractionUsageData::defineModule},
    {QKInteractionGTMParser::kModuleName, &QKInteractionGTMParser::defineModule},
    {QKInteractionCommonActions::kModuleName, &QKInteractionCommonActions::defineModule},
    // Sound and the rating prompt.
    {QKAudio::kModuleName, &QKAudio::defineModule},
    {QKStoreRedirector::kModuleName, &QKStoreRedirector::defineModule},
    {QKRate::kModuleName, &QKRate::defineModule},
    {QKRateAction::kModuleName, &QKRateAction::defineModule},
    {QKRateDialogue::kModuleName, &QKRateDialogue::defineModule},
    {QKRating::kModuleName, &QKRating::defineModule},
    // The style factory, texts and the presentation toolkit's small modules.
    {QKStyle::kModuleName, &QKStyle::defineModule},
    {QKStyleV1::kModuleName, &QKStyleV1::defineModule},  // the older generation, "QKStyle-v1"
    {QKText::kModuleName, &QKText::defineModule},
    {QKTextFieldModule::kModuleName, &QKTextFieldModule::defineModule},
    {QKTextBoxModule::kModuleName, &QKTextBoxModule::defineModule},
    {QKTextFieldInputHighlightPopup::kModuleName, &QKTextFieldInputHighlightPopup::defineModule},
    {QKCache::kModuleName, &QKCache::defineModule},
    {QKGraphicsUtils::kModuleName, &QKGraphicsUtils::defineModule},
    {QKObjectListeners::kModuleName, &QKObjectListeners::defineModule},
    {QKLeakDetectorModule::kModuleName, &QKLeakDetectorModule::defineModule},
    {widget_button::kModuleName, &widget_button::defineModule},  // with the toolkit "widgetLibrary.widget"
    {QKStateButton::kModuleName, &QKStateButtonModule::defineModule},
    {QKActivityIndicator::kModuleName, &QKActivityIndicator::defineModule},
    {QKAlert::kModuleName, &QKAlert::defineModule},
    {QKPopUp::kModuleName, &QKPopUp::defineModule},
    {QKAnimatedLabel::kModuleName, &QKAnimatedLabelModule::defineModule},
    {QKRadioButtons::kModuleName, &QKRadioButtonsModule::defineModule},
    {QKLifeBar::kModuleName, &QKLifeBar::defineModule},
    {QKLoadingBar::kModuleName, &QKLoadingBar::defineModule},
    {QKPowerBar::kModuleName, &QKPowerBar::defineModule},
    {bmf::kModuleName, &bmf::defineModule},
    {QKBitmapText::kModuleName, &QKBitmapText::defineModule},
    {QKUI::kModuleName, &QKUI::defineModule},
    {QKButton::kModuleName, &QKButtonModule::defineModule},
    {ButtonBaseBasic::kModuleName, &ButtonBaseBasic::defineModule},
    {ButtonBaseOld::kModuleName, &ButtonBaseOld::defineModule},
    {ButtonBasic::kModuleName, &ButtonBasic::defineModule},
    {ButtonOld::kModuleName, &ButtonOld::defineModule},
    {ButtonMultiState::kModuleName, &ButtonMultiStateModule::defineModule},
    {QKTimedButton::kModuleName, &QKTimedButtonModule::defineModule},
    // Localisation: the translation package, its JSON backend and the service.
    {"ExternalLibraries.i18n.init", &i18n::defineModules},
    {QKI18nJsonBackend::kModuleName, &QKI18nJsonBackend::defineModule},
    {QKI18n::kModuleName, &QKI18n::defineModule},
    // The kernel's hub, state machines, back key, chronometer and tween engine.
    {kNotificationModule, &defineNotification},
    {QKStateMachine::kModuleName, &QKStateMachine::defineModule},
    {kBackKeyListenersModule, &defineBackKeyListeners},
    {QKChronometer::kModuleName, &QKChronometer::defineModule},
    {QKTransitionImproved::kModuleName, &QKTransitionImproved::defineModule},
    {QKTransitionV1::kModuleName, &QKTransitionV1::defineModule},  // the older generation, "QKTransition-v1"
    // Touch locks, emitters, backgrounds and the skeleton object.
    {QKTouchLocker::kModuleName, &QKTouchLocker::defineModule},
    {QKParticleLoader::kModuleName, &QKParticleLoader::defineModule},
    {QKMovingBackground::kModuleName, &QKMovingBackground::defineModule},
    {QKParallax::kModuleName, &QKParallax::defineModule},
    {kSkeletonModule, &defineSkeletonForwarder},
    // Scrolling and world helpers.
    {QKStage::kModuleName, &QKStage::defineModule},
    {QKGridController::kModuleName, &QKGridController::defineModule},
    {QKScrollList::kModuleName, &QKScrollList::defineModule},
    // Physics helpers, latchables and the input controls.
    {QKPhysicsGroup::kModuleName, &QKPhysicsGroup::defineModule},
    {QKGeometryAndPhysics::kModuleName, &QKGeometryAndPhysics::defineModule},
    {QKLatchable::kModuleName, &QKLatchable::defineModule},
    {QKTouchControl::kModuleName, &QKTouchControl::defineModule},
    {QKAccelerometerControl::kModuleName, &QKAccelerometerControl::defineModule},
    {QKDPad::kModuleName, &QKDPad::defineModule},
    {QKGestureRecognizer::kModuleName, &QKGestureRecognizer::defineModule},
    {QKSwipe::kModuleName, &QKSwipe::defineModule},
    {QKDameReader::kModuleName, &QKDameReader::defineModule},
    {QKTabView::kModuleName, &QKTabViewModule::defineModule},
    {QKLevelIndicator::kModuleName, &QKLevelIndicatorModule::defineModule},
    {QKTableView::kModuleName, &QKTableView::defineModule},
    // Scroll pages: the container and its line-mosaic model.
    {ScrollPages::kModuleName, &ScrollPages::defineModule},
    {LineMosaic::kModuleName, &LineMosaic::defineModule},
    {ControllerLib::kModuleName, &ControllerLib::defineModule},
    {LineMosaicScroll::kModuleName, &LineMosaicScroll::defineModule},
    {LineMosaicSnapScroll::kModuleName, &LineMosaicSnapScroll::defineModule},
    {LineSnapScroll::kModuleName, &LineSnapScroll::defineModule},
    // Scrollable maps with zoom and the multitouch overlay.
    {QKMapScroll::kModuleName, &QKMapScroll::defineModule},
    // The ad mediation's building blocks.
    {AdConstants::kModuleName, &AdConstants::defineModule},
    {AdObject::kModuleName, &AdObject::defineModule},
    {AdObjectStorage::kModuleName, &AdObjectStorage::defineModule},
    {AdObjectLoader::kModuleName, &AdObjectLoader::defineModule},
    // Ad mediation: the registry, the debug networks and the ad types.
    {NetworkLoader::kModuleName, &NetworkLoader::defineModule},
    {QKDummyBanner::kModuleName, &QKDummyBanner::defineModule},
    {QKDummyInterstitial::kModuleName, &QKDummyInterstitial::defineModule},
    {QKDummyIncentivizedInterstitial::kModuleName, &QKDummyIncentivizedInterstitial::defineModule},
    {QKMediaBrix::kModuleName, &QKMediaBrix::defineModule},
    {QKAdX::kModuleName, &QKAdX::defineModule},
    {QKAdcolony::kModuleName, &QKAdcolony::defineModule},
    {QKAmazonAds::kModuleName, &QKAmazonAds::defineModule},
    {QKAppLovin::kModuleName, &QKAppLovin::defineModule},
    {QKChartboost::kModuleName, &QKChartboost::defineModule},
    {QKInMobi::kModuleName, &QKInMobi::defineModule},
    {QKMoPub::kModuleName, &QKMoPub::defineModule},
    {QKMobileCore::kModuleName, &QKMobileCore::defineModule},
    {QKSmaato::kModuleName, &QKSmaato::defineModule},
    {QKStartApp::kModuleName, &QKStartApp::defineModule},
    {QKSupersonic::kModuleName, &QKSupersonic::defineModule},
    {QKVmax::kModuleName, &QKVmax::defineModule},
    {QKVungle::kModuleName, &QKVungle::defineModule},
    {QKLeadbolt::kModuleName, &QKLeadbolt::defineModule},
    {QKPubNative::kModuleName, &QKPubNative::defineModule},
    {QKInterstitial::kModuleName, &QKInterstitial::defineModule},
    {QKBanner::kModuleName, &QKBanner::defineModule},
    {QKIncentivizedInterstitial::kModuleName, &QKIncentivizedInterstitial::defineModule},
    {QKNativeAd::kModuleName, &QKNativeAd::defineModule},
    {QKAdsMoreGames::kModuleName, &QKAdsMoreGames::defineModule},
    {QKAds::kModuleName, &QKAds::defineModule},
    // The older interstitial interface, outside the mediation.
    {QKInterstitialModule::kModuleName, &QKInterstitialModule::defineModule},
    {QKInterstitialHTML::kModuleName, &QKInterstitialHTML::defineModule},
    {QKMoreGames::kModuleName, &QKMoreGames::defineModule},
    // Report buckets, progression curves and the debug builds' file logger.
    {QKNormalizer::kModuleName, &QKNormalizer::defineModule},
    {QKScoreNormalizer::kModuleName, &QKScoreNormalizer::defineModule},
    {QKProgressionsModule::kModuleName, &QKProgressionsModule::defineModule},
    {QKLogger::kModuleName, &QKLogger::defineModule},
    {QKDeterministicRandom::kModuleName, &QKDeterministicRandom::defineModule},
    {QKDebug::kModuleName, &QKDebug::defineModule},
    {QKPositionGizmo::kModuleName, &QKPositionGizmo::defineModule},
    // Time on the wall clock: offline time, alarms and countdown clocks.
    {QKTimeManager::kModuleName, &QKTimeManager::defineModule},
    {QKRealWorldAlarms::kModuleName, &QKRealWorldAlarms::defineModule},
    {QKRealWorldClocks::kModuleName, &QKRealWorldClocks::defineModule},
    // Install attribution and the anonymous user id.
    {QKInstallReferrer::kModuleName, &QKInstallReferrer::defineModule},
    {QKSearchAdsAttribution::kModuleName, &QKSearchAdsAttribution::defineModule},
    {QKUserId::kModuleName, &QKUserId::defineModule},
    // Achievements, the store's game network, the achievement toasts and the reporter.
    {QKAchievementsManager::kModuleName, &QKAchievementsManager::defineModule},
    {QKGameNetwork::kModuleName, &QKGameNetwork::defineModule},
    {QKAchievementsDisplay::kModuleName, &QKAchievementsDisplay::defineModule},
    {QKAchievementsReporter::kModuleName, &QKAchievementsReporter::defineModule},
    // Platform services: local notifications and their analytics, app links and signed payloads.
    {QKNativeLocalNotifications::kModuleName, &QKNativeLocalNotifications::defineModule},
    {QKLocalNotifications::kModuleName, &QKLocalNotifications::defineModule},
    {QKNotificationAnalytics::kModuleName, &QKNotificationAnalytics::defineModule},
    {QKDataAuth::kModuleName, &QKDataAuth::defineModule},
    {QKURLSchemeHandler::kModuleName, &QKURLSchemeHandler::defineModule},
    {QKInterAppCommunication::kModuleName, &QKInterAppCommunication::defineModule},
    {QKPushNotifications::kModuleName, &QKPushNotifications::defineModule},
    {QKPush::kModuleName, &QKPush::defineModule},
    {QKInternet::kModuleName, &QKInternet::defineModule},
    {QKGeolocation::kModuleName, &QKGeolocation::defineModule},
    {QKChildMode::kModuleName, &QKChildMode::defineModule},
    {QKVibrate::kModuleName, &QKVibrate::defineModule},
    {QKGooglePlus::kModuleName, &QKGooglePlus::defineModule},
    // Sharing, tweets and mail.
    {QKShare::kModuleName, &QKShare::defineModule},
    {QKTwitter::kModuleName, &QKTwitter::defineModule},
    {TwitterV1::kModuleName, &TwitterV1::defineModule},      // the older sign-in, "Twitter-v1"
    {QKTwitterV1::kModuleName, &QKTwitterV1::defineModule},  // the older generation, "QKTwitter-v1"
    {QKMail::kModuleName, &QKMail::defineModule},
    {QKMailDialogue::kModuleName, &QKMailDialogue::defineModule},
    // The Windows Phone host's bridges.
    {WPAdBridges::kInMobiModule, &WPAdBridges::defineModules},          // with Smaato, Vmax, the AdX factory
    {WPServiceBridges::kRateModule, &WPServiceBridges::defineModules},  // with the other service bridges
    {WPDisplayWrapper::kModuleName, &WPDisplayWrapper::defineModule},
    {WPHtmlInterstitial::kModuleName, &WPHtmlInterstitial::defineModule},
};

}  // namespace

// Joins libPath and the module names without adding a separator, so the prefix must bring its own:
// "lib." and "QKNotification" give "lib.QKNotification", while "lib" would give
// "libQKNotification". To replace a library module with its own, a program defines that name under
// the same prefix before calling this. Calling it a second time with the same prefix passes over
// the named rows whose names are defined by then.
void defineModules(const std::string& libPath) {
    // Goes strictly in table order, and the check below is made afresh for each row, so a name
    // registered by an earlier row's function counts as defined when a later row is reached. An
    // exception from one registration function ends the loop; the rows before it stay registered
    // and those after it are not reached.
    for (const Entry& entry : kModules) {
        // The null test must come first: it stops the right-hand side from adding a null pointer
        // to a string, which is undefined behaviour. A row without a name has its function called
        // on every run of this loop, so that function must itself cope with names that are already
        // defined.
        if (!entry.name || !QKRequire::isDefined(libPath + entry.name)) entry.define(libPath);
    }
}

}  // namespace qk::QKModules
