/*
 * Turns the runtime's notification and system events into analytics events and hits. The two
 * handlers share one stored value, the close time in the settings file: a suspend or exit writes
 * it, an opened notification reads it to tell how long the user was away, and an application open
 * clears it after a delay. Times are seconds of the engine's wall clock.
 */
#include "qklibrary/QKNotificationAnalytics.hpp"

#include <fmt/format.h>

#include <cmath>

#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/net/Url.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKDataAuth.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKURLSchemeHandler.hpp"

namespace qk::QKNotificationAnalytics {

namespace {

double wallNow() { return Engine::current().wallClock().now(); }

std::string notificationId() {
    // The floor matters, since the format alone would round 1000.7 up to 1001.
    return fmt::format("{:.0f}-{:.14g}", std::floor(wallNow()), Engine::current().random().real());
}

}  // namespace

int daysAway() {
    const Value stored = QKSettingsFile::read(kLastClosedKey);
    if (!stored.isNumber() || !std::isfinite(stored.asNumber())) return -1;
    // 200000 seconds away is 2.31 days and gives 2. A stored time up to a day ahead of the clock
    // still truncates to 0; one further ahead gives a negative count, which the caller handles
    // like a missing time.
    return clampToInt(std::trunc((wallNow() - stored.asNumber()) / 86400));
}

void notificationEvent(const Value& event) {
    if (!event.isTable()) return;
    const Value type = event["type"];
    const bool local = type == Value("local");
    if (!local && type != Value("remote")) return;
    const int days = daysAway();
    const Value custom = event["custom"];
    const Value name = custom.isTable() ? custom["pretty"] : Value();
    const bool named = name.isString();
    const std::string action =
        "Opened app via : " + (named ? name.asString() : std::string(local ? "Unknown" : "Push Notification"));
    auto parameters = Table::make({{"is_local", local ? 1 : 0}, {"notification_id", notificationId()}});
    // Without a name the key is left out, so the fallback words of the action do not turn up as a
    // notification type.
    if (named) parameters->set("notification_type", name);
    QKAnalytics::logEvent(kClickedEvent, parameters);
    if (days >= 0) {
        QKAnalytics::sendEventHit(Value(kNotificationsCategory), Value(action),
                                  Value(fmt::format("Days Away: {:02d}", days)));
    } else {
        QKAnalytics::sendEventHit(Value(kNotificationsCategory), Value(action));
    }
}

std::string senderOf(const std::string& url) {
    const auto payload = QKURLSchemeHandler::decodePayload(url);
    if (!payload) return "Unknown";
    // The app name is read from the authenticated data, not from the raw payload, so a link whose
    // signature fails is reported without the name it claims.
    const auto [valid, data] = QKDataAuth::authenticateData(Value(*payload));
    if (!valid || !data.isTable() || !data["appName"].isString()) return "Unknown";
    return data["appName"].asString();
}

void systemEvent(const Value& event) {
    if (!event.isTable()) return;
    const Value type = event["type"];
    if (type == Value("applicationOpen")) {
        // Later, so that a notification delivered with the open still reads the close time.
        const Function forget =
            Function::fromVoid([](const Values&) { QKSettingsFile::write(kLastClosedKey, Value()); });
        QKTimer::load(kernel::loop())->performWithDelay(kForgetDelayMs, Value(forget), TimerOptions{.tracked = false});
        const Value url = event["url"];
        // The removal is already scheduled here, so an open without a text URL still clears the
        // close time and just sends no hit.
        if (!url.isString()) return;
        const auto parsed = Url::parse(url.asString());
        if (!parsed || !parsed->params) return;
        QKAnalytics::sendEventHit(Value(kCrossPromotionCategory),
                                  Value("Opened app via : " + senderOf(url.asString())));
    } else if (type == Value("applicationSuspend") || type == Value("applicationExit")) {
        // The first close wins: a suspend at 1000.7 stores 1000, and an exit at 5000 without an
        // open in between leaves it at 1000.
        if (QKSettingsFile::read(kLastClosedKey).isNil())
            QKSettingsFile::write(kLastClosedKey, Value(std::floor(wallNow())));
    }
}

void init() {
    Runtime& runtime = kernel::runtime();
    // Fresh functions each call: a second `init` listens twice, as documented.
    runtime.addEventListener("notification", Function::fromVoid([](const Values& a) { notificationEvent(arg(a, 0)); }));
    runtime.addEventListener("system", Function::fromVoid([](const Values& a) { systemEvent(arg(a, 0)); }));
}

Value makeModule() {
    return Value(Table::make({{"init", Function::fromVoid([](const Values&) { init(); })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKNotificationAnalytics
