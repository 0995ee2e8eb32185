#include "qklibrary/QKPluginWrappers/QKPubNative.hpp"

#include <cmath>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/native/NativeAdClient.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNativeInfo.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKPubNative {

namespace {

// The most units an icon side may take: twice it must still be a whole number of the request.
constexpr double kMaxIconSide = 1e6;

std::string settingText(const char* key) {
    const auto settings = QKBuildSettingsInfo::get();
    if (!settings || !settings->table) return {};
    return settings->table->get(key).stringOr("");
}

std::string bundleId() {
    const auto settings = QKBuildSettingsInfo::get();
    return settings ? settings->bundleId : std::string();
}

// A request parameter's value as it is sent; nothing for a value no text can stand for.
std::optional<std::string> parameterText(const Value& value) {
    if (value.isString() || value.isNumber() || value.isBool()) return value.toString();
    return std::nullopt;
}

DeliveredNativeAdPtr deliveredAd(const TablePtr& adObject) {
    return adObject ? adObject->get("ad").as<DeliveredNativeAd>() : nullptr;
}

}  // namespace

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool Network::offers(Operation operation) const {
    return operation == Operation::prepareNative || operation == Operation::createNative;
}

bool Network::init(const Value& networkParams, const NetworkCallbacks&) {
    if (ready_) return true;
    const TablePtr params = networkParams.isTable() ? networkParams.asTable() : Table::make();
    if (!params->get("screens").isTable()) params->set("screens", Table::make());
    if (!params->get("app_token").isString()) throw Error("PubNative: app_token missing");
    params_ = params;
    ready_ = true;
    return true;
}

TablePtr Network::screenEntry(const std::string& screen) const {
    if (!params_) return Table::make();
    const Value entry = params_->get("screens")[screen];
    return entry.isTable() ? entry.asTable() : Table::make();
}

std::optional<std::pair<double, double>> Network::iconSize(const std::string& screen) const {
    const Value size = screenEntry(screen)->get("icon_size");
    if (!size.isTable()) return std::nullopt;
    const Value width = size["width"], height = size["height"];
    if (!width.isNumber() || !height.isNumber()) return std::nullopt;
    const double w = width.asNumber(), h = height.asNumber();
    // Twice each side becomes a whole number of the request: a side that is not finite, or past
    // any icon's size, cannot be asked for.
    if (!std::isfinite(w) || !std::isfinite(h) || std::abs(w) > kMaxIconSide || std::abs(h) > kMaxIconSide)
        return std::nullopt;
    return std::pair{w, h};
}

void Network::prepareNative(const std::string& screen, const OnPrepared& onPrepared) {
    auto self = std::static_pointer_cast<Network>(shared_from_this());
    NativeAdRequest request(settingText(kEndpointSetting));
    request.addParameter("app_token", params_ ? params_->get("app_token").stringOr("") : std::string());
    request.addParameter("bundle_id", bundleId());
    request.addParameter("ad_count", "1");
    if (QKGlobals::platform().android) {
        if (auto id = parameterText(QKNativeInfo::getAdvertisingId()))
            request.addParameter("android_advertiser_id", *id);
    }

    const auto size = iconSize(screen);
    if (!size) {
        // The timer holds the module and the answer until it fires.
        AdSupport::after(
            0,
            [self, onPrepared] {
                if (onPrepared) onPrepared(false, nullptr);
            },
            true);
        return;
    }
    const Value parameters = screenEntry(screen)->get("parameters");
    if (parameters.isTable()) {
        for (const auto& [name, value] : parameters.asTable()->entries()) {
            const auto text = parameterText(value);
            if (name.isString() && text) request.addParameter(name.asString(), *text);
        }
    }
    if (!request.parameter("banner_size")) request.addParameter("banner_size", kDefaultBannerSize);
    request.addParameter("icon_size", formatString("%dx%d", {size->first * 2, size->second * 2}));

    // The client holds the module and the answer until it has answered.
    request.start([self, screen, onPrepared](const NativeAdAnswer& answer) {
        if (!onPrepared) return;
        if (answer.error) {
            onPrepared(false, nullptr);
            return;
        }
        // An answer without ads has nothing to show: it fails rather than reading an ad that is not
        // there.
        const DeliveredNativeAdPtr ad = answer.ads.empty() ? nullptr : answer.ads.front();
        if (!ad) {
            onPrepared(false, nullptr);
            return;
        }
        // The icon is read from the caches directory by its name: only a plain file name stays
        // inside it.
        if (!isPlainFileName(ad->icon)) {
            logWarning("PubNative: an ad's icon is no plain file name: '" + ad->icon + "'");
            onPrepared(false, nullptr);
            return;
        }
        onPrepared(true,
                   Table::make(
                       {{"screen", screen}, {"image", ad->icon}, {"ad", Value(std::static_pointer_cast<Object>(ad))}}));
    });
}

std::optional<NativeAdView> Network::createNative(const TablePtr& adObject, const std::string& screen, const Value&) {
    const DeliveredNativeAdPtr ad = deliveredAd(adObject);
    if (!ad) return std::nullopt;
    const std::string image = adObject->get("image").stringOr("");
    if (!isPlainFileName(image)) {
        logWarning("PubNative: an ad's icon is no plain file name: '" + image + "'");
        return std::nullopt;
    }
    const auto size = iconSize(screen);
    if (!size) return std::nullopt;
    auto icon = display::newImageRect(nullptr, image, size->first, size->second, BaseDirectory::Caches);
    // A missing icon (the image loader has said which) builds nothing, and counts no impression.
    if (!icon) return std::nullopt;

    auto group = std::make_shared<Group>();
    // Inserting moves it from the stage, where it was made (removing it would finish it).
    group->insert(icon);
    icon->setPosition(0, 0);
    group->setProperty("image", Value(std::static_pointer_cast<Object>(icon)));
    group->setProperty("open", Function::fromVoid([ad](const Values&) {
                           if (ad->open) ad->open();
                       }));
    group->setAnchorChildren(true);

    const TablePtr data = ad->data ? ad->data : Table::make();
    auto info = [data] {
        return Table::make({{AdConstants::nativeAdInfo::kAdTitle, data->get("title")},
                            {AdConstants::nativeAdInfo::kAdDescription, data->get("description")},
                            {AdConstants::nativeAdInfo::kAdRating, data->get("store_rating")}});
    };
    group->setProperty("getInfo", Function::fromValue([info](const Values&) { return Value(info()); }));

    // Building the group counts as the impression.
    if (ad->confirmImpression) ad->confirmImpression();
    return NativeAdView{group, info};
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(std::make_shared<Network>()); });
}

}  // namespace qk::QKPubNative
