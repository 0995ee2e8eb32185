/*
 * Turns each tracker call into one log line with a common prefix. No state is kept between calls,
 * so the setters only report what they were given and change nothing in later calls. Hit fields go
 * through text and number, which blank out a wrong type, while the checked setters throw before
 * they print. Dynamic callers reach the operations through the table that defineModule registers.
 */
#include "qklibrary/DummyQKGoogleAnalytics.hpp"

#include "platform/Log.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

namespace {

constexpr const char* kPrefix = "QKAnalytics :: debug :: ";

// Numbers are not converted here, so a number passed as a category or label prints as nothing.
std::string text(const Value& v) { return v.isString() ? v.asString() : std::string(); }
std::string number(const Value& v) { return v.isNumber() ? v.toString() : std::string(); }
void print(const std::string& line) { logInfo(kPrefix + line); }

}  // namespace

void DummyQKGoogleAnalytics::newTracker(const Value& id) {
    if (!id.isString())
        throw Error("DummyQKGoogleAnalytics: newTracker expects a string id, got " + std::string(id.typeName()));
    print("Creating new tracker with id: " + id.asString());
}

void DummyQKGoogleAnalytics::setScreenName(const Value& name) {
    // The check comes before the print, so a rejected name leaves no line in the log.
    if (!name.isString() && !name.isNumber())
        throw Error("DummyQKGoogleAnalytics: setScreenName expects a string or a number, got " +
                    std::string(name.typeName()));
    print("Setting screen name: " + name.toString());
}

void DummyQKGoogleAnalytics::sendViewHit() { print("Sending view hit"); }

void DummyQKGoogleAnalytics::sendEventHit(const Value& category, const Value& action, const Value& label,
                                          const Value& value) {
    // Blank fields keep their separators: category "shop", a nil action and label, and value 3
    // print "shop", three spaces and "3". A value given as the text "3" prints empty.
    print("Sending event hit - " + text(category) + " " + text(action) + " " + text(label) + " " + number(value));
}

void DummyQKGoogleAnalytics::sendSocialHit(const Value& network, const Value& action, const Value& target) {
    print("Sending social hit - " + text(network) + " " + text(action) + " " + text(target));
}

void DummyQKGoogleAnalytics::sendTimingHit(const Value& category, const Value& interval, const Value& name,
                                           const Value& label) {
    print("Sending timing hit - " + text(category) + " " + number(interval) + " " + text(name) + " " + text(label));
}

void DummyQKGoogleAnalytics::sendErrorHit(const Value& description) {
    print("Sending error hit: " + text(description));
}

void DummyQKGoogleAnalytics::dispatchLocalHits() { print("Dispatching local hits"); }

// Answers true whatever setDryRun was given, since the flag is not stored.
Value DummyQKGoogleAnalytics::isDryRunEnabled() {
    print("Is dry run enabled ? yes");
    return Value(true);
}

// Takes a value of any type and prints its text form, without the type check of the numeric
// setters.
void DummyQKGoogleAnalytics::setDryRun(const Value& flag) { print("Setting dry run to " + flag.toString()); }

void DummyQKGoogleAnalytics::setAppOptOut(const Value& flag) { print("Setting opt out to " + flag.toString()); }

void DummyQKGoogleAnalytics::setLocalDispatchPeriod(const Value& period) {
    if (!period.isNumber())
        throw Error("DummyQKGoogleAnalytics: setLocalDispatchPeriod expects a number, got " +
                    std::string(period.typeName()));
    print("Setting dispatch period: " + period.toString());
}

void DummyQKGoogleAnalytics::setSampleRate(const Value& percentage) {
    if (!percentage.isNumber())
        throw Error("DummyQKGoogleAnalytics: setSampleRate expects a number, got " +
                    std::string(percentage.typeName()));
    print("Setting sample rate to " + percentage.toString());
}

void DummyQKGoogleAnalytics::defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) {
        // Each run of this factory makes a new tracker, handed over as a shared_ptr. As trackers
        // hold no state, separate ones behave alike.
        return Value(hitTrackerTable(std::make_shared<DummyQKGoogleAnalytics>()));
    });
}

}  // namespace qk
