/*
 * Opens an app's store page by trying the native popup first and the web address second.
 * `redirect` reads the chosen store, offers the popup where that store has one, and falls back to
 * `webFallbackURL` when the popup answers false. Both routes go through `showPopup` and `openURL`,
 * which prefer a replacement kept in the per-loop state over the engine's native call. The module
 * table wraps `redirect` for callers that pass a plain record.
 */
#include "qklibrary/QKStoreRedirector.hpp"

#include "platform/Engine.hpp"
#include "platform/native/Native.hpp"
#include "platform/net/Url.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKStoreRedirector {

namespace {

struct State {
    explicit State(Loop&) {}
    NativeStorePages pages;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// Store ids may be written as numbers, so those become text; a value of another type, nil
// included, becomes an empty string instead of an error.
std::string textOf(const Value& v) {
    if (v.isString()) return v.asString();
    if (v.isNumber()) return v.toString();
    return {};
}

bool hasStorePopup(const std::string& store) { return store == "apple" || store == "google" || store == "amazon"; }

// A query value in its standard form: the unreserved characters stay, every other byte is escaped.
std::string escapeQueryValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Explicit ASCII ranges keep the result independent of the locale, and bytes of multi-byte
        // characters fall outside them, so they are escaped one at a time.
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        out += unreserved ? std::string(1, c) : urlEscape(std::string_view(&c, 1));
    }
    return out;
}

}  // namespace

StoreRecord StoreRecord::fromValue(const Value& record) {
    StoreRecord r;
    r.appleID = textOf(record["appleID"]);
    r.nookAppEAN = textOf(record["nookAppEAN"]);
    r.bundleID = textOf(record["bundleID"]);
    return r;
}

std::string webFallbackURL(const std::string& store, const std::string& package) {
    // The empty result is the signal for "no web page" that `redirect` tests before it calls the
    // opener.
    if (store != "amazon" || package.empty()) return {};
    return std::string("http://") + kAmazonWebHost + kAmazonWebPath + "?p=" + escapeQueryValue(package);
}

bool redirect(const StoreRecord& store) {
    const std::optional<std::string> current = QKConfigSelectorByStore::getCurrentStore();
    if (!current) return false;
    if (hasStorePopup(*current)) {
        // The current store is the sole entry of the supported list, so on "google" the popup is
        // not offered "amazon" as well.
        auto options = Table::make({{"iOSAppId", store.appleID},
                                    {"nookAppEAN", store.nookAppEAN},
                                    {"androidAppPackageName", store.bundleID},
                                    {"supportedAndroidStores", Value(Table::list({Value(*current)}))}});
        if (showPopup("appStore", Value(options))) return true;
    }
    const std::string url = webFallbackURL(*current, store.bundleID);
    // The emptiness test comes first so that the opener is not called without an address: "google"
    // with a failed popup ends here with false.
    return !url.empty() && openURL(url);
}

// The whole set is replaced at once, so a member left empty goes back to the engine's call even if
// an earlier set had filled it.
void setNativeStorePages(NativeStorePages pages) { state()->pages = std::move(pages); }

bool canShowPopup(const std::string& popup) {
    const auto& replaced = state()->pages.canShowPopup;
    return replaced ? replaced(popup) : Engine::current().native().canShowPopup(popup);
}

bool showPopup(const std::string& popup, const Value& options) {
    const auto& replaced = state()->pages.showPopup;
    return replaced ? replaced(popup, options) : Engine::current().native().showPopup(popup, options);
}

bool openURL(const std::string& url) {
    const auto& replaced = state()->pages.openURL;
    return replaced ? replaced(url) : Engine::current().native().openURL(url);
}

Value makeModule() {
    auto m = Table::make();
    m->set("redirect",
           Value(Function([](const Values& a) { return Values{Value(redirect(StoreRecord::fromValue(arg(a, 0))))}; })));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKStoreRedirector
