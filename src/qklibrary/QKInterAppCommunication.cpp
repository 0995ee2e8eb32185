/*
 * Hands the user over to another app by link, with that app's store page as the fallback. Both
 * entry points first turn their argument into a descriptor through resolve and answer false
 * without one. redirectTo then wraps the data with this app's identity, builds the link from the
 * descriptor's scheme, tries it, and logs the outcome before it turns to the store.
 */
#include "qklibrary/QKInterAppCommunication.hpp"

#include "platform/UnhandledError.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKDataAuth.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNativeInfo.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKURLSchemeHandler.hpp"

namespace qk::QKInterAppCommunication {

namespace {

// Without build settings the name is empty, and the payload and the hit are still sent with it.
std::string ownAppName() {
    const auto settings = QKBuildSettingsInfo::get();
    return settings ? settings->appName : std::string();
}

std::string ownBundleId() {
    const auto settings = QKBuildSettingsInfo::get();
    return settings ? settings->bundleId : std::string();
}

}  // namespace

// A table is taken as the descriptor itself, unchecked; another value is a key into the
// configuration module. An entry that is not a table counts as absent.
Value resolve(const Value& app) {
    if (app.isTable()) return app;
    if (app.isNil()) return {};
    const Value config = QKRequire::require(QKGlobals::libConfigPath() + kConfigModule);
    if (!config.isTable()) return {};
    const Value descriptor = config.asTable()->get(app);
    return descriptor.isTable() ? descriptor : Value();
}

bool redirectTo(const Value& app, const Value& data, const Value& options) {
    const Value descriptor = resolve(app);
    if (!descriptor.isTable()) return false;
    // Options that are not a table are replaced by one with an empty "types" table, so secureData
    // receives a table in either case.
    const Value o = options.isTable() ? options : Value(Table::make({{"types", Value(Table::make())}}));
    const auto interAppData = Table::make({{"bundleId", ownBundleId()}, {"appName", ownAppName()}, {"data", data}});
    const TablePtr payload = QKDataAuth::secureData(Value(interAppData), o);
    const std::string scheme = descriptor["scheme"].stringOr("");
    const std::string url = QKURLSchemeHandler::buildURL(scheme, Value(payload));
    // Starts false and changes only when openURL returns, so a call that does not complete counts
    // as not opened and leads to the store page.
    bool opened = false;
    runGuarded([&] { opened = QKStoreRedirector::openURL(url); });
    QKAnalytics::logEvent("qk_cross", Table::make({{"qk_cross_schema", scheme}, {"qk_cross_has_app", opened}}));
    if (!opened) {
        QKAnalytics::sendEventHit(Value("QK-Cross Promotion"), Value("Will open app : " + ownAppName()));
        static_cast<void>(QKStoreRedirector::redirect(QKStoreRedirector::StoreRecord::fromValue(descriptor)));
    }
    return opened;
}

bool isInstalled(const Value& app) {
    const Value descriptor = resolve(app);
    if (!descriptor.isTable() || !descriptor["scheme"].isString()) return false;
    return QKNativeInfo::hasAppInstalled(Value(descriptor["scheme"].asString() + "://"));
}

Value makeModule() {
    return Value(Table::make({
        {"redirectTo", Function::fromVoid([](const Values& a) { redirectTo(arg(a, 0), arg(a, 1), arg(a, 2)); })},
        {"isInstalled", Function::fromValue([](const Values& a) { return Value(isInstalled(arg(a, 0))); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKInterAppCommunication
