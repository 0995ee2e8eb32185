/*
 * Registers the library's service modules by name under a common path prefix, leaving names that
 * are already defined alone. Each entry pairs a module's name with its definer, and
 * defineUnlessDefined() decides whether the definer runs. A replacement module therefore has to be
 * defined before defineModules() is called. For the definers that hand QKRequire a factory, as the
 * interaction modules do, this step only records how to build the module.
 */
#include "qklibrary/QKKernelServices.hpp"

#include <functional>

#include "qklibrary/DummyQKGoogleAnalytics.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKFBInstall.hpp"
#include "qklibrary/QKFacebookAppEvents.hpp"
#include "qklibrary/QKFirebaseAnalytics.hpp"
#include "qklibrary/QKFirebaseRemoteConfig.hpp"
#include "qklibrary/QKGTM.hpp"
#include "qklibrary/QKGoogleAnalytics.hpp"
#include "qklibrary/QKInteraction/QKInteraction.hpp"
#include "qklibrary/QKInteraction/QKInteractionCenter.hpp"
#include "qklibrary/QKInteraction/QKInteractionCommonActions.hpp"
#include "qklibrary/QKInteraction/QKInteractionGTMParser.hpp"
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"
#include "qklibrary/QKInteraction/QKInteractionUsageData.hpp"
#include "qklibrary/QKRate.hpp"
#include "qklibrary/QKRateAction.hpp"
#include "qklibrary/QKRateDialogue.hpp"
#include "qklibrary/QKRating.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKTagsManager.hpp"
#include "qklibrary/QKVersion.hpp"
#include "qklibrary/QKVersionChecker.hpp"
#include "qklibrary/QKWPWrappers/QKGAWrapper.hpp"

namespace qk::QKKernelServices {

namespace {

// Runs a module's `defineModule` unless its name is taken.
void defineUnlessDefined(const std::string& libPath, const char* name, const std::function<void(const std::string&)>& define) {
    // The two parts are joined without a separator, so `libPath` must bring its own: "lib." and
    // "QKRate" make "lib.QKRate". Only this one name is checked; further names that a definer
    // registers are not tested here.
    if (!QKRequire::isDefined(libPath + name)) define(libPath);
}

}  // namespace

void defineModules(const std::string& libPath) {
    // In each entry the name and the definer must come from the same namespace. Mixed up, the
    // check would test one name while the definer registers another, and a replacement defined
    // earlier would no longer be respected.
    defineUnlessDefined(libPath, QKAnalytics::kModuleName, QKAnalytics::defineModule);
    defineUnlessDefined(libPath, QKGoogleAnalytics::kModuleName, QKGoogleAnalytics::defineModule);
    defineUnlessDefined(libPath, DummyQKGoogleAnalytics::kModuleName, DummyQKGoogleAnalytics::defineModule);
    defineUnlessDefined(libPath, QKGAWrapper::kModuleName, QKGAWrapper::defineModule);
    defineUnlessDefined(libPath, QKFirebaseAnalytics::kModuleName, QKFirebaseAnalytics::defineModule);
    defineUnlessDefined(libPath, QKFacebookAppEvents::kModuleName, QKFacebookAppEvents::defineModule);
    defineUnlessDefined(libPath, QKFBInstall::kModuleName, QKFBInstall::defineModule);
    defineUnlessDefined(libPath, QKFB::kModuleName, QKFB::defineModule);
    // QKTagsManager's definitions include its two remote backends.
    defineUnlessDefined(libPath, QKTagsManager::kModuleName, QKTagsManager::defineModule);
    defineUnlessDefined(libPath, QKVersion::kModuleName, QKVersion::defineModule);
    defineUnlessDefined(libPath, QKVersionChecker::kModuleName, QKVersionChecker::defineModule);
    // The manager may precede QKInteraction and QKInteractionCenter because it calls their C++
    // functions directly; registering them serves code that requires them by name.
    defineUnlessDefined(libPath, QKInteractionManager::kModuleName, QKInteractionManager::defineModule);
    defineUnlessDefined(libPath, QKInteraction::kModuleName, QKInteraction::defineModule);
    defineUnlessDefined(libPath, QKInteractionCenter::kModuleName, QKInteractionCenter::defineModule);
    // Registering reads no file. The stored usage data is loaded when the module's factory runs or
    // when native code first asks for a record, and the listener that saves it is added at that
    // same moment.
    defineUnlessDefined(libPath, QKInteractionUsageData::kModuleName, QKInteractionUsageData::defineModule);
    // The parser reaches QKTagsManager and the common actions through C++ calls too, so its place
    // in this list is free.
    defineUnlessDefined(libPath, QKInteractionGTMParser::kModuleName, QKInteractionGTMParser::defineModule);
    defineUnlessDefined(libPath, QKInteractionCommonActions::kModuleName, QKInteractionCommonActions::defineModule);
    // Sound and the rating prompt, which the game entry binds and the interaction rules reach.
    defineUnlessDefined(libPath, QKAudio::kModuleName, QKAudio::defineModule);
    defineUnlessDefined(libPath, QKStoreRedirector::kModuleName, QKStoreRedirector::defineModule);
    defineUnlessDefined(libPath, QKRate::kModuleName, QKRate::defineModule);
    defineUnlessDefined(libPath, QKRateAction::kModuleName, QKRateAction::defineModule);
    defineUnlessDefined(libPath, QKRateDialogue::kModuleName, QKRateDialogue::defineModule);
    defineUnlessDefined(libPath, QKRating::kModuleName, QKRating::defineModule);
}

}  // namespace qk::QKKernelServices
