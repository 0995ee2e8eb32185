/*
 * Takes in events, hits and screen changes and passes them on to registered module tables, a hit
 * tracker and the tags manager. Events reach the modules at once, while hits wait in a queue until
 * it is decided whether this installation collects them. initCollectingHits makes that decision
 * from the stored settings, and a downloaded document may revise it later. All functions share one
 * State per event loop, loaded on first use, and many release their hold on it before calling
 * outside code that may call back in.
 */
#include "qklibrary/QKAnalytics.hpp"

#include <cmath>
#include <deque>
#include <functional>

#include "platform/Coroutine.hpp"
#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/net/Http.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/WallClock.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/DummyQKGoogleAnalytics.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKGoogleAnalytics.hpp"
#include "qklibrary/QKHitTracker.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativeInfo.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTagsManager.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKAnalytics {

namespace {

constexpr const char* kFlurryPlugin = "plugin.flurry.analytics";

// What the functions of this module share; state() hands it out and fills it on first use.
struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    std::shared_ptr<HitTracker> tracker;
    // Three states: empty queues hits, true sends them, false drops them.
    std::optional<bool> collecting;
    // Set by any setSampleRate in this run, so that initCollectingHits does not put the stored
    // rate over a newer one.
    bool nativeRateSet = false;
    bool initCollectingRan = false;
    // Replays of the hits made while collecting is undecided, oldest first.
    std::deque<std::function<void()>> queue;
    Value currentScreen;
    Value previousScreen;
    // Changed by pushScreenName and popScreenName alone; a plain setScreenName leaves it as it is.
    std::vector<Value> screenStack;
    // Called in the order of adding. A module added twice gets each event twice.
    std::vector<Value> modules;
    // In the milliseconds of kernel::now(). It starts at load time, so an early first event does
    // not count as a new session.
    double lastEventTime = 0;
};

void loadState(State& s);

std::shared_ptr<State> state() {
    auto s = kernel::perLoop<State>(kernel::loop());
    // Loading may log and print; the state is in its slot before that runs.
    if (!s->loaded) {
        // Set before loading, so a call to state() from within loadState gets the partly filled
        // state instead of loading again without end.
        s->loaded = true;
        loadState(*s);
    }
    return s;
}

// Null when the configuration module is absent or is not a table, so callers test it before
// reading fields.
TablePtr configuration() {
    Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
    return config.isTable() ? config.asTable() : nullptr;
}

Value storeName() {
    auto store = QKConfigSelectorByStore::getCurrentStore();
    return store ? Value(*store) : Value();
}

TablePtr analyticsMapping() {
    Value mapping = QKConfigSelectorByStore::defaultMappings()->get("analytics");
    return mapping.isTable() ? mapping.asTable() : nullptr;
}

// A number, or a per-store table of numbers.
Value perStore(const Value& value) {
    if (value.isNumber()) return value;
    if (value.isTable()) {
        // The table is read through the store mapping for analytics. An entry that is not a number
        // gives nil, which lets callers fall through to their next source.
        Value entry = QKConfigSelectorByStore::indexTable(value.asTable(), analyticsMapping());
        if (entry.isNumber()) return entry;
    }
    return {};
}

// Picks the tracker first, because the property id is given to it right after. Missing ids are
// logged and loading goes on, so the other functions still have a tracker to call.
void loadState(State& s) {
    s.tracker = QKGlobals::debug() ? std::shared_ptr<HitTracker>(std::make_shared<DummyQKGoogleAnalytics>())
                                   : QKGoogleAnalytics::make();
    const TablePtr config = configuration();
    const Value propertyId = config ? config->get("propertyId") : Value();
    // The id must come in a per-store table; a plain value takes the same branch as a missing
    // configuration.
    if (propertyId.isTable()) {
        Value id = QKConfigSelectorByStore::indexTable(propertyId.asTable(), analyticsMapping());
        if (!id.isNil()) {
            s.tracker->newTracker(id);
        } else {
            logInfo(formatArgs("QKAnalytics:: WARNING :: Missing GA id for store '%s'", storeName()));
        }
    } else {
        logInfo("QKAnalytics:: WARNING :: Analytics configuration not found");
    }

    const QKGlobals::PlatformFlags platform = QKGlobals::platform();
    const Value flurry = config ? config->get("flurry") : Value();
    Plugins* plugins = Plugins::current();
    // All of these must hold: a mobile platform, the plugin present, and a per-store table of
    // keys.
    if ((platform.ios || platform.android) && plugins && plugins->has(kFlurryPlugin) && flurry.isTable()) {
        Value key = QKConfigSelectorByStore::indexTable(flurry.asTable(), analyticsMapping());
        if (!key.isNil()) {
            Value init = fieldOf(plugins->find(kFlurryPlugin), "init");
            // The plugin is called with the key as its one argument, and skipped if it has no init
            // function.
            if (init.isFunction()) init.asFunction()({key});
        } else {
            logInfo(formatArgs("QKAnalytics:: WARNING :: Missing flurry id for store '%s'", storeName()));
        }
    }
    s.lastEventTime = kernel::now();
}

// The data layer belongs to the remote configuration; a fault there (its configuration missing, say)
// is reported and never stops an event or a screen change.
void withTagsManager(const std::function<void()>& body) {
    try {
        body();
    } catch (const CoroutineUnwind&) {
        // This exception unwinds a coroutine rather than reporting a fault, so it must pass
        // through and not be logged as one.
        throw;
    } catch (const Error& e) {
        QKErrorAnalytics::sendErrorMessage("QKAnalytics: the data layer failed: " + e.message(), e.stackTrace());
    } catch (const std::exception& e) {
        QKErrorAnalytics::sendErrorMessage(std::string("QKAnalytics: the data layer failed: ") + e.what());
    }
}

// Goes through withTagsManager, so a failing counter cannot stop the event or the start that
// caused it.
void countSession() {
    withTagsManager([] { QKTagsManager::incrementAndPushPersistentValue(Value(kSessionsKey)); });
}

// Queues the replay while collecting is undecided, runs it while collecting, drops it otherwise.
void hit(std::function<void()> send) {
    auto s = state();
    if (!s->collecting) {
        // Room is made by dropping the oldest hit before the new one is added, so the queue does
        // not grow past kHitQueueLimit.
        if (s->queue.size() >= kHitQueueLimit) s->queue.pop_front();
        s->queue.push_back(std::move(send));
        return;
    }
    if (*s->collecting) send();
}

void sendEventHitNow(const Value& category, const Value& action, const Value& label, const Value& value) {
    auto s = state();
    // Asks again although hit() already did, since a replayed hit runs later and the decision may
    // have changed between.
    if (s->collecting.value_or(false)) s->tracker->sendEventHit(category, action, label, value);
}

std::string boundText(double bound) { return Value(bound).toString(); }

std::string text(const Value& v) { return v.isString() ? v.asString() : v.toString(); }

}  // namespace

// Applies the sampling document: the tracker's rate first, then the rate that decides on
// collecting. A failed download, an empty body or text that is not a JSON table changes nothing,
// so the decision made from the stored settings stands.
void analyticsDocumentAnswered(bool isError, const std::string& body) {
    if (isError || body.empty()) {
        logInfo("QKAnalytics :: Error ::  Download of analytics information failed");
        return;
    }
    auto decoded = json::decode(body);
    if (!decoded || !decoded->isTable()) return;
    const TablePtr& doc = decoded->asTable();

    // The specific rate wins, then the general `sampleRate`, then 100. Each may be one number or a
    // per-store table.
    Value nativeRate = perStore(doc->get("nativeSampleRate"));
    if (nativeRate.isNil()) nativeRate = perStore(doc->get("sampleRate"));
    if (nativeRate.isNil()) nativeRate = Value(100);
    setSampleRate(nativeRate);

    Value quillRate = perStore(doc->get("quillSampleRate"));
    if (quillRate.isNil()) quillRate = Value(100);
    Value stored = QKSettingsFile::read(kQuillSampleRateKey);
    // The draw is repeated only when the rate differs from the stored one, so an installation
    // keeps its outcome from run to run while the rate stays the same.
    if (!stored.isTable() || stored["rate"] != quillRate) {
        // At a rate of 25 a draw of 0.2 collects, as 0.2 <= 0.25, and a draw of 0.6 does not.
        const bool draw = Engine::current().random().real() <= quillRate.asNumber() / 100;
        stored = Value(Table::make({{"rate", quillRate}, {"collecting", draw}}));
        QKSettingsFile::write(kQuillSampleRateKey, stored);
    }
    // Usually not the first decision, in which case it changes how later hits are treated and
    // replays nothing.
    decideCollecting(stored["collecting"].truthy());
}

namespace {

void documentAnswered(const HttpResponse& response) {
    // The answer arrives asynchronously, possibly after the engine is gone, and the handler needs
    // the engine for its random draw.
    if (Engine::exists()) analyticsDocumentAnswered(response.isError, response.response);
}

}  // namespace

void load() { state(); }

// --- Events ---

void logEvent(const std::string& name, const TablePtr& parameters, const std::string& backend) {
    // Sends an event to the registered modules without asking whether hits are collected. An empty
    // `backend` means all of them, otherwise those whose `name` equals it.
    auto s = state();
    if (QKGlobals::debug()) {
        logInfo(formatArgs("QKAnalytics.logEvent :: %s %s", name, backend));
        if (parameters) QKUtil::printTable(Value(parameters));
    }
    const double now = kernel::now();
    // Measured against the previous event before that time is overwritten. An event exactly
    // kSessionGapMs later still belongs to the same session.
    const bool newSession = now - s->lastEventTime > kSessionGapMs;
    s->lastEventTime = now;
    if (newSession) countSession();
    // A snapshot: a module's `track` may add modules.
    const std::vector<Value> modules = s->modules;
    // From here only the snapshot is used, since `track` is outside code that may call back into
    // this module.
    s.reset();
    for (const Value& module : modules) {
        if (!backend.empty() && fieldOf(module, "name") != Value(backend)) continue;
        // Called without the module itself as an argument; a module without such a function is
        // passed over.
        Value track = fieldOf(module, "track");
        if (track.isFunction()) track.asFunction()({Value(name), parameters ? Value(parameters) : Value()});
    }
}

void addModule(const Value& module) {
    if (module.isNil()) throw Error("QKAnalytics: addModule needs a module");
    state()->modules.push_back(module);
}

std::vector<Value> modules() { return state()->modules; }

// --- Hits ---

void initCollectingHits() {
    {
        // The block ends the hold on the state before the calls below, which fetch it again
        // themselves.
        auto s = state();
        if (s->initCollectingRan) throw Error("initCollectingHits should not be called twice");
        // Set before the work starts, so a second call is refused even if something below throws.
        s->initCollectingRan = true;
    }
    // Counts the session that begins with this run; logEvent counts further ones after a long
    // pause.
    countSession();
    const TablePtr config = configuration();
    const Value url = config ? config->get("url") : Value();
    if (url.isString() && !url.asString().empty()) {
        // Not waited for: the decision below is made from stored settings, and the document
        // revises it when it arrives.
        if (Http* http = Http::current()) http->request(HttpRequest(url.asString()), documentAnswered);
    }
    Value stored = QKSettingsFile::read(kQuillSampleRateKey);
    // Uses the outcome drawn in an earlier run. With nothing stored yet it is true, so a first run
    // sends its queued hits now.
    decideCollecting(stored.isTable() ? stored["collecting"].truthy() : true);
    auto s = state();
    // Restores the last rate for the time until the document answers, unless the app or the
    // document has already set one.
    if (!s->nativeRateSet) {
        Value nativeRate = QKSettingsFile::read(kNativeSampleRateKey);
        s.reset();
        if (!nativeRate.isNil()) setSampleRate(nativeRate);
    }
}

// The first call settles the queue; later calls only change how new hits are treated. In debug
// mode the decision is true whatever is passed.
void decideCollecting(bool collecting) {
    auto s = state();
    const bool decision = QKGlobals::debug() ? true : collecting;
    // Must be read before the assignment below, which gives `collecting` a value.
    const bool first = !s->collecting.has_value();
    s->collecting = decision;
    if (!first) return;
    std::deque<std::function<void()>> replay;
    // Taken out of the state first, so a replayed hit that reaches back into this module cannot
    // disturb the loop. Since the decision is already set, new hits no longer join the queue.
    replay.swap(s->queue);
    s.reset();
    // One hit that fails on its replay (a view of no screen, which the printing tracker refuses) is
    // reported and the hits after it still go.
    for (auto& send : replay) {
        // Tested for each hit because a replay may change the decision. When the decision is false
        // the whole queue is dropped here.
        if (!state()->collecting.value_or(false)) continue;
        try {
            send();
        } catch (const CoroutineUnwind&) {
            throw;
        } catch (const Error& e) {
            QKErrorAnalytics::sendErrorMessage("QKAnalytics: a queued hit failed: " + e.message(), e.stackTrace());
        }
    }
}

std::optional<bool> isCollecting() { return state()->collecting; }
std::size_t queuedHitCount() { return state()->queue.size(); }

void sendEventHit(const Value& category, const Value& action, const Value& label, const Value& value) {
    // The values are captured by copy, since the hit may be sent long after this call returns.
    hit([=] { sendEventHitNow(category, action, label, value); });
}

// Sends the social hit and mirrors it as an event with the network as action and the action as
// label: (NetA, like, page) also gives QK-Social, NetA, like. The target is not part of the event.
void sendSocialHit(const Value& network, const Value& action, const Value& target) {
    hit([=] {
        auto s = state();
        // Repeated for replays, which may run after a changed decision.
        if (!s->collecting.value_or(false)) return;
        s->tracker->sendSocialHit(network, action, target);
        s.reset();
        sendEventHitNow(Value("QK-Social"), network, action, Value());
    });
}

void sendTimingHit(const Value& category, const Value& interval, const Value& name, const Value& label) {
    hit([=] {
        auto s = state();
        if (s->collecting.value_or(false)) s->tracker->sendTimingHit(category, interval, name, label);
    });
}

// A view hit carries no name of its own, so while undecided the current screen is captured and set
// again at replay.
void sendViewHit() {
    auto s = state();
    if (!s->collecting) {
        // The view replays as the screen it was a view of.
        const Value screen = s->currentScreen;
        // Replaying through setScreenName does all of its work again, so it also logs the screen
        // event and moves the current and previous names. By then the decision is made, so its
        // view hit goes out and is not queued again.
        s.reset();
        hit([screen] { setScreenName(screen); });
        return;
    }
    if (*s->collecting) s->tracker->sendViewHit();
}

// Expects categories holding actions holding `label` and `value`: Shop, Buy, with label coins and
// value 5 becomes one event hit of those four. Categories that are not tables are skipped, and
// null does nothing.
void sendMultipleHits(const TablePtr& hits) {
    if (!hits) return;
    for (const auto& [category, actions] : hits->entries()) {
        if (!actions.isTable()) continue;
        for (const auto& [action, hitValues] : actions.asTable()->entries())
            sendEventHit(category, action, hitValues["label"], hitValues["value"]);
    }
}

// Gives the multiples of the step up to and including the maximum: a step of 10 and a maximum of
// 35 give 10, 20, 30. A maximum below the step gives an empty list, which segmentLabel refuses.
std::vector<double> buildSegments(double step, double maximum) {
    // Refuses NaN and infinity as well; a step of zero or less would not move the loop towards the
    // maximum.
    if (!std::isfinite(step) || step <= 0) throw Error("QKAnalytics: buildSegments needs a positive step");
    if (!std::isfinite(maximum)) throw Error("QKAnalytics: buildSegments needs a finite maximum");
    std::vector<double> bounds;
    // Multiplies instead of adding up, so rounding errors do not accumulate over many segments.
    for (double i = 1; i * step <= maximum; ++i) {
        // Tested before adding, so exactly kMaxSegments bounds are still accepted.
        if (bounds.size() >= kMaxSegments)
            throw Error(formatArgs("QKAnalytics: buildSegments would make more than %d segments", kMaxSegments));
        bounds.push_back(i * step);
    }
    return bounds;
}

// Expects ascending bounds; the lower one belongs to its segment. With 10, 20, 30 a value of 5
// lies under the first, 10 and 15 fall between 10 and 20, and 20 falls between 20 and 30.
std::string segmentLabel(const std::vector<double>& bounds, double value) {
    if (bounds.empty()) throw Error("QKAnalytics: sendSegmentedValueHit needs at least one segment bound");
    if (value < bounds.front()) return "<" + boundText(bounds.front());
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        // The first bound above the value closes the segment, and the one before it opens it.
        if (bounds[i] > value) return boundText(bounds[i - 1]) + "~" + boundText(bounds[i]);
    }
    // Also reached by a value equal to the last bound, and by NaN, for which the comparisons above
    // are false.
    return ">" + boundText(bounds.back());
}

// The label groups the values, and the exact value travels along as the value of the hit.
void sendSegmentedValueHit(const Value& category, const Value& action, const std::vector<double>& bounds,
                           double value) {
    sendEventHit(category, action, Value(segmentLabel(bounds, value)), Value(value));
}

// Goes straight to the error reporting and past the hit queue, so it does not depend on the
// collecting decision.
void sendErrorHit(const std::string& message, const std::string& details) {
    QKErrorAnalytics::sendErrorMessage(message, details);
}

// --- Screens ---

void setScreenName(const Value& name) {
    // Moves the current name to previous even when both are equal, so setting a screen twice makes
    // it its own predecessor.
    auto s = state();
    s->previousScreen = s->currentScreen;
    s->currentScreen = name;
    // Copied before the calls below, because a module's `track` may set another screen and change
    // the state meanwhile.
    const Value current = s->currentScreen;
    const Value previous = s->previousScreen;
    auto tracker = s->tracker;
    s.reset();
    // The tracker must know the new name before sendViewHit, or the view would count for the old
    // screen.
    tracker->setScreenName(name);
    // The event goes out whatever the collecting decision, while the view hit after it is subject
    // to that decision.
    logEvent("screen", Table::make({{"screen_name", name}}));
    sendViewHit();
    withTagsManager([&] {
        QKTagsManager::pushValue("current_screen", current);
        QKTagsManager::pushValue("previous_screen", previous);
    });
}

void pushScreenName(const Value& name) {
    state()->screenStack.push_back(name);
    setScreenName(name);
}

// Popping the top makes the screen beneath current; popping a deeper one just removes it. From
// Menu, Shop, Popup, popping Popup sets Shop, whereas popping Menu leaves Shop, Popup and changes
// no screen.
void popScreenName(const Value& name) {
    auto s = state();
    auto& stack = s->screenStack;
    if (!stack.empty() && stack.back() == name) {
        stack.pop_back();
        // With nothing beneath, the popped name stays the current screen.
        if (stack.empty()) return;
        const Value top = stack.back();
        s.reset();
        setScreenName(top);
        return;
    }
    // Searches downwards from just under the top, which was tested above. With three entries it
    // looks at index 1, then 0; with fewer than two it does not run. The nearest match is the one
    // removed.
    for (std::size_t i = stack.size() >= 2 ? stack.size() - 1 : 0; i-- > 0;) {
        if (stack[i] == name) {
            stack.erase(stack.begin() + static_cast<long>(i));
            return;
        }
    }
    logInfo("WARNING : QKAnalytics : popScreenName - could not find stacked screenName " + text(name) + ".");
}

// Pack 2 and level 5 give GameLevel-Pack2-Level5; a nil pack gives GameLevel-Level5.
void setGameLevel(const Value& pack, const Value& level) {
    std::string screen = "GameLevel-";
    if (!pack.isNil()) screen += formatArgs("Pack%d-", pack);
    screen += formatArgs("Level%d", level);
    setScreenName(Value(screen));
}

void setGameLevel(const Value& level) { setGameLevel(Value(), level); }

Value currentScreenName() { return state()->currentScreen; }
Value previousScreenName() { return state()->previousScreen; }
std::vector<Value> screenNameStack() { return state()->screenStack; }

// --- Tracker settings ---

void setSampleRate(const Value& percentage) {
    auto s = state();
    // Marked before the tracker is called, so the stored rate is not restored over this one.
    s->nativeRateSet = true;
    auto tracker = s->tracker;
    s.reset();
    tracker->setSampleRate(percentage);
    // Kept for the next run, where initCollectingHits reads it back.
    QKSettingsFile::write(kNativeSampleRateKey, percentage);
}

// These settings go to the tracker alone; unlike the sample rate they are not written to the
// settings file here.
void setSessionTimeout(const Value& timeout) { tracker()->setSessionTimeout(timeout); }
void setAppOptOut(const Value& flag) { tracker()->setAppOptOut(flag); }
void setDryRun(const Value& flag) { tracker()->setDryRun(flag); }
Value isDryRunEnabled() { return tracker()->isDryRunEnabled(); }
void setLocalDispatchPeriod(const Value& period) { tracker()->setLocalDispatchPeriod(period); }
void dispatchLocalHits() { tracker()->dispatchLocalHits(); }

std::shared_ptr<HitTracker> tracker() { return state()->tracker; }

// Joins device id, wall-clock time and a random number, so two strings made on one device differ
// by time and by chance.
std::string generateUniqueString() {
    Engine& engine = Engine::current();
    Value deviceId;
    if (QKGlobals::platform().simulator) {
        deviceId = Value("<SIMULATOR>");
    } else {
        deviceId = QKNativeInfo::getDeviceId();
        // A missing id leaves the first part empty, and the string then starts with the hyphen.
        if (deviceId.isNil()) deviceId = Value("");
    }
    // The random part is scaled and printed without decimals: a draw of 0.25 gives
    // 2500000000000000.
    return formatArgs("%s-%.9f-%.0f", deviceId, engine.wallClock().now(), 1e16 * engine.random().real());
}

// --- The module table ---

namespace {

// A value that is not a table gives no bounds, and segmentLabel then raises its error.
std::vector<double> boundsOf(const Value& value) {
    std::vector<double> bounds;
    if (!value.isTable()) return bounds;
    for (const Value& bound : value.asTable()->listValues()) bounds.push_back(bound.asNumber());
    return bounds;
}

}  // namespace

// Converts script arguments and forwards them to the typed functions above. It loads nothing
// itself; the functions reach the state when they are called.
Value makeModule() {
    auto m = Table::make();
    auto fn = [&](const char* name, std::function<Values(const Values&)> body) {
        m->set(name, Value(Function(std::move(body))));
    };
    fn("logEvent", [](const Values& a) {
        // The third argument is an options table, and its `backend` counts only as a string;
        // otherwise the event goes to all modules.
        const Value backend = arg(a, 2)["backend"];
        logEvent(arg(a, 0).toString(), arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr,
                 backend.isString() ? backend.asString() : std::string());
        return Values{};
    });
    fn("addModule", [](const Values& a) {
        addModule(arg(a, 0));
        return Values{};
    });
    fn("initCollectingHits", [](const Values&) {
        initCollectingHits();
        return Values{};
    });
    fn("sendEventHit", [](const Values& a) {
        sendEventHit(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3));
        return Values{};
    });
    fn("sendSocialHit", [](const Values& a) {
        sendSocialHit(arg(a, 0), arg(a, 1), arg(a, 2));
        return Values{};
    });
    fn("sendTimingHit", [](const Values& a) {
        sendTimingHit(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3));
        return Values{};
    });
    fn("sendViewHit", [](const Values&) {
        sendViewHit();
        return Values{};
    });
    fn("setScreenName", [](const Values& a) {
        setScreenName(arg(a, 0));
        return Values{};
    });
    fn("pushScreenName", [](const Values& a) {
        pushScreenName(arg(a, 0));
        return Values{};
    });
    fn("popScreenName", [](const Values& a) {
        popScreenName(arg(a, 0));
        return Values{};
    });
    fn("setGameLevel", [](const Values& a) {
        // Decided by the number of arguments, not by nil: one argument is the level, two are pack
        // and level, and a nil pack given explicitly is left out of the name.
        if (a.size() < 2) {
            setGameLevel(arg(a, 0));
        } else {
            setGameLevel(arg(a, 0), arg(a, 1));
        }
        return Values{};
    });
    fn("sendMultipleHits", [](const Values& a) {
        sendMultipleHits(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr);
        return Values{};
    });
    fn("buildSegments", [](const Values& a) {
        Values bounds;
        for (double b : buildSegments(arg(a, 0).asNumber(), arg(a, 1).asNumber())) bounds.push_back(Value(b));
        return Values{Value(Table::list(bounds))};
    });
    fn("sendSegmentedValueHit", [](const Values& a) {
        sendSegmentedValueHit(arg(a, 0), arg(a, 1), boundsOf(arg(a, 2)), arg(a, 3).asNumber());
        return Values{};
    });
    fn("sendErrorHit", [](const Values& a) {
        // Absent details become an empty string, so that nil is not turned into text.
        sendErrorHit(arg(a, 0).toString(), arg(a, 1).isNil() ? std::string() : arg(a, 1).toString());
        return Values{};
    });
    fn("generateUniqueString", [](const Values&) { return Values{Value(generateUniqueString())}; });
    fn("setSampleRate", [](const Values& a) {
        setSampleRate(arg(a, 0));
        return Values{};
    });
    fn("setSessionTimeout", [](const Values& a) {
        setSessionTimeout(arg(a, 0));
        return Values{};
    });
    fn("setAppOptOut", [](const Values& a) {
        setAppOptOut(arg(a, 0));
        return Values{};
    });
    fn("setDryRun", [](const Values& a) {
        setDryRun(arg(a, 0));
        return Values{};
    });
    fn("isDryRunEnabled", [](const Values&) { return Values{isDryRunEnabled()}; });
    fn("setLocalDispatchPeriod", [](const Values& a) {
        setLocalDispatchPeriod(arg(a, 0));
        return Values{};
    });
    fn("dispatchLocalHits", [](const Values&) {
        dispatchLocalHits();
        return Values{};
    });
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) {
        // Makes the tracker and reads the configuration when the module is built, not at the first
        // event.
        load();
        return makeModule();
    });
}

}  // namespace qk::QKAnalytics
