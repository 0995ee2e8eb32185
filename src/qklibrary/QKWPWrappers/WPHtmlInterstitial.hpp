#pragma once

// An HTML interstitial shown by the Windows Phone host, following the network module contract
// ("QKWPWrappers.WPHtmlInterstitial"). `getInstance` (name) answers the instance of that name, made
// at the first call. Its `init` (configuration, callbacks) takes the page address (`url`) and, when
// the callbacks hold `interstitial`, listens once to "WP8-ClosedWebView-<name>" to call its `close`.
// `prepareInterstitial` downloads the page into "<name>.html" of the temporary directory (past
// kMaxPageBytes it fails) and calls back (success, the prepared table); a prepared one calls back at
// once. `displayInterstitial` sends "WPShowWebView" {file, moduleId, targetUrl}.

#include <string>

#include "platform/Value.hpp"

namespace qk::WPHtmlInterstitial {

inline constexpr const char* kModuleName = "QKWPWrappers.WPHtmlInterstitial";
inline constexpr std::size_t kMaxPageBytes = 4 * 1024 * 1024;

TablePtr getInstance(const std::string& name);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::WPHtmlInterstitial
