/*
 * Feeds install attribution into the persistent tag values from two sides. Referrer events pass
 * through onReferrer and parseQuery, a Search Ads answer passes through handleAnswer, and both end
 * in QKTagsManager::pushPersistentValue under the same keys. The listener is in place before a
 * source is asked, so an event posted during the request is still heard. The stored "tracked" mark
 * limits the one-time requests, while listening and the Android request happen whether or not it
 * is set.
 */
#include "qklibrary/QKInstallReferrer.hpp"

#include <algorithm>

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/net/Url.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKFacebookAppEvents.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativePluginLoader.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTagsManager.hpp"

namespace qk::QKInstallReferrer {
namespace {

// One per loop, fetched through kernel::perLoop. The subscription is kept here and not in a local
// of init, so that it outlasts the call that made it.
struct State {
    explicit State(Loop&) {}
    bool started = false;
    Subscription referrers;
};

// The referrer keys and the data-layer keys they feed.
constexpr std::pair<const char*, const char*> kReferrerKeys[] = {
    {"utm_source", "qk_source"}, {"utm_medium", "qk_medium"}, {"utm_campaign", "qk_campaign"}};

// An event without a text query is ignored. Only keys found in the query are pushed:
// "utm_source=a" leaves the medium and campaign values as they were, while "utm_medium=" pushes an
// empty text.
void onReferrer(const Value& event) {
    const Value query = event["query"];
    if (!query.isString()) return;
    const auto pairs = parseQuery(query.asString());
    for (const auto& [referrerKey, layerKey] : kReferrerKeys) {
        if (auto it = pairs.find(referrerKey); it != pairs.end())
            QKTagsManager::pushPersistentValue(Value(layerKey), Value(it->second));
    }
}

}  // namespace

// For example "a=1&&b=2=3&c" gives a -> "1", b -> "2=3" and c -> "": only the first "=" of a piece
// divides it, and a piece without one is a key with an empty value.
std::map<std::string, std::string> parseQuery(std::string_view query) {
    // The pieces below are views into this text, so it has to stay alive and unchanged for the
    // whole loop.
    const std::string text = urlUnescape(query);
    std::map<std::string, std::string> pairs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view piece(text.data() + start, end - start);
        // Advanced before the skips below, otherwise an empty piece would be met again forever.
        // After the last piece this is text.size() + 1, which ends the loop.
        start = end + 1;
        if (piece.empty()) continue;
        // Without a "=" find answers npos, which min cuts down to the length of the piece.
        const std::size_t keyEnd = std::min(piece.find('='), piece.size());
        // A piece that begins with "=" has no key.
        if (keyEnd == 0) continue;
        const std::string_view rest = keyEnd < piece.size() ? piece.substr(keyEnd + 1) : std::string_view();
        pairs[std::string(piece.substr(0, keyEnd))] = std::string(rest);
    }
    return pairs;
}

void init() {
    auto s = kernel::perLoop<State>(kernel::loop());
    if (s->started) return;
    // Set before the work starts, so a call to init made from within one of the steps below
    // returns at once.
    s->started = true;
    // No stored table counts as a first run: the empty table has no "tracked" and the one-time
    // sources are asked.
    TablePtr info = QKTableToDisk::read(kInfoFile);
    if (!info) info = Table::make();
    s->referrers = Engine::current().runtime().listen(
        kEventName, Function::fromVoid([](const Values& a) { onReferrer(arg(a, 0)); }));
    // Stands before the "tracked" check, so the plug-in is asked on later runs too. A plug-in
    // without a "request" function is passed over.
    if (QKGlobals::platform().android) {
        QKNativePluginLoader::PluginRequest request;
        request.pluginName = kPluginName;
        request.functions = {"request"};
        request.noErrorMessage = true;
        const Value plugin = QKNativePluginLoader::loadPlugin(request).plugin;
        if (Value op = fieldOf(plugin, "request"); op.isFunction()) op.asFunction()({});
    }
    if (info->get("tracked").truthy()) return;
    if (TablePtr store = QKGlobals::QKStore(); store && store->get("apple").truthy()) {
        // init hands the plug-in its answer handler, so it has to come before the fetch that leads
        // to an answer.
        QKSearchAdsAttribution::init();
        QKSearchAdsAttribution::fetchSearchAdsInfo();
    }
    QKFacebookAppEvents::fetchDeferredAppLink();
    // The mark says that the sources were asked, not that they answered. If it cannot be stored,
    // the failure is only logged.
    info->set("tracked", true);
    if (!QKTableToDisk::write(info, kInfoFile))
        logWarning("QKInstallReferrer: could not store " + std::string(kInfoFile));
}

Value makeModule() {
    return Value(Table::make({{"init", Function::fromVoid([](const Values&) { init(); })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKInstallReferrer

namespace qk::QKSearchAdsAttribution {
namespace {

// Loads through the plug-in loader at each call; callers look up the function they need and do
// nothing when it is absent.
Value plugin() {
    QKNativePluginLoader::PluginRequest request;
    request.pluginName = kPluginName;
    request.functions = {"init", "fetchSearchAdsInfo"};
    request.silent = true;
    return QKNativePluginLoader::loadPlugin(request).plugin;
}

}  // namespace

void handleAnswer(const Value& answer) {
    if (!answer.isString()) return;
    // Only an object: a list decodes to a table too.
    const std::string& text = answer.asString();
    // Leading white space is allowed before the brace; a text of nothing else gives npos and is
    // dropped.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] != '{') return;
    const std::optional<Value> decoded = json::decode(text);
    if (!decoded || !decoded->isTable()) return;
    TablePtr details = Table::make();
    for (const auto& [key, value] : decoded->asTable()->entries()) {
        if (!key.isString()) continue;
        std::string name = key.asString();
        // "iad-keyword" becomes "iad_keyword", the form looked up below. Keys that differ only in
        // "-" and "_" fall together, and the one visited last stays.
        std::replace(name.begin(), name.end(), '-', '_');
        details->set(Value(name), value);
    }
    // Pushed for an object of whatever content, even an empty one; medium and campaign follow only
    // when their details are present.
    QKTagsManager::pushPersistentValue(Value("qk_source"), Value("iad_search_ads"));
    if (Value keyword = details->get("iad_keyword"); !keyword.isNil())
        QKTagsManager::pushPersistentValue(Value("qk_medium"), keyword);
    if (Value campaign = details->get("iad_campaign_name"); !campaign.isNil())
        QKTagsManager::pushPersistentValue(Value("qk_campaign"), campaign);
    QKAnalytics::logEvent("qk_attribution", details, "firebase");
}

void init() {
    if (Value op = fieldOf(plugin(), "init"); op.isFunction())
        op.asFunction()({Value(Function::fromVoid([](const Values& a) { handleAnswer(arg(a, 0)); }))});
}

void fetchSearchAdsInfo() {
    if (Value op = fieldOf(plugin(), "fetchSearchAdsInfo"); op.isFunction()) op.asFunction()({});
}

Value makeModule() {
    return Value(
        Table::make({{"init", Function::fromVoid([](const Values&) { init(); })},
                     {"fetchSearchAdsInfo", Function::fromVoid([](const Values&) { fetchSearchAdsInfo(); })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKSearchAdsAttribution
