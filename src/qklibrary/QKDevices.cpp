/*
 * Turns what the system reports about the device into the platform flags. load gathers the facts
 * through currentFacts, passes them to computeFlags and stores the result as the global, so that
 * later calls only read it back. computeFlags depends on nothing but the facts it is given, so it
 * can also be run with made-up ones.
 */
#include "qklibrary/QKDevices.hpp"

#include <cctype>
#include <cmath>

#include "platform/Engine.hpp"
#include "platform/system/SystemInfo.hpp"
#include "platform/text/Pattern.hpp"

namespace qk::QKDevices {

namespace {

std::string lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, which a plain char may hold,
    // hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

DeviceFacts factsOf(const SystemInfo& info) {
    DeviceFacts facts;
    facts.platform = info.platform();
    facts.legacyPlatformName = info.platformName();
    facts.model = info.model();
    facts.environment = info.environment();
    facts.architecture = info.architecture();
    facts.platformVersion = info.platformVersion();
    facts.displayWidthInInches = info.displayWidthInInches();
    facts.displayHeightInInches = info.displayHeightInInches();
    return facts;
}

}  // namespace

int majorVersionOf(std::string_view version) {
    auto found = pattern::find(version, "%d+");
    if (!found) return 0;
    // The match positions count from 1 and include the end: for "10.3" they are 1 and 2, which
    // gives substr(0, 2).
    std::string_view digits = version.substr(found->start - 1, found->end - found->start + 1);
    // A run of digits too long for an int is no version anyone ships; it counts as none.
    if (digits.size() > 9) return 0;
    return std::stoi(std::string(digits));
}

bool shouldEnableHighP(std::string_view architecture, bool android) {
    for (const char* device : {"iPhone(%d)", "iPod(%d)"}) {
        Values captures = pattern::match(architecture, device);
        if (!captures.empty() && captures[0].isString()) return captures[0].asString()[0] > '4';
    }
    return !android;
}

QKGlobals::PlatformFlags computeFlags(const DeviceFacts& facts) {
    QKGlobals::PlatformFlags flags;
    // Only the fallback name is lower-cased, so the long forms compared below, such as "iphone
    // os", are in lower case.
    flags.name = !facts.platform.empty() ? facts.platform : lower(facts.legacyPlatformName);
    const std::string& name = flags.name;
    flags.android = name == "android";
    flags.ios = name == "ios" || name == "iphone os";
    flags.tvOS = name == "tvos";
    flags.win = name == "win32" || name == "win";
    flags.mac = name == "macos" || name == "mac os x";
    flags.winphone = name == "winphone";
    flags.iPad = facts.model == "iPad" || facts.model == "iPad Simulator";
    flags.kindle = facts.model.rfind("KF", 0) == 0 || facts.model == "Kindle Fire";
    if (flags.android) {
        // A missing side counts as 1 inch, so with neither known the diagonal is about 1.41 and
        // the device is no tablet; 6 by 4 inches gives about 7.2, a tablet.
        const double w = facts.displayWidthInInches.value_or(1);
        const double h = facts.displayHeightInInches.value_or(1);
        flags.tablet = std::sqrt(w * w + h * h) >= 7;
    } else {
        flags.tablet = flags.iPad;
    }
    flags.simulator = facts.environment == "simulator";
    flags.shouldEnableHighP = shouldEnableHighP(facts.architecture, flags.android);
    flags.majorVersion = majorVersionOf(facts.platformVersion);
    return flags;
}

DeviceFacts currentFacts() {
    if (const SystemInfo* info = SystemInfo::current()) return factsOf(*info);
    SystemInfoOptions options;
    options.simulator = Engine::exists() && Engine::current().options().simulator;
    return factsOf(SystemInfo(options));
}

QKGlobals::PlatformFlags load() {
    // A table already stored as the global wins, and the facts are then not read at all.
    if (!QKGlobals::get("platform").isTable()) QKGlobals::setPlatform(computeFlags(currentFacts()));
    return QKGlobals::platform();
}

}  // namespace qk::QKDevices
