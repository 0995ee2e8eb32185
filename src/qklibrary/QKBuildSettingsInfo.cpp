/*
 * Reads the build settings JSON once per loop and keeps it both as a typed struct and as the
 * decoded table. get() runs readFile() on first use and caches its answer, null included.
 * readFile() loads the bytes, lets parse() decode and check them, and reports failures to the
 * error analytics. The module loader also goes through get(), so native code and scripts work from
 * one result.
 */
#include "qklibrary/QKBuildSettingsInfo.hpp"

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKBuildSettingsInfo {

namespace {

struct SettingsState {
    explicit SettingsState(Loop&) {}
    // Kept apart from `settings`, because a null there can mean a failed read as well as no read
    // yet.
    bool read = false;
    std::shared_ptr<const BuildSettings> settings;
};

std::shared_ptr<const BuildSettings> readFile() {
    const std::string where = std::string("QKBuildSettingsInfo: the build settings file '") + kFileName + "'";
    auto bytes = Engine::current().files().read(kFileName, BaseDirectory::Resource);
    if (!bytes) {
        QKErrorAnalytics::sendErrorMessage(
            where + (bytes.notFound ? " is missing from the resources" : " could not be read: " + bytes.message));
        return nullptr;
    }
    std::string error;
    auto settings = parse(*bytes, &error);
    if (!settings) {
        QKErrorAnalytics::sendErrorMessage(where + " could not be decoded: " + error);
        return nullptr;
    }
    // A versionCode that is no number is reported but does not reject the file: the other fields
    // stay usable and versionCodeNumber() answers nothing. An absent one is not reported at all.
    if (!settings->versionCode.isNil() && !settings->versionCodeNumber()) {
        QKErrorAnalytics::sendErrorMessage(where + " has a versionCode that is not a number: " +
                                           (settings->versionCode.isString()
                                                ? "\"" + settings->versionCode.asString() + "\""
                                                : settings->versionCode.toString()));
    }
    return std::make_shared<const BuildSettings>(std::move(*settings));
}

}  // namespace

std::optional<double> BuildSettings::versionCodeNumber() const {
    if (versionCode.isNumber()) return versionCode.asNumber();
    if (versionCode.isString()) return numberFromText(versionCode.asString());
    return std::nullopt;
}

bool BuildSettings::usesFeature(std::string_view feature) const {
    for (const std::string& f : usesFeatures)
        if (f == feature) return true;
    return false;
}

std::optional<BuildSettings> parse(std::string_view bytes, std::string* error) {
    std::string reason;
    auto value = json::decode(bytes, &reason);
    if (!value) {
        if (error) *error = reason;
        return std::nullopt;
    }
    // An empty object decodes as an empty table, which is still an object here; an array is not.
    if (!value->isTable() || (value->asTable()->length() > 0)) {
        // A table gets this far only with a positive length, so it can be called a list: `[1, 2]`
        // has length 2 and gives "it holds a list, not an object".
        const std::string held = value->isTable() ? "a list"
                                 : value->isNil() ? "null"
                                                  : "a " + std::string(value->typeName());
        if (error) *error = "it holds " + held + ", not an object";
        return std::nullopt;
    }
    BuildSettings s;
    s.table = value->asTable();
    const OptionReader read(kFileName, Value(s.table));
    // For these texts an absent key becomes "", so callers cannot tell missing from empty.
    // `parseEnvironment` keeps that difference by staying unset.
    s.appName = read.stringOr("appName").value_or("");
    s.buildName = read.stringOr("buildName").value_or("");
    s.bundleId = read.stringOr("bundleId").value_or("");
    s.version = read.stringOr("version").value_or("");
    s.versionCode = read.get("versionCode");
    s.firebaseProjectId = read.stringOr("firebaseProjectId").value_or("");
    if (auto environment = read.stringOr("parseEnvironment")) s.parseEnvironment = *environment;
    // A `usesFeatures` that is no table leaves the list empty, and entries that are no strings are
    // skipped, so neither fails the parse.
    if (Value features = s.table->get("usesFeatures"); features.isTable()) {
        for (const Value& f : features.asTable()->listValues())
            if (f.isString()) s.usesFeatures.push_back(f.asString());
    }
    // The function added below outlives this call, so it captures its own copy of the list instead
    // of referring to `s`.
    std::vector<std::string> features = s.usesFeatures;
    s.table->set("usesFeature", Value(Function([features](const Values& args) -> Values {
                     // Argument 0 is the table itself, as in a method call, so the feature name is
                     // argument 1. Anything but a string there answers false.
                     const Value& feature = arg(args, 1);
                     if (!feature.isString()) return {false};
                     for (const std::string& f : features)
                         if (f == feature.asString()) return {true};
                     return {false};
                 })));
    return s;
}

std::shared_ptr<const BuildSettings> get() {
    auto state = kernel::perLoop<SettingsState>(kernel::loop());
    if (!state->read) {
        // Set before the read, so a failure is not retried, and a call to get() made while the
        // failure is being reported answers null instead of starting a second read.
        state->read = true;
        state->settings = readFile();
    }
    return state->settings;
}

void defineModule(const std::string& libPath) {
    // Null settings become a thrown error here, so loading the module by name fails, while native
    // callers of get() test for null themselves.
    QKRequire::define(libPath + kModuleName, [](const std::string&) -> Value {
        auto settings = get();
        if (!settings)
            throw Error(std::string("QKBuildSettingsInfo: no build settings ('") + kFileName +
                        "' is missing or malformed)");
        return Value(settings->table);
    });
}

}  // namespace qk::QKBuildSettingsInfo
