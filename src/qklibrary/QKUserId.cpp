/*
 * Keeps an anonymous user id on disk and posts a push token together with that id to the messaging
 * service. onRegister() filters the event and builds the request from registrationAddress(), which
 * joins the host chosen by serviceAddress() with the project id, the user id and the token. No
 * state is held in memory here: the id file and the build settings are consulted again for each
 * registration.
 */
#include "qklibrary/QKUserId.hpp"

#include <regex>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/net/Http.hpp"
#include "platform/net/Url.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNativeInfo.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTagsManager.hpp"

namespace qk::QKUserId {
namespace {

std::string buildSetting(const char* key) {
    auto settings = QKBuildSettingsInfo::get();
    if (!settings || !settings->table) return {};
    Value v = settings->table->get(key);
    return v.isString() ? v.asString() : std::string();
}

// A remote value replaces the build setting only as a bare host, so that it cannot bring a path
// into the address: "a.b:8443" is taken, "a.b/c" falls back.
std::string productionAuthority() {
    try {
        Value remote = QKTagsManager::getString(kProductionEndpointKey);
        if (remote.isString() && isPlainHostAndPort(remote.asString())) return remote.asString();
    } catch (const Error&) {
        // No such remote string: the default endpoint.
    }
    return buildSetting("cloudMessagingEndpoint");
}

}  // namespace

Value getAnonymousUserId() {
    TablePtr ids = QKTableToDisk::read(kIdsFile);
    if (!ids || ids->empty()) {
        const Value installation = QKNativeInfo::getInstallationId();
        if (installation.isNil()) return Value();
        ids = Table::make({{"anonymousUserId", installation}});
        if (!QKTableToDisk::write(ids, kIdsFile)) logWarning("QKUserId: could not store " + std::string(kIdsFile));
        // Reading back returns what the disk really holds; when that fails, the installation id
        // itself is the answer.
        ids = QKTableToDisk::read(kIdsFile);
        if (!ids) return installation;
    }
    return ids->get("anonymousUserId");
}

Environment environment() {
    // Tested first, so a debug build in the simulator is Development and not Staging.
    if (Engine::current().options().simulator) return Environment::Development;
    if (QKGlobals::debug()) return Environment::Staging;
    return Environment::Production;
}

bool isPlainHostAndPort(const std::string& text) {
    static const std::regex plain(
        R"(^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*(:[0-9]{1,5})?$)");
    // The length test comes first and keeps long text away from the regex. "a-b.c:80" matches;
    // "-a.b", "a..b" and "a:" do not.
    return text.size() <= 253 && std::regex_match(text, plain);
}

std::string serviceAddress() {
    switch (environment()) {
        case Environment::Development: return "http://" + buildSetting("cloudMessagingDevelopmentEndpoint");
        case Environment::Staging: return "https://" + buildSetting("cloudMessagingEndpoint");
        case Environment::Production: break;
    }
    return "https://" + productionAuthority();
}

std::string registrationAddress(const std::string& token) {
    auto settings = QKBuildSettingsInfo::get();
    const std::string projectId = settings ? settings->firebaseProjectId : std::string();
    const Value userId = getAnonymousUserId();
    // Encoding keeps a "&" or "=" inside a value from splitting the query; a missing user id is
    // sent as an empty one.
    return serviceAddress() + "/api/v1/token?projectId=" + percentEncode(projectId) +
           "&userId=" + percentEncode(userId.isNil() ? std::string() : userId.toString()) +
           "&firebaseToken=" + percentEncode(token);
}

void onRegister(const Value& event) {
    if (!event.isTable() || event["type"] != Value("firebaseRegistration")) return;
    const Value token = event["token"];
    if (!token.isString()) return;
    HttpRequest request(registrationAddress(token.asString()), "POST");
    // The callback captures nothing, so it needs no object to outlive the request.
    Engine::current().http().request(std::move(request), [](const HttpResponse& r) {
        if (!r.isError) return;
        logError("Network error from the cloud-messaging service: " + r.response);
        QKErrorAnalytics::sendErrorMessage(formatArgs("Firebase Token Registration to FCM failed: %s", r.response));
    });
}

Value makeModule() {
    return Value(Table::make({
        {"getAnonymousUserId", Function::fromValue([](const Values&) { return getAnonymousUserId(); })},
        {"onRegister", Function::fromVoid([](const Values& a) { onRegister(arg(a, 0)); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKUserId
