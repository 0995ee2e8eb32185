#pragma once

// Underlined text links to the maker's privacy policy and terms of service. A touch on a link is
// swallowed in every phase; on "ended" it plays `buttonSound` (when given), logs the link's event
// ("qk_opened_pp" or "qk_opened_tos") and opens the page in a web-view content built with no stack,
// put on the stage and started; {"QKLegalLinks", "webview", "open"} goes out on the shared hub, and
// {"QKLegalLinks", "webview", "close"} when it closes (it then leaves the display).
//
// Parameters (may be absent; missing keys filled in place, the nested style tables too):
// `stylesheet` {text {ExternalLink {font, size 12, color {0, 0, 0, 1}, optional lineYOffset and
// lineStrokeWidth (1.5)}}}, `buttonSound`, `breakLine` (false), `alignPolicy` ("left").
//
// Addresses: a base address (settings `privacyPolicyUrl`, `termsOfServiceUrl` of the library's
// configuration, the maker's defaults otherwise) followed by "/?app=<bundle id>&locale=<locale>",
// both escaped.
//
// Both links: privacy link, joining word (" and ", localised), terms link, on one line centred on
// the joining word; with `breakLine` the privacy link stands one line higher, its left edge on the
// joining word's ("left"), its right edge on the terms link's ("right"), or centred (any other).

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::QKLegalLinks {

inline constexpr const char* kModuleName = "QKLegalLinks";
inline constexpr const char* kDefaultPrivacyPolicyBase = "https://legal.qorvik.example/privacy-policy";
inline constexpr const char* kDefaultTermsOfServiceBase = "https://legal.qorvik.example/terms-of-service";

std::string getTermsOfServiceUrl();
std::string getPrivacyPolicyUrl();

GroupPtr newTermsOfService(const TablePtr& params = nullptr);
GroupPtr newPrivacyPolicy(const TablePtr& params = nullptr);
GroupPtr newPrivacyPolicyAndTermsOfService(const TablePtr& params = nullptr);

// Opens a page in a web-view content over the stage, as a link does.
void openPage(const std::string& title, const std::string& url);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKLegalLinks
