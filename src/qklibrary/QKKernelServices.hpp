#pragma once

// The kernel's services under their dotted names, so that code asking the module loader for them by
// name finds them: the analytics facade, its trackers and modules ("QKAnalytics",
// "QKGoogleAnalytics", "DummyQKGoogleAnalytics", "QKWPWrappers.QKGAWrapper", "QKFirebaseAnalytics",
// "QKFacebookAppEvents", "QKFBInstall", "QKFB"), remote configuration ("QKTagsManager", "QKGTM",
// "QKFirebaseRemoteConfig"), the data version and the update gate ("QKVersion",
// "QKVersionChecker"), the interaction rules ("QKInteraction.QKInteractionManager" and its
// siblings), sound ("QKAudio") and the rating prompt ("QKStoreRedirector", "QKRate",
// "QKRateAction", "QKRateDialogue", "QKRating"), each under libPath. The start-up does it with the core modules. A name that is defined
// already keeps its definition, so a test double registered before the start-up stays in place.

#include <string>

namespace qk::QKKernelServices {

void defineModules(const std::string& libPath);

}  // namespace qk::QKKernelServices
