/*
 * Backs saves up and restores them through one State kept per loop, which `init` fills and on
 * which the other operations depend. A backup runs from the timer, or from a caller, through the
 * availability check to `commit` and the backend's `save`. A restore runs through callbacks:
 * `restore` starts the backend's load, `loaded` sorts the answer, and the confirmation's
 * `onAccept` leads to `applyRestore`. The periodic setting lives in the settings file, apart from
 * the State, so it can be on while no timer runs.
 */
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKCloudSave.hpp"

#include <memory>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/Subscription.hpp"
#include "platform/native/Native.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/CloudSaveBackend.hpp"
#include "qklibrary/QKActivityIndicator.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSaveArchive.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKVersion.hpp"

namespace qk::QKCloudSave {
namespace {

constexpr const char* kWhere = "QKCloudSave";

struct State {
    explicit State(Loop&) {}
    bool initialised = false;
    Config config;
    std::shared_ptr<CloudSaveBackend> backend;
    // A non-null pointer means that the timer runs: `isPeriodicCommitRunning` tests nothing else,
    // so whoever cancels the timer must also reset this.
    PausableTimerPtr periodicTimer;
    // The wait for the game network on the Google store.
    std::vector<Subscription> waiting;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// Raises until `init` has finished. The local pointer ends on return, so the reference relies on
// the per-loop store owning the state; use it within the call and do not keep it.
State& initialised() {
    const auto s = state();
    if (!s->initialised) throw Error("QKCloudSave not initialized");
    return *s;
}

void hit(const char* action, const Value& label = {}) { QKAnalytics::sendEventHit(kHitCategory, action, label); }

// Skips an empty function. `onDataFailure` needs this, because `restore` gives it no default.
void call(const Function& f, const Values& args = {}) {
    if (f) f(args);
}

std::string text(const char* key) { return QKI18n::text(key); }

// `message` is a text key and is localised here, while `buttons` must come already localised.
void alert(const char* message, std::vector<std::string> buttons, Alerts::Listener listener = {}) {
    Engine::current().native().alerts().show(text("QKCloudSave Title"), text(message), std::move(buttons),
                                             std::move(listener));
}

Function defaultLoadFailure() {
    return Function::fromVoid(
        [](const Values&) { alert("QKCloudSave Restore Failure", {text("QK Generic Confirm")}); });
}

Function defaultArchiveIncompatible() {
    return Function::fromVoid(
        [](const Values&) { alert("QKCloudSave Incompatible Save", {text("QK Generic Confirm")}); });
}

Function defaultConfirmation() {
    return Function::fromVoid([](const Values& a) {
        // `onAccept` is held by the alert's listener, and with it the decoded files, until the
        // alert is answered. `answer.index` counts from 1, so the order of the two buttons decides
        // which one restores.
        const Value request = arg(a, 0);
        const Value onAccept = request.isTable() ? request["onAccept"] : Value();
        alert("QKCloudSave Restart Request Description",
              {text("QKCloudSave Restart Request Confirm"), text("QKCloudSave Restart Request Reject")},
              [onAccept](const AlertAnswer& answer) {
                  // Only the first button accepts; the second, or closing the alert, does nothing.
                  if (answer.action == AlertAnswer::Action::Clicked && answer.index == 1 && onAccept.isFunction())
                      onAccept.asFunction()({});
              });
    });
}

void applyRestore(const QKSaveArchive::Files& files, const Function& onDataFailure) {
    // The hit goes out before the write because a successful write ends the app; the lines after
    // the write serve the failure.
    hit("Restore Apply");
    const QKSaveArchive::RestoreResult result = QKSaveArchive::writeDecodedArchiveToDiskAndExit(files);
    if (result) return;
    QKErrorAnalytics::sendErrorMessage(formatArgs("Cloud Save restore write failed: %s", result.message));
    call(onDataFailure);
}

// Sorts the backend's answer into one outcome. Each failing branch returns after its callback, so
// a single callback of the options is called per answer.
void loaded(const RestoreOptions& options, const CloudSaveBackend::Loaded& answer) {
    QKActivityIndicator::setActivityIndicator(false);
    if (!answer.success || !answer.data) {
        hit("Restore Load Failure");
        QKErrorAnalytics::sendErrorMessage("Cloud Save restore load failed");
        call(options.onLoadFailure);
        return;
    }
    std::optional<QKSaveArchive::Decoded> decoded;
    try {
        decoded = QKSaveArchive::decodeArchive(*answer.data);
    } catch (const Error& e) {
        // The flag silences the hit and the error report only; `onDataFailure` is still called.
        if (!options.disableLogDataFailure) {
            hit("Decode Archive Failure");
            QKErrorAnalytics::sendErrorMessage(formatArgs("Cloud Save decode archive failed: %s", e.message()));
        }
        call(options.onDataFailure);
        return;
    }
    // Only a thrown Error counts as damaged data. An empty result gives a nil version, hence no
    // number, and ends as incompatible. Past this check `decoded` is therefore known to be set,
    // and the code below dereferences it without a test.
    const Value version = decoded ? decoded->contentsVersion : Value();
    const std::optional<double> number = numberIn(version, Finite::Required);
    if (!number || !QKVersion::canForwardToVersion(*number)) {
        hit("Restore Invalid Data");
        QKErrorAnalytics::sendErrorMessage("Cloud Save restore with invalid data");
        call(options.onArchiveIncompatible);
        return;
    }
    hit("Restore Has Data");
    // The files move to shared storage because `onAccept` may run long after this function has
    // returned; copies of the function then share one set of files.
    auto files = std::make_shared<QKSaveArchive::Files>(std::move(decoded->files));
    const Function onDataFailure = options.onDataFailure;
    const Function onAccept =
        Function::fromVoid([files, onDataFailure](const Values&) { applyRestore(*files, onDataFailure); });
    // Information that is not a table becomes an empty one, so the listener can index it without a
    // check.
    const Value information = decoded->gameInformation.isTable() ? decoded->gameInformation : Value(Table::make());
    call(options.onConfirmationRequested,
         {Value(Table::make({{"onAccept", onAccept}, {"gameInformation", information}}))});
}

void stopPeriodicCommit() {
    const auto s = state();
    if (s->periodicTimer) s->periodicTimer->cancel();
    s->periodicTimer.reset();
}

// Availability is tested at every tick because `commit` raises without it. The switch-off comes
// before the notification, so listeners already find the setting false and the timer gone.
void periodicCommitOnce() {
    if (isCurrentlyAvailable()) {
        commit();
        return;
    }
    setPeriodicCommitEnabled(false);
    QKNotification::shared()->notify(Value(Table::list({"QKCloudSave", "PeriodicSaveFailed"})));
}

void startPeriodicCommit() {
    const auto s = state();
    // Stopping first keeps a repeated start from leaving two timers running.
    stopPeriodicCommit();
    // The timer is stored before the first commit on purpose: if cloud save is unavailable,
    // `periodicCommitOnce` cancels this very timer. In the reverse order the timer would start
    // after the switch-off and go on. With the default interval, commits fall at 0, 300 and 600
    // seconds, and so on.
    s->periodicTimer =
        QKTimer::current()->performWithDelay(s->config.periodicSaveIntervalInMilliseconds,
                                             Value(Function::fromVoid([](const Values&) { periodicCommitOnce(); })),
                                             TimerOptions{.iterations = 0, .tracked = true});
    periodicCommitOnce();
}

// A listener of one hub path {a, b}, as a definition table.
Value onSignal(const char* a, const char* b, std::function<void()> body) {
    // For example, "QKGameNetwork" and "Connected" give {QKGameNetwork = {Connected = function}};
    // the event's arguments are dropped.
    return Value(Table::make(
        {{a, Value(Table::make({{b, Function::fromVoid([body = std::move(body)](const Values&) { body(); })}}))}}));
}

void tryPeriodicCommitAtInit() {
    const auto s = state();
    if (QKConfigSelectorByStore::getCurrentStore() != "google") {
        startPeriodicCommit();
        return;
    }
    // Drops both subscriptions, whichever signal comes first. It fetches the state anew instead of
    // capturing `s`, so that no listener keeps alive the state that holds its subscription.
    const auto endWait = [] { state()->waiting.clear(); };
    s->waiting.push_back(QKNotification::shared()->subscribe(onSignal("QKGameNetwork", "Connected", [endWait] {
        // The wait ends before the start, so a later reconnection does not restart the timer and
        // commit again.
        endWait();
        startPeriodicCommit();
    })));
    s->waiting.push_back(QKNotification::shared()->subscribe(onSignal("QKGameNetwork", "Error", endWait)));
}

}  // namespace

Config Config::fromValue(const Value& config) {
    OptionReader read(kWhere, config);
    Config c;
    c.periodicSaveIntervalInMilliseconds =
        read.number("periodicSaveIntervalInMilliseconds", kDefaultPeriodicSaveInterval);
    // Written as a negated comparison so that NaN is refused along with 0 and negative numbers; a
    // test for `<= 0` would let NaN through.
    if (!(c.periodicSaveIntervalInMilliseconds > 0))
        throw Error(formatArgs("QKCloudSave: `periodicSaveIntervalInMilliseconds` must be above 0, got %s",
                               Value(c.periodicSaveIntervalInMilliseconds).toString()));
    c.skipPeriodicCommit = read.flag("skipPeriodicCommit", false);
    return c;
}

RestoreOptions RestoreOptions::fromValue(const Value& options) {
    OptionReader read(kWhere, options);
    // A nil field gives an empty function, which `restore` can replace by a default; any other
    // value that is not a function raises.
    const auto function = [&read](const char* field) {
        const Value f = read.get(field);
        if (!f.isNil() && !f.isFunction())
            throw Error(formatArgs("QKCloudSave: `%s` must be a function, got %s", field, f.toString()));
        return f.isFunction() ? f.asFunction() : Function();
    };
    RestoreOptions o;
    o.onConfirmationRequested = function("onConfirmationRequested");
    o.onLoadFailure = function("onLoadFailure");
    o.onArchiveIncompatible = function("onArchiveIncompatible");
    o.onDataFailure = function("onDataFailure");
    o.disableLogDataFailure = read.flag("disableLogDataFailure", false);
    return o;
}

void init(const Config& config) {
    const auto s = state();
    // A second call returns silently and its config is ignored.
    if (s->initialised) return;
    try {
        // Loaded before the state is touched, so a failure leaves it uninitialised and `init` can
        // be called again.
        QKSaveArchive::load();
    } catch (const Error& e) {
        throw Error(std::string("QKSaveArchive must exist: ") + e.message());
    }
    s->config = config;
    s->backend = CloudSaveBackends::forThisBuild();
    // Must be set before the periodic start below, whose immediate commit asks
    // `isCurrentlyAvailable`, which raises while this is false.
    s->initialised = true;
    if (getPeriodicCommitEnabled() && !config.skipPeriodicCommit) tryPeriodicCommitAtInit();
}

void commit() {
    // The check also proves that the backend is not null, which the `save` call below relies on.
    if (!isCurrentlyAvailable()) throw Error("Attempting to commit when cloud save is not available");
    QKNotification::shared()->notify(Value(Table::list({"kQKCommitDataToDisk"})));
    initialised().backend->save(QKSaveArchive::createEncodedArchiveFromDisk());
}

void restore(RestoreOptions options) {
    if (!isCurrentlyAvailable()) throw Error("Attempting to restore when cloud save is not available");
    // The defaults are filled in before the load, because the callback takes its own copy of the
    // options. `onDataFailure` may stay empty.
    if (!options.onConfirmationRequested) options.onConfirmationRequested = defaultConfirmation();
    if (!options.onLoadFailure) options.onLoadFailure = defaultLoadFailure();
    if (!options.onArchiveIncompatible) options.onArchiveIncompatible = defaultArchiveIncompatible();
    hit("Restore Request");
    QKActivityIndicator::setActivityIndicator(true);
    initialised().backend->load([options](const CloudSaveBackend::Loaded& answer) { loaded(options, answer); });
}

bool isAvailableForThisPlatform() {
    State& s = initialised();
    return s.backend && s.backend->isAvailableForThisPlatform();
}

// A build without a backend reads as unavailable, but a call before `init` raises.
bool isCurrentlyAvailable() {
    State& s = initialised();
    return s.backend && s.backend->isAvailable();
}

// The hit is sent on every call, the setting written only when it changes. Passing true while the
// timer runs restarts the interval and commits at once.
void setPeriodicCommitEnabled(bool flag) {
    hit("Changed Periodic Commit", Value(flag ? "true" : "false"));
    if (flag != getPeriodicCommitEnabled()) QKSettingsFile::write(kPeriodicCommitSetting, Value(flag));
    if (flag) startPeriodicCommit();
    else stopPeriodicCommit();
}

// Reads the settings file and not the State, so it also works before `init`, which itself consults
// it.
bool getPeriodicCommitEnabled() { return QKSettingsFile::read(kPeriodicCommitSetting, Value(false)).truthy(); }

// Can be false while the setting is on: during the wait for the game network, or when
// `skipPeriodicCommit` held the start back.
bool isPeriodicCommitRunning() { return static_cast<bool>(state()->periodicTimer); }

std::optional<std::string> getBackendName() {
    const auto s = state();
    if (!s->backend) return std::nullopt;
    return s->backend->name();
}

std::optional<std::string> getStringFor(const std::string& key) {
    // The key is checked first, so a wrong key gives this error even before `init`.
    if (key != kUnavailableReasons) throw Error("Key must be in QKCloudSave.Strings");
    State& s = initialised();
    return s.backend ? s.backend->getStringFor(key) : std::nullopt;
}

Value makeModule() {
    const auto optional = [](const std::optional<std::string>& text) { return text ? Value(*text) : Value(); };
    TablePtr m = Table::make();
    // Weak, because the functions capturing it are stored in the table itself; a strong pointer
    // would make a cycle and the table would never be freed.
    std::weak_ptr<Table> self = m;
    // Called on the module (module first) or as plain functions.
    auto rest = [self](const Values& args) { return withoutModule(self, args); };
    m->set("Strings", Value(Table::make({{kUnavailableReasons, kUnavailableReasons}})));
    m->set("init", Function::fromVoid([rest](const Values& a) {
               const Value config = arg(rest(a), 0);
               if (!config.isTable()) throw Error("QKCloudSave: config must be a table");
               init(Config::fromValue(config));
           }));
    m->set("commit", Function::fromVoid([](const Values&) { commit(); }));
    m->set("restore",
           Function::fromVoid([rest](const Values& a) { restore(RestoreOptions::fromValue(arg(rest(a), 0))); }));
    m->set("isAvailableForThisPlatform",
           Function::fromValue([](const Values&) { return Value(isAvailableForThisPlatform()); }));
    m->set("isCurrentlyAvailable", Function::fromValue([](const Values&) { return Value(isCurrentlyAvailable()); }));
    m->set("setPeriodicCommitEnabled",
           Function::fromVoid([rest](const Values& a) { setPeriodicCommitEnabled(arg(rest(a), 0).truthy()); }));
    m->set("getPeriodicCommitEnabled",
           Function::fromValue([](const Values&) { return Value(getPeriodicCommitEnabled()); }));
    m->set("getBackendName", Function::fromValue([optional](const Values&) { return optional(getBackendName()); }));
    m->set("getStringFor", Function::fromValue([rest, optional](const Values& a) {
               const Value key = arg(rest(a), 0);
               if (!key.isString()) throw Error("Key must be in QKCloudSave.Strings");
               return optional(getStringFor(key.asString()));
           }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKCloudSave
