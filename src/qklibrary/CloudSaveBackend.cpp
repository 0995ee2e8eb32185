/*
 * Puts one block of save bytes into one of three interchangeable stores and reads it back. Two
 * backends forward to dynamic tables, a loaded plug-in and a library from the plug-in registry,
 * and look the wanted function up by name on each call; an absent function comes back as an empty
 * Function, which is tested before use. The third backend works on a local file and delivers its
 * answer through a timer. Answers from the dynamic tables pass through loadedFrom, so callers get
 * the same Loaded shape from each backend.
 */
#include "qklibrary/CloudSaveBackend.hpp"

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Files.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKNativePluginLoader.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk::CloudSaveBackends {
namespace {

constexpr const char* kUnavailableReasons = "UnavailableReasons";

// Without any build settings the answer is false, so a backend gated on a feature then reports
// itself as not usable in this build.
bool buildUses(std::string_view feature) {
    const auto settings = QKBuildSettingsInfo::get();
    return settings && settings->usesFeature(feature);
}

// Folds three cases into one empty Function: a value that is not a table, a missing entry and an
// entry that is not a function. Callers need a single test before the call.
Function functionOf(const Value& table, const char* name) {
    const Value f = table.isTable() ? table.asTable()->get(name) : Value();
    return f.isFunction() ? f.asFunction() : Function();
}

// An answer {success, data} as a load result: only bytes in a text count as data.
CloudSaveBackend::Loaded loadedFrom(const Value& answer) {
    // Starts as a failure without data, which is what a non-table answer returns. The two fields
    // are then read independently: {success = true, data = 5} gives success with no data, so a
    // caller has to check both.
    CloudSaveBackend::Loaded loaded;
    if (!answer.isTable()) return loaded;
    loaded.success = answer["success"].truthy();
    if (const Value data = answer["data"]; data.isString()) loaded.data = data.asString();
    return loaded;
}

Function callbackFunction(CloudSaveBackend::LoadCallback callback) {
    return Function::fromVoid([callback = std::move(callback)](const Values& a) { callback(loadedFrom(arg(a, 0))); });
}

class ICloud final : public CloudSaveBackend {
public:
    ICloud() {
        QKNativePluginLoader::PluginRequest request;
        request.pluginName = kICloudPlugin;
        request.functions = {"save", "load", "isAvailable"};
        // Kept whatever it holds: functionOf checks for a table on each use, so a plug-in that did
        // not load needs no special path here.
        plugin_ = QKNativePluginLoader::loadPlugin(request).plugin;
    }
    std::string name() const override { return "icloud"; }
    void save(const std::string& data) override {
        if (Function f = functionOf(plugin_, "save")) f({Value(Table::make({{"data", Value(data)}}))});
    }
    void load(LoadCallback callback) override {
        if (Function f = functionOf(plugin_, "load"))
            f({Value(Table::make({{"callback", callbackFunction(std::move(callback))}}))});
    }
    bool isAvailableForThisPlatform() override { return buildUses("icloud"); }
    bool isAvailable() override {
        const Function f = functionOf(plugin_, "isAvailable");
        return f && arg(f({}), 0).truthy();
    }
    std::optional<std::string> getStringFor(const std::string& key) override {
        // The key completes the name of the text: "UnavailableReasons" looks up "QKCloudSave
        // iCloud UnavailableReasons".
        return QKI18n::text(formatArgs("QKCloudSave iCloud %s", key));
    }

private:
    Value plugin_;
};

class GoogleGameNetwork final : public CloudSaveBackend {
public:
    std::string name() const override { return "googleplaygameservices_savedgames"; }
    void save(const std::string& data) override {
        request({Value("saveData"), Value(Table::make({{"data", Value(data)}}))});
    }
    void load(LoadCallback callback) override {
        // Refused before any request goes out. An empty std::function would otherwise throw only
        // when the answer arrives, far from the caller that passed it.
        if (!callback) throw Error("GoogleGameNetworkCloudSave: load needs a callback");
        // The answer event carries the saved bytes; a failed answer has no success.
        Function listener = Function::fromVoid([callback = std::move(callback)](const Values& a) {
            const Value event = arg(a, 0);
            Loaded loaded = loadedFrom(event);
            // An explicit success, even false, is kept. Only when the field is missing is it
            // derived from the error fields: {data = "abc"} becomes a success, while {errorCode =
            // 5} or {isError = true} stays a failure.
            if (event.isTable() && event["success"].isNil())
                loaded.success = !event["isError"].truthy() && event["errorCode"].isNil();
            callback(loaded);
        });
        request({Value("receiveData"), Value(Table::make({{"listener", listener}}))});
    }
    bool isAvailableForThisPlatform() override { return buildUses("googleplaygameservices_savedgames"); }
    bool isAvailable() override { return arg(request({Value("isConnected")}), 0).truthy(); }
    std::optional<std::string> getStringFor(const std::string& key) override {
        return QKI18n::text(formatArgs("QKCloudSave GooglePlayGameServicesSavedGames %s", key));
    }

private:
    // The library's `request`; nothing when the build has no such library.
    static Values request(const Values& args) {
        // Looked up again for each request and not cached, so the registry's current state
        // decides.
        Plugins* plugins = Plugins::current();
        const Value library = plugins ? plugins->find(kGameNetworkLibrary) : Value();
        const Function f = functionOf(library, "request");
        return f ? f(args) : Values{};
    }
};

class Dummy final : public CloudSaveBackend {
public:
    std::string name() const override { return "dummy"; }
    void save(const std::string& data) override {
        // A failed write is logged by the file service; the next load answers what is on disk.
        static_cast<void>(Engine::current().files().write(kDummyFileName, BaseDirectory::Caches, data));
    }
    void load(LoadCallback callback) override {
        // The file is read now and not when the timer fires, so a save made during the delay does
        // not change an answer already on its way.
        FileResult<std::string> read = Engine::current().files().read(kDummyFileName, BaseDirectory::Caches);
        Loaded loaded;
        loaded.success = read.ok;
        // A file that reads as empty still gives success with an empty string; a failed read gives
        // no data at all.
        if (read.ok) loaded.data = std::move(read.value);
        // The timer holds the answer and the callback until it fires.
        QKTimer::current()->performWithDelay(
            kDummyAnswerDelayMs,
            Value(Function::fromVoid([callback = std::move(callback), loaded](const Values&) { callback(loaded); })));
    }
    bool isAvailableForThisPlatform() override { return QKGlobals::platform().simulator; }
    bool isAvailable() override { return true; }
    std::optional<std::string> getStringFor(const std::string& key) override {
        if (key == kUnavailableReasons) return std::string("Weird, on simulator it's always available...");
        return std::nullopt;
    }
};

}  // namespace

std::shared_ptr<CloudSaveBackend> makeICloud() { return std::make_shared<ICloud>(); }
std::shared_ptr<CloudSaveBackend> makeGoogleGameNetwork() { return std::make_shared<GoogleGameNetwork>(); }
std::shared_ptr<CloudSaveBackend> makeDummy() { return std::make_shared<Dummy>(); }

// The simulator test comes first, so the store is not even asked there. An unknown store is an
// empty optional, which equals neither name and falls through to null; callers must check for
// that.
std::shared_ptr<CloudSaveBackend> forThisBuild() {
    if (QKGlobals::platform().simulator) return makeDummy();
    const std::optional<std::string> store = QKConfigSelectorByStore::getCurrentStore();
    if (store == "apple") return makeICloud();
    if (store == "google") return makeGoogleGameNetwork();
    return nullptr;
}

}  // namespace qk::CloudSaveBackends
