#pragma once

// The analytics module "facebook_appevents" over the social network's app-events plug-in
// "plugin.facebook.appevents" (a silent substitute when it is missing), and the source of deferred
// app links. Loading it loads the social client QKFB first, then the plug-in, calls its `init` and
// adds the module to the analytics facade. Events reach the plug-in only in release builds, their
// parameters as JSON text.

#include <map>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKFacebookAppEvents {

inline constexpr const char* kModuleName = "QKFacebookAppEvents";
inline constexpr const char* kName = "facebook_appevents";
inline constexpr const char* kPluginName = "plugin.facebook.appevents";

void load();

// The JSON text of event parameters: nil or a table of numbers, texts and flags ("{}" when empty).
// Raises "parameters must be nil or a table" or "parameters contents must be
// {number,string,boolean}, not <type>".
std::string parametersText(const Value& parameters);
void track(const std::string& name, const Value& parameters);

// The pairs of a link query: pieces between "&", each split at its first "=" into a key of at least
// one character and a value; pieces without "=" are skipped; a repeated key keeps its last value.
std::map<std::string, std::string> queryPairs(const std::string& query);
// Asks the plug-in for the deferred app link; an answer with a text `query` posts the global event
// {name = "QKInstallReferrer", source = "facebookAppEvents", query} and logs "qk_attribution" with
// the query's pairs.
void fetchDeferredAppLink();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKFacebookAppEvents
