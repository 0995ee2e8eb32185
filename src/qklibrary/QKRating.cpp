/*
 * Decides when to ask the user for a rating and remembers the answer. `load` reads the
 * configuration and the stored status once per loop, and its first run also starts the content
 * stack and the listeners. System events and `logEvent` then update the status record, and
 * `checkConditionsAndDisplay` compares it with the configuration and pushes the feedback content
 * when a condition holds. Signals from the interaction centre, such as those sent by QKRate, mark
 * the app as rated or declined, which silences the prompt until `reset`.
 */
#include "qklibrary/QKRating.hpp"

#include <cmath>
#include <cstdlib>

#include "platform/Engine.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRate.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::QKRating {

namespace {

// The scheduler of one run. The listeners on the runtime and the interaction centre hold it weakly
// and do nothing once the run is over.
struct State {
    explicit State(Loop&) {}
    // Set before `initialize` runs, whereas `initialized` is set at its end; between the two,
    // operations such as `resetDaysEvent` can already use the configuration and status.
    bool loaded = false;
    bool initialized = false;
    TablePtr config;
    TablePtr status;    // the settings store's own record
    Value versionCode;  // as the build settings hold it
    Value contentStack;
    TablePtr module;
    Function systemListener;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

State& loadedState() {
    load();
    return *state();
}

// The value as the system's `tonumber` reads it: a number, or a text that is one number.
std::optional<double> numberOf(const Value& v) {
    if (v.isNumber()) return v.asNumber();
    if (!v.isString()) return std::nullopt;
    const std::string& text = v.asString();
    char* end = nullptr;
    const double n = std::strtod(text.c_str(), &end);
    // No digits were read, as with an empty text.
    if (end == text.c_str()) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    // After trailing blanks the text must be used up: "12 " gives 12, but "1.2.3" stops at the
    // second dot and gives no number. Texts such as "inf" are turned away by the finite check.
    if (*end != '\0' || !std::isfinite(n)) return std::nullopt;
    return n;
}

Value callMethod(const Value& object, const char* name, Values args) {
    return QKContentStackModule::callOperation(object, name, std::move(args), "QKRating");
}

Value makeStartedStack() { return QKContentStackModule::newStartedStack("QKRating"); }

void writeStatus(State& s) { QKSettingsFile::write(kStatusKey, Value(s.status)); }

void markRated(State& s) {
    s.status->set(kApplicationRated, true);
    // The version is stored with the answer so that `initialize` can tell when a higher build
    // should clear it.
    s.status->set(kRatingVersion, s.versionCode);
    writeStatus(s);
}

void decline(State& s) {
    s.status->set(kRatingCanceled, true);
    s.status->set(kRatingVersion, s.versionCode);
    writeStatus(s);
}

TablePtr customEvents(const State& s) {
    const Value events = s.config->get("customEvents");
    return events.isTable() ? events.asTable() : Table::make();
}

bool daysConditionHolds(const State& s) {
    const Value record = s.status->get(kEventDays);
    // No record is present when `daysToPrompt` is unset, so this condition then never holds.
    if (!record.isTable()) return false;
    // A record that no longer reads as a date (edited or damaged on disk) never holds, rather than
    // failing every report.
    try {
        const double due = WallClock::toTime(WallClock::fromTable(*record.asTable()));
        return due <= Engine::current().wallClock().now();
    } catch (const Error&) {
        return false;
    }
}

bool usesConditionHolds(const State& s) {
    const Value uses = s.config->get("usesToPrompt");
    if (uses.isNil()) return false;
    if (!uses.isNumber())
        throw Error(
            "ERROR : QKRating : checkConditionsAndDisplay - number expected on QKRatingConfig.usesToPrompt ( got " +
            std::string(uses.typeName()) + ")!");
    // Holds on equality, not from a threshold up: with `usesToPrompt` 5 it holds while the count
    // is 5 and no longer at 6.
    return s.status->get(kEventUses) == uses;
}

// Finds the first configured event whose stored value equals one of its listed values. With
// `customEvents` {won = {3, 10}}, the third plain `logEvent("won")` stores 3 and "won" is
// returned. Events never reported, or configured with something other than a table, are skipped.
std::optional<std::string> customConditionHolding(const State& s) {
    for (const auto& [name, values] : customEvents(s)->entries()) {
        const Value reported = s.status->get(name);
        if (!reported.truthy() || !values.isTable()) continue;
        for (const auto& [position, listed] : values.asTable()->entries()) {
            if (listed == reported) return name.toString();
        }
    }
    return std::nullopt;
}

void listen(State& s, const std::shared_ptr<State>& shared) {
    std::weak_ptr<State> weak = shared;
    // The state owns this listener through `systemListener`, so a strong capture would be a cycle
    // that never frees it. The listener only counts starts and resumes; the conditions are tested
    // at the next `logEvent` or `checkConditionsAndDisplay`.
    s.systemListener = Function([weak](const Values& args) -> Values {
        auto live = weak.lock();
        const Value type = arg(args, 0)["type"];
        if (live && (type == Value("applicationStart") || type == Value("applicationResume")))
            live->status->set(kEventUses, Value(live->status->get(kEventUses).numberOr(0) + 1));
        return {};
    });
    kernel::runtime().addEventListener("system", s.systemListener);

    const QKNotificationPtr center = QKInteractionManager::notificationCenter();
    auto hear = [&](const char* signal, void (*answer)(State&)) {
        // Copies the weak pointer and the function pointer because it outlives this call, while
        // `hear` itself borrows the locals only during `listen`.
        Function listener([weak, answer](const Values&) -> Values {
            if (auto live = weak.lock()) answer(*live);
            return {};
        });
        center->register_(Value(signal), Value(listener));
    };
    hear("acceptedRating", markRated);
    // Accepting or refusing mail also ends the prompting, just as a refusal does.
    // `QKRate::notifyRefuseRate` sends two of these names, so `decline` runs twice for it and sets
    // the same fields again.
    for (const char* signal : {"refusedRating", "acceptedMail", "refusedMail", "refusedFeedback"})
        hear(signal, decline);
}

void initialize(const std::shared_ptr<State>& shared) {
    State& s = *shared;
    if (s.initialized) return;
    // Only when absent, since setting it at each start would keep pushing the due date ahead.
    if (!s.status->has(kEventDays)) resetDaysEvent();
    const Value recorded = s.status->get(kRatingVersion);
    // A missing recorded version is read as the current one, so it causes no reset. With "12"
    // recorded and build "15", 12 < 15 clears the old answer and counts, and the user can be asked
    // again. If either side is not numeric, nothing is reset.
    const auto recordedNumber = numberOf(recorded.isNil() ? s.versionCode : recorded);
    const auto buildNumber = numberOf(s.versionCode);
    if (recordedNumber && buildNumber && *recordedNumber < *buildNumber) reset();
    // Made before the listeners are added, so if this raises, the next attempt does not register
    // them a second time.
    s.contentStack = makeStartedStack();
    listen(s, shared);
    s.initialized = true;
    // The table already exists if `makeModule` ran during this initialisation, when `loaded` was
    // set but the stack was not; its two fields are brought up to date here.
    if (s.module) {
        s.module->set("contentStack", s.contentStack);
        s.module->set("initialized", true);
    }
}

}  // namespace

void load() {
    auto s = state();
    if (s->loaded) return;
    const Value config = QKRequire::require(QKGlobals::libConfigPath() + kConfigModule);
    if (!config.isTable()) throw Error("ERROR : QKRating - QKRatingConfig not found!");
    s->config = config.asTable();

    // A build without a numeric version code counts as version "0", as one without build settings.
    auto settings = QKBuildSettingsInfo::get();
    s->versionCode = settings && settings->versionCodeNumber() ? settings->versionCode : Value("0");

    // A stored value that is no record (damaged on disk) is replaced like a missing one.
    if (!QKSettingsFile::read(kStatusKey).isTable()) QKSettingsFile::write(kStatusKey, Value(Table::make()));
    s->status = QKSettingsFile::read(kStatusKey).asTable();

    // Loaded while `init` runs (its resets reach the state through the operations); a failed `init`
    // unmarks it, so the next use raises again rather than finding a scheduler without its stack.
    s->loaded = true;
    try {
        initialize(s);
    } catch (...) {
        s->loaded = false;
        throw;
    }
}

void init() {
    load();
    // Normally returns at once, because the first `load` has already initialised; calling `init`
    // repeatedly adds no further listeners.
    initialize(state());
}

// A given value replaces the stored one, while nil adds 1 to the count, with a missing count read
// as 0. Event names share the record with the scheduler's own keys, so an event must not reuse one
// of those. Each report ends in a check and can therefore show the prompt.
std::optional<std::string> logEvent(const std::string& name, const Value& value) {
    State& s = loadedState();
    if (!value.isNil()) {
        s.status->set(name, value);
    } else {
        s.status->set(name, Value(s.status->get(name).numberOr(0) + 1));
    }
    return checkConditionsAndDisplay();
}

std::optional<std::string> checkConditionsAndDisplay() {
    State& s = loadedState();
    if (s.status->get(kApplicationRated).truthy() || s.status->get(kRatingCanceled).truthy()) return std::nullopt;
    std::optional<std::string> reason;
    // The order sets which reason is reported when several conditions hold: days, then uses, then
    // custom events.
    if (daysConditionHolds(s)) {
        reason = kEventDays;
    } else if (usesConditionHolds(s)) {
        reason = kEventUses;
    } else {
        reason = customConditionHolding(s);
    }
    if (!reason) return std::nullopt;
    displayFeedbackAlert(Value(*reason));
    // Moves the due date on by `daysToPrompt` whatever the reason was; otherwise a date already
    // reached would prompt again at the next check.
    resetDaysEvent();
    return reason;
}

// The reason is not read: the same content is pushed with empty params in each case.
void displayFeedbackAlert(const Value&) {
    State& s = loadedState();
    callMethod(s.contentStack, "pushContentAndStart",
               {Value(QKGlobals::libPath() + kFeedbackContentModule), Value(Table::make())});
}

void rate() {
    State& s = loadedState();
    // Marked directly, since `QKRate::rate` sends no accept signal; a page that did not open
    // leaves the status as it was.
    if (QKRate::rate()) markRated(s);
}

Value didRate() { return loadedState().status->get(kApplicationRated); }

void cancelRate() { decline(loadedState()); }

void reset() {
    State& s = loadedState();
    s.status->set(kApplicationRated, false);
    s.status->set(kRatingCanceled, false);
    s.status->set(kRatingVersion, s.versionCode);
    resetDaysEvent();
    s.status->set(kEventUses, Value());
    // Walks the configured names, so events logged under names outside `customEvents` keep their
    // values.
    for (const auto& [name, values] : customEvents(s)->entries()) s.status->set(name, Value());
}

void resetEvent(const std::string& name) { loadedState().status->set(name, Value()); }

void resetDaysEvent() {
    State& s = loadedState();
    const Value days = s.config->get("daysToPrompt");
    if (days.isNil()) {
        // Storing nil removes an earlier due date, which switches the days condition off.
        s.status->set(kEventDays, Value());
        return;
    }
    if (!days.isNumber())
        throw Error("ERROR : QKRating : resetDaysEvent - number expected on QKRatingConfig.daysToPrompt ( got " +
                    std::string(days.typeName()) + ")!");
    const DateFields today = Engine::current().wallClock().localDate();
    TablePtr record = WallClock::toTable(today);
    // The sum is not carried into the month here: on the 28th with `daysToPrompt` 7 the record
    // holds day 35, and `daysConditionHolds` leaves its conversion to WallClock.
    record->set("day", Value(today.day + days.asNumber()));
    s.status->set(kEventDays, Value(record));
}

Value contentStack() { return state()->contentStack; }

Value makeModule() {
    // Comes first so that the stack and the `initialized` mark are normally ready to be copied
    // into the table below.
    load();
    auto s = state();
    if (s->module) return Value(s->module);
    auto m = Table::make();
    auto nameOf = [](const Value& v) -> std::string {
        if (v.isString()) return v.asString();
        // A numeric name is turned into text, so it addresses the same record key as that text;
        // other types raise.
        if (v.isNumber()) return v.toString();
        throw Error("QKRating: an event name must be a text, got " + std::string(v.typeName()));
    };
    auto reasonValue = [](const std::optional<std::string>& reason) {
        // With no reason the function returns no values at all, not a nil value.
        return reason ? Values{Value(*reason)} : Values{};
    };
    m->set("init", Value(Function::fromVoid([](const Values&) { init(); })));
    m->set("logEvent", Value(Function([nameOf, reasonValue](const Values& a) {
               return reasonValue(logEvent(nameOf(arg(a, 0)), arg(a, 1)));
           })));
    m->set("checkConditionsAndDisplay",
           Value(Function([reasonValue](const Values&) { return reasonValue(checkConditionsAndDisplay()); })));
    m->set("displayFeedbackAlert", Value(Function::fromVoid([](const Values& a) { displayFeedbackAlert(arg(a, 0)); })));
    m->set("rate", Value(Function::fromVoid([](const Values&) { rate(); })));
    m->set("didRate", Value(Function([](const Values&) { return Values{didRate()}; })));
    m->set("cancelRate", Value(Function::fromVoid([](const Values&) { cancelRate(); })));
    m->set("reset", Value(Function::fromVoid([](const Values&) { reset(); })));
    m->set("resetEvent", Value(Function::fromVoid([nameOf](const Values& a) { resetEvent(nameOf(arg(a, 0))); })));
    m->set("resetDaysEvent", Value(Function::fromVoid([](const Values&) { resetDaysEvent(); })));
    m->set("contentStack", s->contentStack);
    m->set("initialized", s->initialized);
    s->module = m;
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKRating
