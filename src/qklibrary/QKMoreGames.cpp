/*
 * Opens a page of other apps in a web view and decides what becomes of the links followed there. A
 * per-loop state, built on first use, holds the game's config and the page now open. open() leaves
 * the offer to the host or to an ad network where one serves it; else it stops the previous page,
 * builds a new one with a link filter and a close handler, and stores it before starting it. The
 * filter answers at once, the closing it asks for runs in a delayed call, and the close handler
 * clears the stored page.
 */
#include "qklibrary/QKMoreGames.hpp"

#include "platform/Engine.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKAds/QKAds.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKMoreGames {

namespace {

// One instance per loop. `config` holds a table from construction on, so open() reads it without a
// null check; `page` starts nil and is set by open().
struct State {
    explicit State(Loop&);
    TablePtr config;
    Value page;
};

State& state() { return *kernel::perLoop<State>(kernel::loop()); }

// A config that is absent or not a table is replaced by an empty one, so its `url` reads as
// missing and the address falls back to an empty string.
State::State(Loop&) {
    QKGlobals::set(AdConstants::kMoreGamesClosedNotification, Value(AdConstants::kMoreGamesClosedNotification));
    QKGlobals::set(AdConstants::kMoreGamesOpenedNotification, Value(AdConstants::kMoreGamesOpenedNotification));
    const Value found = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
    if (found.isTable()) {
        config = found.asTable();
    } else {
        AdSupport::print("WARNING : QKMoreGamesConfig not found");
        config = Table::make();
    }
}

// `object:gameObject_start()` and the like: a game object's own lifecycle (a display object carries
// it as a feature, not as a field), else the field a table carries.
void callMethod(const Value& object, const char* name) {
    // Other operation names fall through to the field lookup, even for a game object. There the
    // object is passed as the first argument, and a field that is not a function makes the call do
    // nothing.
    if (const auto gameObject = QKGameObject::of(object)) {
        const std::string_view operation(name);
        if (operation == "gameObject_start") return gameObject->start();
        if (operation == "gameObject_stop") return gameObject->stop();
    }
    const Value f = fieldOf(object, name);
    if (f.isFunction()) f.asFunction()({object});
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The web scheme and "://" a link starts with ("https://"), or nothing.
std::optional<std::string> webScheme(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        if (startsWith(url, scheme)) return std::string(scheme);
    }
    return std::nullopt;
}

bool isAppStoreLink(const std::string& url) {
    for (const char* host : {"itunes.apple.com/", "apps.apple.com/"}) {
        if (const auto scheme = webScheme(url); scheme && startsWith(url, *scheme + host)) return true;
        if (startsWith(url, std::string("itms-apps://") + host)) return true;
    }
    return false;
}

std::optional<std::string> googlePlayId(const std::string& url) {
    const auto scheme = webScheme(url);
    const bool web = scheme && startsWith(url, *scheme + "play.google.com");
    if (!web && !startsWith(url, "market://")) return std::nullopt;
    const auto at = url.find("?id=");
    if (at == std::string::npos) return std::nullopt;
    const auto start = at + 4;
    const auto end = url.find('?', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The page is looked up when the call fires, not captured here, so one closed in the meantime is
// nil and is left alone. The delay lets the link filter return its answer before its page is
// stopped.
void closePageLater() {
    AdSupport::after(
        1,
        [] {
            const Value page = state().page;
            if (!page.isNil()) callMethod(page, "gameObject_stop");
        },
        true);
}

}  // namespace

// Building the state is the whole effect: it publishes the notification names and reads the
// config. Later calls find it built.
void load() { static_cast<void>(state()); }

Value openPage() { return state().page; }

LinkDecision filterLink(const Value& event) {
    LinkDecision decision;
    // A failed request is not loaded, but the page stays open. An event without an address goes on
    // as "", matches no rule below and is loaded.
    if (!event["errorCode"].isNil()) {
        decision.load = false;
        return decision;
    }
    const std::string url = event["url"].stringOr("");
    if (startsWith(url, "vantor:close")) {
        return {false, true, std::nullopt};
    }
    if (isAppStoreLink(url)) {
        std::string target = url;
        if (const auto scheme = webScheme(url)) target = "itms-apps://" + url.substr(scheme->size());
        return {false, true, target};
    }
    if (const auto id = googlePlayId(url)) return {false, true, "market://details?id=" + *id};
    return decision;
}

void open(const std::optional<std::string>& given) {
    State& s = state();
    QKAnalytics::sendEventHit(Value("QK-General"), Value("Opened More Games"));
    AdSupport::logEvent("qk_opened_more_games", nullptr);
    if (QKGlobals::platform().winphone) {
        kernel::runtime().dispatchEvent(Table::make({{"name", "WP8-WPMoreGames"}}));
        return;
    }
    AdSupport::notify(AdConstants::kMoreGamesOpenedNotification);
    if (QKAds::hasMoreGamesNetwork()) {
        QKAds::showMoreGames();
        return;
    }
    // This has to come before the new page is stored: `page` holds a single content, and the
    // earlier one could no longer be reached through it.
    if (!s.page.isNil()) callMethod(s.page, "gameObject_stop");
    std::string address = given.value_or(s.config->get("url").stringOr(""));
    const TablePtr store = QKGlobals::QKStore();
    // The suffix starts with '&', so it continues a query the address already has: "?a=1" becomes
    // "?a=1&store=amz". An address given by the caller gets it too.
    if (store && store->get("amazon").truthy()) address += "&store=amz";

    const Value webview = QKRequire::require(QKGlobals::libPath() + kWebviewModule);
    const Value make = webview["new"];
    if (!make.isFunction()) return;
    // The event is the second argument. The returned value tells the web view whether to load the
    // address, which is why closing is only scheduled here.
    auto filter = Function::fromValue([](const Values& a) {
        const LinkDecision decision = filterLink(arg(a, 1));
        if (decision.closePage) closePageLater();
        if (decision.openOutside) static_cast<void>(Engine::current().native().openURL(*decision.openOutside));
        return Value(decision.load);
    });
    // `page` is cleared when it is the content being closed or when no content is passed, so a
    // late close of an earlier page does not forget a newer one. The closed signal goes out either
    // way.
    auto onClose = Function::fromVoid([](const Values& a) {
        const Value content = arg(a, 0);
        if (auto display = content.as<DisplayObject>()) display->removeSelf();
        else callMethod(content, "removeSelf");
        State& st = state();
        if (st.page == content || content.isNil()) st.page = Value();
        AdSupport::notify(AdConstants::kMoreGamesClosedNotification);
    });
    auto params = Table::make({
        {"title", "More Games"},
        {"stylesheet",
         Table::make({{"text", Table::make({{"Title", Table::make({{"font", "system"},
                                                                   {"size", 20},
                                                                   {"color", Table::list({1, 1, 1, 1})}})}})}})},
        {"urlRequestListener", filter},
        {"link", address},
        {"onClose", onClose},
    });
    const Value content = arg(make.asFunction()({Value(), Value(params)}), 0);
    // Stored before the start, so a close that happens during the start clears it; stored
    // afterwards, `page` would keep a closed content.
    s.page = content;
    // The content is made with no parent; the page shows on the stage, and its onClose takes it off.
    if (const auto display = content.as<DisplayObject>(); display && !display->parent()) {
        Engine::current().stage().insert(display);
    }
    callMethod(content, "gameObject_start");
}

// An argument that is not a string counts as no address, and open() then uses the `url` of the
// config.
void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        load();
        return Value(Table::make({{"open", Function::fromVoid([](const Values& a) {
                                       open(arg(a, 0).isString() ? std::optional<std::string>(arg(a, 0).asString())
                                                                 : std::nullopt);
                                   })}}));
    });
}

}  // namespace qk::QKMoreGames
