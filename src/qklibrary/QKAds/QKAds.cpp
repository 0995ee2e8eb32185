/*
 * Forwards the app's ad calls to the separate ad types and holds the little state they share,
 * chiefly whether the app wants a banner. init finds the address for the store and starts the
 * download; the answer reaches documentAnswered, which checks it and passes it to applyDocument,
 * where the ad types are configured and given their networks. load creates the state and may be
 * called repeatedly, since the work sits in the State constructor. defineModule wraps the same
 * functions for script callers and turns missing or mistyped arguments into defaults.
 */
#include "qklibrary/QKAds/QKAds.hpp"

#include <fmt/format.h>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Json.hpp"
#include "platform/net/Http.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKAds/QKAdsMoreGames.hpp"
#include "qklibrary/QKAds/QKBanner.hpp"
#include "qklibrary/QKAds/QKIncentivizedInterstitial.hpp"
#include "qklibrary/QKAds/QKInterstitial.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKAds {

namespace {

struct State {
    explicit State(Loop&);
    // Records that the app asked for a banner, not that one is visible: it stays true when
    // QKBanner finds no network to show.
    bool showingBanner = false;
    Subscription system;
};

State& state() { return *kernel::perLoop<State>(kernel::loop()); }

State::State(Loop&) {
    QKInterstitial::load();
    QKIncentivizedInterstitial::load();
    QKGlobals::set("kQKAdsIncentivizedInterstitialType", Value(AdConstants::kQKAdsIncentivizedInterstitialType));
    // The subscription is stored in the state so that listening lasts as long as the state does.
    // The handler goes through the facade's hideBanner, which also clears showingBanner.
    system = AdSupport::listenSystemEvents([] { hideBanner(); }, nullptr);
}

// Tells whether the list holds the given type name; a value that is not a table lists nothing, so
// an entry without a type reaches no ad type.
bool listsType(const Value& types, const char* type) {
    if (!types.isTable()) return false;
    for (const Value& t : types.asTable()->listValues()) {
        if (t == Value(type)) return true;
    }
    return false;
}

void applyDocument(const Value& document) {
    const Value configs = document["configs"];
    if (configs.isTable()) {
        // Dummy ads need the document's debug to be exactly true and a debug build. On a simulator
        // the local config can still refuse them through disableDummyOnSimulator; on a device that
        // setting is not consulted.
        const bool honoured =
            configs["debug"] == Value(true) && kernel::isDebug() &&
            (!QKGlobals::platform().simulator ||
             !QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule)["disableDummyOnSimulator"]
                  .truthy());
        if (honoured) {
            // Debug mode has to be switched on before the network entries are read:
            // QKBanner::addNetwork ignores entries while it is on, so only the debug network takes
            // part there.
            AdSupport::print("QKAds :: Warning ::  Using Dummy Ads !!!");
            QKBanner::setDebugMode(true);
            QKInterstitial::setDebugMode(true);
            QKIncentivizedInterstitial::setDebugMode(true);
        }
        // A section that is missing or not a table is skipped, which leaves that ad type with the
        // settings it already has.
        if (configs["banner"].isTable()) QKBanner::setConfiguration(configs["banner"]);
        if (configs["interstitial"].isTable()) QKInterstitial::setConfiguration(configs["interstitial"]);
        if (configs["incentivizedInterstitial"].isTable())
            QKIncentivizedInterstitial::setConfiguration(configs["incentivizedInterstitial"]);
        if (configs["moreGames"].isTable()) QKAdsMoreGames::setConfiguration(configs["moreGames"]);
        if (configs["native"].isTable()) QKNativeAd::setConfiguration(configs["native"]);
    }
    const Value networks = document["networks"];
    if (networks.isTable()) {
        // The checks are independent, not alternatives, so an entry whose type lists both banner
        // and native is registered with both. Entries that are not tables are passed over without
        // ending the loop.
        for (const Value& entry : networks.asTable()->listValues()) {
            if (!entry.isTable()) continue;
            const Value types = entry["type"];
            if (listsType(types, "banner")) QKBanner::addNetwork(entry);
            if (listsType(types, "interstitial")) QKInterstitial::addNetwork(entry);
            if (listsType(types, "moreGames")) QKAdsMoreGames::addNetwork(entry);
            if (listsType(types, "incentivizedInterstitial")) QKIncentivizedInterstitial::addNetwork(entry);
            if (listsType(types, "native")) QKNativeAd::addNetwork(entry);
            // The alert and sound types are only printed; no module receives the entry.
            if (listsType(types, "alert")) AdSupport::print("alert network");
            if (listsType(types, "sound")) AdSupport::print("sound network");
        }
    }
    const Value types = document["types"];
    // Screens come after the loop above, so the networks are already registered when the screen
    // information arrives.
    if (types.isTable() && !types["interstitials"].isNil()) QKInterstitial::addScreensInfo(types["interstitials"]);
    // Runs for any document that is a table, even one with no networks or types.
    QKIncentivizedInterstitial::setup();
    if (types.isTable() && !types["native"].isNil()) QKNativeAd::addScreensInfo(types["native"]);
}

}  // namespace

std::optional<BannerAnchor> anchorNamed(const std::string& name) {
    static const std::vector<std::pair<const char*, BannerAnchor>> anchors = {
        {"topLeft", {0, 0}},      {"topCenter", {0.5, 0}},    {"topRight", {1, 0}},
        {"centerLeft", {0, 0.5}}, {"center", {0.5, 0.5}},     {"centerRight", {1, 0.5}},
        {"bottomLeft", {0, 1}},   {"bottomCenter", {0.5, 1}}, {"bottomRight", {1, 1}},
    };
    // The comparison is exact and case-sensitive: "topleft" gives nothing.
    for (const auto& [n, anchor] : anchors) {
        if (name == n) return anchor;
    }
    return std::nullopt;
}

void load() { static_cast<void>(state()); }

TablePtr hasInterstitialReadyForScreen(const std::string& screen) {
    return QKInterstitial::hasInterstitialReady(screen);
}

void documentAnswered(bool isError, const std::string& body) {
    // Creates the state here as well, because a document can be applied without a preceding init.
    load();
    if (isError || body.empty()) {
        AdSupport::print("QKAds :: Error ::  Download of ads information failed");
        return;
    }
    const auto document = json::decode(body);
    // Valid JSON is not enough: a top-level string or number is refused with the same message,
    // since applyDocument indexes the document by key.
    if (!document || !document->isTable()) {
        AdSupport::print("QKAds :: Error :: Ad info response contained invalid json");
        return;
    }
    applyDocument(*document);
}

void init() {
    load();
    const Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
    // The address stays nil when the config module is absent or not a table, and the isString
    // check below then reports it. The store mapping is passed as null when no "ads" table is
    // defined among the default mappings.
    const Value address =
        config.isTable() ? QKConfigSelectorByStore::indexTable(
                               config.asTable(), QKConfigSelectorByStore::defaultMappings()->get("ads").isTable()
                                                     ? QKConfigSelectorByStore::defaultMappings()->get("ads").asTable()
                                                     : nullptr)
                         : Value();
    const Value persistence = AdSupport::persistence();
    const Value lastImpression = AdSupport::retrieveKey(persistence, "impressionUniqueId");
    // Reports a click remembered in the persisted data. This comes before the address check, so
    // the event is logged even when no document can be requested. Both the impression id and a
    // truthy click flag are needed.
    if (!lastImpression.isNil() && AdSupport::retrieveKey(persistence, "impressionClicked").truthy())
        AdSupport::logEvent("qk_ads_impression_clicked", Table::make({{"qk_impression_id", lastImpression}}));
    if (!address.isString()) {
        const auto store = QKConfigSelectorByStore::getCurrentStore();
        // The store name goes into the message, with "nil" standing in when the current store is
        // unknown.
        QKErrorAnalytics::sendErrorMessage(fmt::format("Missing ads url for store '{}'.", store.value_or("nil")));
        return;
    }
    HttpRequest request(address.asString());
    // The limit must be set before the request is moved into the call below.
    request.maxResponseBytes = kMaxDocumentBytes;
    Engine::current().http().request(std::move(request), [](const HttpResponse& response) {
        documentAnswered(response.isError, response.response);
    });
}

void showBanner() {
    State& s = state();
    // A repeated call does nothing, so it neither draws another network nor restarts the cycling
    // of the banner already requested.
    if (s.showingBanner) return;
    s.showingBanner = true;
    QKBanner::showBanner();
}

void hideBanner() {
    State& s = state();
    // Without a standing request QKBanner is not touched, which makes it harmless for
    // showInterstitial and the system listener to call this unconditionally.
    if (!s.showingBanner) return;
    QKBanner::hideBanner();
    s.showingBanner = false;
}

bool isShowingBanner() { return state().showingBanner; }

void setBannerPosition(double x, double y) {
    // QKBanner hands the position to a network only when it makes a request, so a standing banner
    // is taken down and requested again for the new position to count. The position must be set
    // between the two steps. The new request draws again and may pick another network.
    if (state().showingBanner) {
        hideBanner();
        QKBanner::setBannerPosition(x, y);
        showBanner();
        return;
    }
    QKBanner::setBannerPosition(x, y);
}

void ignorePendingInterstitial() { QKInterstitial::ignorePendingInterstitial(); }

bool showInterstitial(const std::string& screen) {
    // The banner goes first and is not brought back when the interstitial reports false; the app
    // has to call showBanner again.
    hideBanner();
    return QKInterstitial::showInterstitial(screen);
}

// Unlike setBannerPosition, this does not request a standing banner again, so the new anchor
// applies from the next banner request.
void setBannerAnchorPoint(const std::optional<BannerAnchor>& anchor) { QKBanner::setAnchorPoint(anchor); }

void showMoreGames() { QKAdsMoreGames::showMoreGames(); }

bool hasMoreGamesNetwork() { return QKAdsMoreGames::hasMoreGamesNetwork(); }

bool hasIncentivizedOfferAvailable() { return !getIncentivizedOfferTypesAvaible().empty(); }

// The list holds one type at most, and hasIncentivizedOfferAvailable relies on it being empty when
// there is no offer.
std::vector<std::string> getIncentivizedOfferTypesAvaible() {
    if (QKIncentivizedInterstitial::hasOfferAvailable()) return {AdConstants::kQKAdsIncentivizedInterstitialType};
    return {};
}

void showIncentivizedOffer(const Function& callback, const Value& offerType, const Value& options) {
    // The callback is checked before the type, so a call lacking both raises the callback error.
    if (!callback) throw Error("QKAds :: Error :: showIncentivizedInterstitial requires a callback function");
    if (offerType.isNil()) throw Error("QKAds :: Error must specify and incentivedOffer type");
    // An unknown type is ignored silently: no offer is shown and the callback is not called.
    if (offerType != Value(AdConstants::kQKAdsIncentivizedInterstitialType)) return;
    const Value reward = options.isTable() ? options["reward"] : Value();
    // A reward of "50 coins" gives the label "Reward : 50 coins"; options that are not a table, or
    // a reward that is not a string, give "Reward : Unknown".
    const std::string label = reward.isString() ? "Reward : " + reward.asString() : "Reward : Unknown";
    // The callback and the label are captured by value because the offer can finish after this
    // function has returned and its locals are gone.
    QKIncentivizedInterstitial::showIncentivizedInterstitial([callback, label](bool watched) {
        QKUtil::safeCall([&]() -> Values {
            // The analytics hit is sent ahead of the app's callback, so an error raised in the
            // callback cannot prevent it. The callback receives true for a watched ad and false
            // for a skipped one.
            QKAnalytics::sendEventHit(
                Value("QK-Ads"), Value(watched ? "Accepted and Watched Ad" : "Accepted and Skipped Ad"), Value(label));
            return callback({watched});
        });
    });
}

bool hasIncentivizedOfferOnScreen() { return QKIncentivizedInterstitial::isOnScreen(); }

std::optional<QKNativeAd::NativeAd> createNative(const std::string& screen, const Value& options) {
    // Nil options are replaced by an empty table; other values pass through unchanged.
    return QKNativeAd::createNative(screen, options.isNil() ? Value(Table::make()) : options);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        load();
        auto module = Table::make({
            {"hasInterstitialReadyForScreen", Function::fromValue([](const Values& a) {
                 // A missing or non-string screen is looked up as an empty name, and a null table
                 // is turned into nil for the script.
                 const auto ad = hasInterstitialReadyForScreen(arg(a, 0).stringOr(""));
                 return ad ? Value(ad) : Value();
             })},
            {"init", Function::fromVoid([](const Values&) { init(); })},
            {"showBanner", Function::fromVoid([](const Values&) { showBanner(); })},
            {"hideBanner", Function::fromVoid([](const Values&) { hideBanner(); })},
            {"setBannerPosition", Function::fromVoid([](const Values& a) {
                 setBannerPosition(arg(a, 0).numberOr(0), arg(a, 1).numberOr(0));
             })},
            {"ignorePendingInterstitial", Function::fromVoid([](const Values&) { ignorePendingInterstitial(); })},
            {"showInterstitial",
             Function::fromValue([](const Values& a) { return Value(showInterstitial(arg(a, 0).stringOr(""))); })},
            {"setBannerAnchorPoint",
             Function::fromVoid([](const Values& a) { setBannerAnchorPoint(BannerAnchor::fromValue(arg(a, 0))); })},
            {"showMoreGames", Function::fromVoid([](const Values&) { showMoreGames(); })},
            {"hasMoreGamesNetwork", Function::fromValue([](const Values&) { return Value(hasMoreGamesNetwork()); })},
            {"hasIncentivizedOfferAvailable",
             Function::fromValue([](const Values&) { return Value(hasIncentivizedOfferAvailable()); })},
            {"getIncentivizedOfferTypesAvaible", Function::fromValue([](const Values&) {
                 auto list = Table::make();
                 for (const auto& type : getIncentivizedOfferTypesAvaible()) list->append(type);
                 return Value(list);
             })},
            {"showIncentivizedOffer", Function::fromVoid([](const Values& a) {
                 // Something other than a function becomes an empty Function, which
                 // showIncentivizedOffer then rejects with its callback error.
                 showIncentivizedOffer(arg(a, 0).isFunction() ? arg(a, 0).asFunction() : Function(), arg(a, 1),
                                       arg(a, 2));
             })},
            {"hasIncentivizedOfferOnScreen",
             Function::fromValue([](const Values&) { return Value(hasIncentivizedOfferOnScreen()); })},
            {"createNative", Function::fromValue([](const Values& a) {
                 const auto ad = createNative(arg(a, 0).stringOr(""), arg(a, 1));
                 // Scripts get only the view out of the NativeAd, or nil when none was created.
                 return ad ? Value(ad->view) : Value();
             })},
        });
        for (const char* name : {"topLeft", "topCenter", "topRight", "centerLeft", "center", "centerRight",
                                 "bottomLeft", "bottomCenter", "bottomRight"}) {
            // The result is dereferenced without a check, so each name in this loop must also
            // stand in the table of anchorNamed. Scripts then read, for example, bottomCenter as a
            // table with dx 0.5 and dy 1.
            const auto anchor = anchorNamed(name);
            module->set(name, Table::make({{"dx", anchor->dx}, {"dy", anchor->dy}}));
        }
        return Value(module);
    });
}

}  // namespace qk::QKAds
