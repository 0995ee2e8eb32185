/*
 * Bridges the typed network contract and modules written as dynamic tables, and keeps each
 * network's configuration. Callbacks are converted in both directions: typed ones become table
 * functions when an adapter calls `init`, and table functions become typed ones when a dynamic
 * caller supplies them. `TableNetworkModule` looks up its table's functions at the moment of each
 * call, passes the arguments in dynamic form and reads the first result back into a C++ type.
 * Configuration is stored per type and per screen, and read field by field with the screen's value
 * first.
 */
#include "qklibrary/QKAds/NetworkModule.hpp"

#include "platform/OptionReader.hpp"

namespace qk {

namespace {

// An empty body is tolerated at call time, and arguments a module passes are ignored.
Function voidFunction(std::function<void()> body) {
    return Function::fromVoid([body = std::move(body)](const Values&) {
        if (body) body();
    });
}

// A first argument that is missing or no table reaches the body as null, so the typed callback has
// to cope with a null ad object.
Function adObjectFunction(std::function<void(const TablePtr&)> body) {
    return Function::fromVoid([body = std::move(body)](const Values& a) {
        if (body) body(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr);
    });
}

// Answers an empty `std::function` for anything but a function, so callers can test whether a
// callback was given. The lambda holds the function itself, not the table it came from, so later
// changes to that table have no effect.
std::function<void()> callVoid(const Value& f) {
    if (!f.isFunction()) return {};
    return [fn = f.asFunction()] { fn({}); };
}

// A null ad object is passed on as an empty value, so the dynamic side still receives one
// argument.
std::function<void(const TablePtr&)> callWithAdObject(const Value& f) {
    if (!f.isFunction()) return {};
    return [fn = f.asFunction()](const TablePtr& ad) { fn({ad ? Value(ad) : Value()}); };
}

}  // namespace

// Callbacks that are not set get no key at all, so a module can test for a key's presence. The
// functions hold copies of the callbacks and may outlive this object.
TablePtr NetworkCallbacks::toTable() const {
    auto callbacks = Table::make();
    if (blockUI) callbacks->set("blockUI", voidFunction(blockUI));
    if (close) callbacks->set("close", voidFunction(close));
    if (click) callbacks->set("click", voidFunction(click));
    if (invalidate) callbacks->set("invalidate", adObjectFunction(invalidate));
    if (available) callbacks->set("available", adObjectFunction(available));
    if (fail) callbacks->set("fail", voidFunction(fail));
    return Table::make({{type, callbacks}});
}

NetworkCallbacks NetworkCallbacks::fromTable(const TablePtr& byType, const std::string& type) {
    NetworkCallbacks c;
    c.type = type;
    const Value entry = byType ? byType->get(type) : Value();
    // With no table for the type, the result still carries the type but has every callback empty.
    if (!entry.isTable()) return c;
    c.blockUI = callVoid(entry["blockUI"]);
    c.close = callVoid(entry["close"]);
    c.click = callVoid(entry["click"]);
    c.invalidate = callWithAdObject(entry["invalidate"]);
    c.available = callWithAdObject(entry["available"]);
    c.fail = callVoid(entry["fail"]);
    return c;
}

// Nothing means "no anchor", which differs from an anchor at 0, 0. A missing fraction counts as 0:
// {dx = 0.5} gives 0.5, 0.
std::optional<BannerAnchor> BannerAnchor::fromValue(const Value& anchor) {
    if (!anchor.isTable()) return std::nullopt;
    OptionReader read("anchor", anchor);
    return BannerAnchor{read.numberOr("dx", 0), read.numberOr("dy", 0)};
}

// Replaces the type's whole configuration: a field left empty in the new one does not keep its
// former value.
void NetworkModule::addConfiguration(const std::string& type, NetworkConfiguration configuration) {
    typeConfig_[type] = configuration;
}

void NetworkModule::addExtraConfiguration(const std::string& type, const std::string& screen,
                                          NetworkConfiguration configuration) {
    // May be partly filled; the empty fields are answered from the type's configuration by
    // `getConfigurationField`.
    screenConfig_[type][screen] = configuration;
}

namespace {
std::optional<double> fieldOf(const NetworkConfiguration& c, NetworkField field) {
    switch (field) {
        case NetworkField::weight: return c.weight;
        case NetworkField::backfillPriority: return c.backfillPriority;
        case NetworkField::tryNextTime: return c.tryNextTime;
    }
    // Reached only for a value outside the enum. The switch has no default, so a compiler can warn
    // when a new field is left out.
    return std::nullopt;
}
}  // namespace

std::optional<double> NetworkModule::getConfigurationField(const std::string& type,
                                                           const std::optional<std::string>& screen,
                                                           NetworkField field) const {
    if (screen) {
        if (const auto byType = screenConfig_.find(type); byType != screenConfig_.end()) {
            if (const auto s = byType->second.find(*screen); s != byType->second.end()) {
                // The fallback works per field, not per screen. With a screen that sets just
                // backfillPriority 2 and a type with weight 10 and backfillPriority 1, asking for
                // that screen gives weight 10 and backfillPriority 2.
                if (auto value = fieldOf(s->second, field)) return value;
            }
        }
    }
    if (const auto t = typeConfig_.find(type); t != typeConfig_.end()) return fieldOf(t->second, field);
    return std::nullopt;
}

// Never null: the table is made on the first request, and the same one is answered from then on,
// so keys written through it are kept.
TablePtr NetworkModule::extraConfig(const std::string& type) {
    auto& table = extraConfig_[type];
    if (!table) table = Table::make();
    return table;
}

// `offers` looks functions up by these names, while the adapter's methods pass their own literals
// to `method`. The two spellings must stay equal, or an operation would be offered and then not
// found.
const char* NetworkModuleNames::of(NetworkModule::Operation operation) {
    using O = NetworkModule::Operation;
    switch (operation) {
        case O::simulateAutoCache: return "simulateAutoCache";
        case O::showBanner: return "showBanner";
        case O::hideBanner: return "hideBanner";
        case O::prepareInterstitial: return "prepareInterstitial";
        case O::displayInterstitial: return "displayInterstitial";
        case O::getPreparedInterstitial: return "getPreparedInterstitial";
        case O::validateCache: return "validateCache";
        case O::prepareIncentivizedInterstitial: return "prepareIncentivizedInterstitial";
        case O::showIncentivizedInterstitial: return "showIncentivizedInterstitial";
        case O::enableMoreGamesCache: return "enableMoreGamesCache";
        case O::showMoreGames: return "showMoreGames";
        case O::prepareNative: return "prepareNative";
        case O::createNative: return "createNative";
    }
    return "";
}

// The table is dereferenced without a check in the methods below, so it must not be null. It is
// shared, not copied: functions added to it later are picked up.
TableNetworkModule::TableNetworkModule(TablePtr module) : module_(std::move(module)) {}

bool TableNetworkModule::offers(Operation operation) const {
    return module_->get(NetworkModuleNames::of(operation)).isFunction();
}

// Answers no values when the table lacks the function, which callers read as "nothing" or false.
// An operation's callback is then not called either, so `offers` has to be asked before waiting
// for one.
Values TableNetworkModule::method(const char* name, Values args) {
    const Value f = module_->get(name);
    if (!f.isFunction()) return {};
    // Puts the table in front as the receiver: {screen, callback} arrives as (table, screen,
    // callback).
    args.insert(args.begin(), Value(module_));
    return f.asFunction()(args);
}

bool TableNetworkModule::init(const Value& networkParams, const NetworkCallbacks& callbacks) {
    const Value f = module_->get("init");
    if (!f.isFunction()) return false;
    // Goes around `method` because `init` takes no receiver: its first argument is the network
    // parameters, its second the callbacks under their type key.
    return arg(f.asFunction()({networkParams, Value(callbacks.toTable())}), 0).truthy();
}

bool TableNetworkModule::isAvailable() const {
    const Value f = module_->get("isAvailable");
    return f.isFunction() && arg(f.asFunction()({}), 0).truthy();
}

void TableNetworkModule::simulateAutoCache(const std::string& type) { method("simulateAutoCache", {type}); }

namespace {
// Holds a copy of the callback, as a module may answer long after the prepare call returned, and
// more than once.
Function onPreparedFunction(const NetworkModule::OnPrepared& onPrepared) {
    return Function::fromVoid([onPrepared](const Values& a) {
        if (onPrepared) onPrepared(arg(a, 0).truthy(), arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr);
    });
}
}  // namespace

void TableNetworkModule::showBanner(double x, double y, const std::optional<BannerAnchor>& anchor,
                                    const OnLoaded& onLoaded) {
    Value anchorValue;
    // Without an anchor the value stays empty but is still passed, which keeps the callback in its
    // fixed place after x, y and the anchor.
    if (anchor) anchorValue = Table::make({{"dx", anchor->dx}, {"dy", anchor->dy}});
    method("showBanner", {x, y, anchorValue, Function::fromVoid([onLoaded](const Values& a) {
                              if (!onLoaded) return;
                              std::optional<std::string> name;
                              // A name that is no string is treated as absent, which means the
                              // answer is for the current network.
                              if (arg(a, 1).isString()) name = arg(a, 1).asString();
                              onLoaded(arg(a, 0).truthy(), name);
                          })});
}

void TableNetworkModule::hideBanner() { method("hideBanner", {}); }

void TableNetworkModule::prepareInterstitial(const std::string& screen, const OnPrepared& onPrepared) {
    method("prepareInterstitial", {screen, onPreparedFunction(onPrepared)});
}

void TableNetworkModule::displayInterstitial(const TablePtr& adObject, const std::string& screen) {
    method("displayInterstitial", {adObject, screen});
}

TablePtr TableNetworkModule::getPreparedInterstitial(const std::string& screen) {
    const Value answer = arg(method("getPreparedInterstitial", {screen}), 0);
    return answer.isTable() ? answer.asTable() : nullptr;
}

bool TableNetworkModule::validateCache(const TablePtr& adObject) {
    // A table without this check accepts every ad, as the base class does. Without this line the
    // empty answer of `method` would read as false and reject them all.
    if (!offers(Operation::validateCache)) return true;
    return arg(method("validateCache", {adObject}), 0).truthy();
}

void TableNetworkModule::prepareIncentivizedInterstitial(const OnPrepared& onPrepared) {
    method("prepareIncentivizedInterstitial", {onPreparedFunction(onPrepared)});
}

void TableNetworkModule::showIncentivizedInterstitial(const TablePtr& adObject, const OnClosed& onClosed) {
    method("showIncentivizedInterstitial", {adObject, Function::fromVoid([onClosed](const Values& a) {
                                                // A module that closes without an argument counts as
                                                // not watched, so a reward needs an explicit truthy
                                                // value.
                                                if (onClosed) onClosed(arg(a, 0).truthy());
                                            })});
}

void TableNetworkModule::enableMoreGamesCache() { method("enableMoreGamesCache", {}); }

void TableNetworkModule::showMoreGames() { method("showMoreGames", {}); }

void TableNetworkModule::prepareNative(const std::string& screen, const OnPrepared& onPrepared) {
    method("prepareNative", {screen, onPreparedFunction(onPrepared)});
}

std::optional<NativeAdView> TableNetworkModule::createNative(const TablePtr& adObject, const std::string& screen,
                                                             const Value& options) {
    const Value answer = arg(method("createNative", {adObject, screen, options}), 0);
    NativeAdView view;
    Value getInfo;
    if (auto object = answer.as<DisplayObject>()) {
        view.view = object;
        // Looked up once, when the view is built; a `getInfo` set on the object later is not seen.
        getInfo = object->getProperty("getInfo");
    } else {
        // Only a display object is a view: anything else is a failed build.
        return std::nullopt;
    }
    if (getInfo.isFunction()) {
        // Captures the display object too, since `getInfo` is called with it as receiver; the
        // view's `getInfo` therefore keeps the object alive. When the object has no such function
        // the field stays empty, so it must be tested before a call.
        view.getInfo = [f = getInfo.asFunction(), answer] {
            const Value info = arg(f({answer}), 0);
            return info.isTable() ? info.asTable() : nullptr;
        };
    }
    return view;
}

}  // namespace qk
