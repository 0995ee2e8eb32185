/*
 * Decides at launch between first-time setup and migration, and notes whether the launch is an
 * install or an update. What getVersion answers picks the path: nothing leads init to the setup
 * entries, a number leads it to forwardToVersion, which runs the fixtures still due. Both paths
 * record their progress through setVersion, so the settings store rather than memory tells the
 * next launch where to go on. The config is read on the first call of state(), so init needs no
 * earlier load(), but it raises when no config table was found.
 */
#include "qklibrary/QKVersion.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/WallClock.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::QKVersion {

namespace {

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    TablePtr config;
    // Set by init on an install and kept in memory alone, so it is false before init has run and
    // again at the next launch.
    bool firstSession = false;
    bool reportedInvalidVersion = false;
};

std::shared_ptr<State> state() {
    auto s = kernel::perLoop<State>(kernel::loop());
    if (!s->loaded) {
        // Set before the loading starts, so that a config module which calls back into this code
        // while it is being required gets the state as it is instead of starting the load again.
        s->loaded = true;
        Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
        // Anything but a table leaves config null. init raises on that, while forwardToVersion
        // goes on as if there were no fixtures and canForwardToVersion answers false.
        if (config.isTable()) s->config = config.asTable();
        QKSettingsFile::load();
        QKGlobals::set("kQKVersionNumber", Value(kVersionNumberKey));
    }
    return s;
}

// A function that returns nothing counts as having answered nil, so a fixture without a return
// value is taken as failed.
Value first(const Values& values) { return values.empty() ? Value() : values[0]; }

// The function a table entry {module, <field>} names, or nil.
Value namedFunction(const Value& entry, const char* field) {
    Value module = QKRequire::globalRequire(entry["module"].toString());
    return fieldOf(module, entry[field].isString() ? entry[field].asString() : entry[field].toString());
}

std::string buildVersionText() {
    auto settings = QKBuildSettingsInfo::get();
    // The text is used only when the settings table really holds a string. "Unknown" is otherwise
    // logged and compared like a real version, so such a build still reports its install just
    // once.
    if (settings && settings->table->get("version").isString()) return settings->version;
    return "Unknown";
}

}  // namespace

void load() { state(); }

bool init() {
    const TablePtr config = state()->config;
    if (!config) throw Error("ERROR : QKVersion : init - QKVersionConfig not found!");
    // Must be read before the branches below, since both can store a version. Read after them, a
    // fresh install would look like an app that ran before.
    const bool hadVersion = !getVersion().isNil();
    if (hadVersion) {
        // A config without a numeric version gives 0. With 3 stored, that is an older target, so
        // the walk only logs a warning and the data stays at 3.
        forwardToVersion(config->get("version").numberOr(0));
    } else {
        Value setup = config->get("initialSetup");
        if (setup.isTable()) {
            for (const Value& entry : setup.asTable()->listValues()) {
                if (entry.isFunction()) {
                    entry.asFunction()({});
                } else if (entry.isTable()) {
                    // An entry whose module has no such function is passed over here, whereas
                    // loadFixture raises for the same case.
                    Value function = namedFunction(entry, "init");
                    if (function.isFunction()) function.asFunction()({});
                }
            }
        }
        // Written after the setup entries, so when one of them raises this line is not reached and
        // the setup is not marked as done. It raises itself if the configured version is not a
        // number.
        setVersion(config->get("version"));
    }

    const std::string buildVersion = buildVersionText();
    const Value logged = QKSettingsFile::read(kLoggedVersionKey);
    // An install needs both signs: no logged build and no data version. With data version 4 stored
    // but no logged build, the nil differs from the build text and the launch counts as an update.
    // Logged "1.2" under build "1.3" is an update too, and equal texts report nothing.
    if (logged.isNil() && !hadVersion) {
        state()->firstSession = true;
        QKAnalytics::sendEventHit(Value("QK-General"), Value("Install"), Value(buildVersion));
        QKSettingsFile::write(kLoggedVersionKey, Value(buildVersion));
        const WallClock& clock = Engine::current().wallClock();
        // One reading of the clock serves both settings, so the number and the text describe the
        // same moment.
        const double now = clock.now();
        QKSettingsFile::write(kInstallTimeKey, Value(std::floor(now)));
        QKSettingsFile::write(kInstallLocalDateTimeKey, Value(clock.format(kLocalDateTimeFormat, now)));
    } else if (logged != Value(buildVersion)) {
        QKAnalytics::sendEventHit(Value("QK-General"), Value("Update"), Value(buildVersion));
        QKSettingsFile::write(kLoggedVersionKey, Value(buildVersion));
    }
    return hadVersion;
}

void forwardToVersion(double target) {
    const TablePtr config = state()->config;
    Value stored = getVersion();
    if (!stored.isNumber())
        throw Error("ERROR : QKVersion : forwardToVersion - no data version is stored (got " +
                    std::string(stored.typeName()) + ")");
    const double version = stored.asNumber();
    if (target < version) {
        logInfo("WARNING : QKVersion : forwardToVersion - update version is older that current version!");
        return;
    }
    // Catches NaN, which passes the comparison above because every comparison with it is false,
    // and positive infinity. Negative infinity has already returned as an older target.
    if (!std::isfinite(target))
        throw Error("ERROR : QKVersion : forwardToVersion - expected a finite version (got " +
                    Value(target).toString() + ")");
    // Steps of one version each, up to the first whole version at or above the target. A step
    // without a fixture has nothing to do, so the walk goes from fixture to fixture: storing the
    // version before each one is what the empty steps before it would have stored, and the walk
    // costs one step per fixture however far apart the versions are.
    const double last = std::ceil(target);
    const Value fixtures = config ? config->get("fixtures") : Value();
    std::vector<double> numbers;
    if (fixtures.isTable())
        fixtures.asTable()->forEach([&](const Value& key, const Value& value) {
            // Keeps the fixtures that are still due. With 3 stored and a target of 6, the keys 2,
            // 4 and 6 give 4 and 6, since 2 lies behind the stored version. A fractional target is
            // rounded up first, so 4.5 takes in fixture 5.
            if (key.isInteger() && key.asNumber() > version && key.asNumber() <= last && !value.isNil())
                numbers.push_back(key.asNumber());
            return true;
        });
    // Each fixture builds on the data the one before it left, so they must run in ascending order,
    // whatever order the table hands out its keys.
    std::sort(numbers.begin(), numbers.end());
    double at = version;
    for (const double number : numbers) {
        // With 3 stored, fixtures 4 and 8 and a target of 10, fixture 4 runs at once because 4 - 1
        // is not above 3, and 4 is stored. Then 7 is stored, 8 runs and is stored, and the line
        // after the loop stores 10. If 8 fails, 7 remains and the next launch begins with 8.
        if (number - 1 > at) {
            at = number - 1;
            setVersion(Value(at));
        }
        // Any answer that is not truthy stops the walk, also the nil of an entry that is neither
        // function nor table. init still goes on afterwards to the install and update report.
        if (!loadFixture(fixtures[Value(number)]).truthy()) {
            QKErrorAnalytics::sendErrorMessage(formatArgs("Fixture #%d failed!", number));
            return;
        }
        at = number;
        setVersion(Value(at));
    }
    if (at < last) setVersion(Value(last));
}

bool canForwardToVersion(double version) {
    const TablePtr config = state()->config;
    const Value configured = config ? config->get("version") : Value();
    // Compares with the configured version alone; the stored one plays no part. With 5 configured,
    // 5 is accepted and 6 is not.
    return configured.isNumber() && version <= configured.asNumber();
}

Value loadFixture(const Value& fixture) {
    if (fixture.isFunction()) return first(fixture.asFunction()({}));
    if (fixture.isTable()) {
        Value function = namedFunction(fixture, "load");
        if (!function.isFunction())
            throw Error("ERROR : QKVersion : loadFixture - load method " + fixture["load"].toString() + " not found!");
        return first(function.asFunction()({}));
    }
    return {};
}

Value getVersion() {
    auto s = state();
    Value stored = QKSettingsFile::read(kVersionNumberKey);
    if (stored.isNil() || (stored.isInteger() && stored.asNumber() >= 0)) return stored;
    // Versions are whole numbers from 0 up, one per fixture. Anything else cannot be walked from (a
    // huge negative one never reaches the target, a fraction misses every fixture), so it reads as
    // no version: the launch runs the initial setup and stores the configured version over it.
    if (!s->reportedInvalidVersion) {
        s->reportedInvalidVersion = true;
        QKErrorAnalytics::sendErrorMessage(
            formatArgs("QKVersion: the stored data version is not a whole number >= 0 (got %s %s); read as no version",
                       stored.typeName(), stored.toString()));
    }
    return {};
}

void setVersion(const Value& version) {
    // The check is for a number only. Callers should pass a whole number from 0 up, because
    // getVersion reads a stored 2.5 or -1 back as no version.
    if (!version.isNumber())
        throw Error("ERROR : QKVersion : setVersion - expected number on version (got " +
                    std::string(version.typeName()) + "instead)!");
    // Called for its effect: the first use loads the settings store, which has to happen before
    // the write.
    state();
    QKSettingsFile::write(kVersionNumberKey, version);
}

bool isFirstSession() { return state()->firstSession; }
// Written on the install path of init alone, so an app that already had a data version when it
// first logged its build has no install time.
Value getInstallTime() { return QKSettingsFile::read(kInstallTimeKey); }
Value getInstallLocalDateTime() { return QKSettingsFile::read(kInstallLocalDateTimeKey); }

Value makeModule() {
    auto m = Table::make();
    auto fn = [&](const char* name, std::function<Values(const Values&)> body) {
        m->set(name, Value(Function(std::move(body))));
    };
    fn("init", [](const Values&) { return Values{Value(init())}; });
    fn("forwardToVersion", [](const Values& a) {
        forwardToVersion(arg(a, 0).asNumber());
        return Values{};
    });
    fn("canForwardToVersion", [](const Values& a) { return Values{Value(canForwardToVersion(arg(a, 0).asNumber()))}; });
    fn("loadFixture", [](const Values& a) { return Values{loadFixture(arg(a, 0))}; });
    fn("getVersion", [](const Values&) { return Values{getVersion()}; });
    fn("setVersion", [](const Values& a) {
        setVersion(arg(a, 0));
        return Values{};
    });
    fn("isFirstSession", [](const Values&) { return Values{Value(isFirstSession())}; });
    fn("getInstallTime", [](const Values&) { return Values{getInstallTime()}; });
    fn("getInstallLocalDateTime", [](const Values&) { return Values{getInstallLocalDateTime()}; });
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) {
        load();
        return makeModule();
    });
}

}  // namespace qk::QKVersion
