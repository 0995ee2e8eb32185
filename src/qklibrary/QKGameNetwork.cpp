/*
 * Connects a game's login, achievements and high scores to Game Center or Google's game service
 * through one plug-in library looked up at run time. `load` looks for the library once, then
 * `init` merges the configured achievements into a map in the settings store and schedules the
 * start of the provider that fits the store. An unlock is recorded in that map first and sent
 * second, so one that could not be sent is tried again by `connectionHandler` after a later
 * connection. Operations that need the library begin with `isAvailable`, which loads on first use,
 * and several of them first step out of a running coroutine.
 */
#include "qklibrary/QKGameNetwork.hpp"

#include <cmath>
#include <functional>

#include "platform/Coroutine.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKGameNetwork {
namespace {

// These names are handed to the library's `init` and are compared with `provider` to choose
// between the `gamecenterID` and `gpgsID` fields.
constexpr const char* kGameCenter = "gamecenter";
constexpr const char* kGoogle = "google";

// The module of one run: the library (nil without one), the provider once started and the two maps
// of the configuration.
struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    Value library;
    Value provider;
    // Both maps start empty rather than null, so lookups without a configuration simply find
    // nothing.
    TablePtr leaderboards = Table::make();
    TablePtr achievements = Table::make();
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

TablePtr tableIn(const Value& v) { return v.isTable() ? v.asTable() : nullptr; }

// Either field set means the platform refused.
bool isFailure(const Value& event) {
    // An `errorCode` that is missing or false is no failure. Any other code is one, even when
    // `isError` is not set.
    const Value isError = event["isError"];
    const Value errorCode = event["errorCode"];
    return isError.truthy() || (!errorCode.isNil() && !(errorCode == Value(false)));
}

// An operation the library does not have yields no values instead of an error, so callers must
// cope with an empty answer.
Values call(const char* operation, const Values& args) {
    const Value library = state()->library;
    const Value f = library[operation];
    if (!f.isFunction()) return {};
    return f.asFunction()(args);
}

// The library is never called from inside a coroutine: the call moves to a delayed call of 0 ms,
// on the main stack.
bool deferredOutOfCoroutine(std::function<void()> again) {
    // True means the work has been queued and the caller must return at once. The repeated call
    // enters the same function again, finds no coroutine running and goes on. `again` has to
    // capture its arguments by value, because the caller's references may be gone by then.
    if (!Coroutine::running()) return false;
    kernel::loop().performWithDelay(0, Function::fromVoid([again = std::move(again)](const Values&) { again(); }));
    return true;
}

// Always answers a table: if the stored value is missing or of another kind, an empty map is
// stored in its place.
TablePtr storedMap() {
    const Value stored = QKSettingsFile::read(kAchievementsKey);
    if (stored.isTable()) return stored.asTable();
    TablePtr map = Table::make();
    QKSettingsFile::write(kAchievementsKey, Value(map), true);
    return map;
}

void writeMap(const TablePtr& map) { QKSettingsFile::write(kAchievementsKey, Value(map)); }

// Adds what the stored map lacks from the configuration, nested tables key by key; stored values are
// never replaced. Added tables are copies, so the bookkeeping written into an entry never reaches
// the configuration's own map.
void fillMissing(const TablePtr& target, const TablePtr& defaults) {
    // With {a = {unlocked = true}} stored and {a = {gpgsID = "x"}, b = {}} configured, `a` gains
    // the identifier and keeps its mark, and `b` is added as a copy. An identifier changed later
    // in the configuration does not replace the stored one.
    for (const auto& [key, value] : defaults->entries()) {
        const Value have = target->get(key);
        if (have.isNil()) target->set(key, value.isTable() ? Value(value.asTable()->deepcopy()) : value);
        else if (have.isTable() && value.isTable()) fillMissing(have.asTable(), value.asTable());
    }
}

// Runs after each connection attempt, whether it came from the Game Center start or from `login`.
void connectionHandler(const Value& event) {
    if (isFailure(event)) {
        QKNotification::shared()->notify(Value(Table::make({{1, kModuleName}, {2, "Error"}})));
        return;
    }
    QKNotification::shared()->notify(Value(Table::make({{1, kModuleName}, {2, "Connected"}})));
    // Every recorded unlock is asked for again with the banner choice saved at the time.
    // `unlockAchievement` itself leaves out the ones already marked `sent`.
    for (const auto& [key, entry] : storedMap()->entries())
        if (TablePtr e = tableIn(entry); e && e->get("unlocked").truthy())
            unlockAchievement(key, Value(), e->get("showBanner"));
}

Function connectionListener() {
    return Function::fromVoid([](const Values& a) { connectionHandler(arg(a, 0)); });
}

void startGameCenter() {
    // Set before the library starts, because the listener may lead to `unlockAchievement`, which
    // needs the provider to pick an identifier.
    state()->provider = Value(kGameCenter);
    call("init", {Value(kGameCenter), Value(connectionListener())});
}

void startGoogle() {
    state()->provider = Value(kGoogle);
    const auto settings = QKBuildSettingsInfo::get();
    // Without build settings the saved games feature stays off.
    const bool savedGames = settings && settings->usesFeature(kSavedGamesFeature);
    call("init",
         {Value(kGoogle), Value(Table::make({{"savedGames", savedGames}})), Value(Function::fromVoid([](const Values&) {
              // Once the library is up, the player is logged in unless an earlier login failed or
              // the player logged out. With nothing stored the flag reads as false, so a first run
              // does try.
              if (!QKSettingsFile::read(kLoginRefusedKey, Value(false)).truthy()) login();
          }))});
}

// The stored map is completed before the provider starts, so achievements added to the
// configuration since the last run are known by the time a connection is reported.
void init() {
    State& s = *state();
    const Value config = QKRequire::require(QKGlobals::libConfigPath() + kConfigModule);
    if (TablePtr c = tableIn(config)) {
        if (TablePtr boards = tableIn(c->get("leaderboards"))) s.leaderboards = boards;
        if (TablePtr achievements = tableIn(c->get("achievements"))) s.achievements = achievements;
    }
    TablePtr map = storedMap();
    fillMissing(map, s.achievements);
    writeMap(map);
    const auto store = QKConfigSelectorByStore::getCurrentStore();
    // Other stores start nothing. The provider then stays nil, and unlocks are recorded but not
    // sent.
    void (*starter)() = nullptr;
    if (store == "apple") starter = &startGameCenter;
    else if (store == "google") starter = &startGoogle;
    // The delay lets loading finish before the library is first called. Until then the provider is
    // nil, and an unlock made in between waits for the connection handler.
    if (starter) kernel::loop().performWithDelay(0, Function::fromVoid([starter](const Values&) { starter(); }));
}

std::string boardText(const Value& id) { return id.isString() ? id.asString() : QKUtil::injectiveToString(id); }

}  // namespace

// The flag is set before any work, so a failed lookup is not repeated and a nested call during
// `init` returns at once instead of starting over.
void load() {
    auto s = state();
    if (s->loaded) return;
    s->loaded = true;
    // On the simulator the plug-in is not even looked for, which leaves the operations without
    // effect.
    if (QKGlobals::platform().simulator) return;
    if (Plugins* plugins = Plugins::current()) {
        try {
            Value library = plugins->require(kLibraryName);
            // Only something that can hold operations is accepted as the library; other values
            // count as no library.
            if (library.isTable() || library.isObject()) s->library = library;
        } catch (const std::exception&) {
            // No game network in this build: every operation stays empty, as documented.
        }
    }
    if (!s->library.isNil()) init();
}

// Asking is enough to trigger loading, so the game need not call `load` itself.
bool isAvailable() {
    load();
    return !state()->library.isNil();
}

// Does not load anything: the answer is nil until the delayed start has run.
Value provider() { return state()->provider; }

Value isConnected() {
    if (!isAvailable()) return {};
    return arg(call("request", {Value("isConnected")}), 0);
}

// The result arrives through the listener, later than the return of this function.
void login(const Value& callback) {
    if (!isAvailable()) return;
    if (deferredOutOfCoroutine([callback] { login(callback); })) return;
    TablePtr params = Table::make({{"userInitiated", true}});
    params->set("listener", Function::fromVoid([callback](const Values& a) {
                    const Value event = arg(a, 0);
                    if (isFailure(event)) {
                        if (kernel::isDebug()) QKErrorAnalytics::sendErrorMessage("Game Network login failed.");
                        // Remembering the refusal keeps `startGoogle` from asking the player again
                        // at the next start. A successful login clears the flag.
                        QKSettingsFile::write(kLoginRefusedKey, true);
                    } else {
                        QKSettingsFile::write(kLoginRefusedKey, false);
                    }
                    // The handler runs before the game's callback, so the pending unlocks have
                    // been taken up when the game hears of the login.
                    connectionHandler(event);
                    if (callback.isFunction()) callback.asFunction()({event});
                }));
    call("request", {Value("login"), Value(params)});
}

void logout(const Value& callback) {
    if (!isAvailable()) return;
    call("request", {Value("logout")});
    // Logging out counts as a refusal, so the next start does not log the player back in.
    QKSettingsFile::write(kLoginRefusedKey, true);
    if (callback.isFunction())
        kernel::loop().performWithDelay(
            1, Function::fromVoid([callback](const Values&) { callback.asFunction()({Value(Table::make())}); }));
}

void showAchievements() {
    if (!isAvailable()) return;
    call("show", {Value("achievements")});
}

// The local record and the request are separate steps. On Google, an entry {gpgsID = "x"} first
// gets `unlocked` and is written, then a request for "x" goes out, and `sent` follows once the
// listener reports success. A second call then finds both marks and sends nothing.
void unlockAchievement(const Value& key, const Value& callback, const Value& showBanner) {
    if (!isAvailable()) return;
    if (deferredOutOfCoroutine([key, callback, showBanner] { unlockAchievement(key, callback, showBanner); })) return;
    if (key.isNil()) return;
    TablePtr map = storedMap();
    TablePtr entry = tableIn(map->get(key));
    // Keys that are in neither the store nor the configuration are ignored without an error.
    if (!entry) return;
    // Kept in the entry so that a repeated attempt after a later connection uses the same choice.
    entry->set("showBanner", showBanner);
    if (!entry->get("unlocked").truthy()) {
        entry->set("unlocked", true);
        // Written before the request, so the unlock is on record whatever the platform answers.
        writeMap(map);
    }
    if (!entry->get("sent").truthy()) {
        const Value provider = state()->provider;
        Value identifier;
        if (provider == Value(kGameCenter)) identifier = entry->get("gamecenterID");
        else if (provider == Value(kGoogle)) identifier = entry->get("gpgsID");
        // Without an identifier for the current provider nothing is sent and `callback` is not
        // called. The same holds for an achievement that was already sent.
        if (!identifier.isNil()) {
            TablePtr achievement = Table::make({{"identifier", identifier}, {"percentComplete", 100}});
            achievement->set("showsCompletionBanner", showBanner);
            TablePtr params = Table::make({{"achievement", Value(achievement)}});
            params->set("listener", Function::fromVoid([key, callback](const Values& a) {
                            // A refused unlock stays unsent: the connection handler asks again
                            // after the next connection. The mark reaches the disk with the next
                            // write of the settings store.
                            if (!isFailure(arg(a, 0)))
                                if (TablePtr e = tableIn(storedMap()->get(key))) e->set("sent", true);
                            if (callback.isFunction()) callback.asFunction()({});
                        }));
            call("request", {Value("unlockAchievement"), Value(params)});
        }
    }
    // Also stores the new `showBanner` when the achievement had been unlocked before.
    writeMap(map);
}

// This is the configuration's map, which carries no bookkeeping; `isAchievementUnlocked` is the
// way to ask for the state.
TablePtr getAchievementsArray() {
    if (!isAvailable()) return nullptr;
    return state()->achievements;
}

// Answers from the local record, without asking the platform, so an unlock not yet sent already
// counts. An unknown key gives nil.
Value isAchievementUnlocked(const Value& key) {
    if (!isAvailable() || key.isNil()) return {};
    TablePtr entry = tableIn(storedMap()->get(key));
    return entry ? entry->get("unlocked") : Value();
}

// Works on Game Center only; with another provider, or before it has started, nothing changes.
void resetAchievements() {
    if (!isAvailable()) return;
    if (deferredOutOfCoroutine([] { resetAchievements(); })) return;
    if (!(state()->provider == Value(kGameCenter))) return;
    TablePtr map = storedMap();
    // Every `sent` mark is dropped before the request, while `unlocked` is cleared only after
    // success. If the platform refuses, the achievements remain unlocked and are sent again after
    // the next connection.
    for (const auto& [key, entry] : map->entries())
        if (TablePtr e = tableIn(entry)) e->set("sent", false);
    writeMap(map);
    TablePtr params = Table::make();
    params->set("listener", Function::fromVoid([](const Values& a) {
                    // The map is read anew, since the answer comes later and the store may have
                    // changed meanwhile.
                    TablePtr current = storedMap();
                    if (!isFailure(arg(a, 0)))
                        for (const auto& [key, entry] : current->entries())
                            if (TablePtr e = tableIn(entry)) e->set("unlocked", false);
                    writeMap(current);
                }));
    call("request", {Value("resetAchievements"), Value(params)});
}

void postHighScore(const Value& boardId, const Value& score) {
    if (!isAvailable()) return;
    // A nil score only warns, whereas a nil or unknown board raises an error.
    if (score.isNil()) {
        logWarning("WARNING : QKGameNetwork : trying to post nil score to Game Center");
        return;
    }
    // Called from a coroutine, the board errors below are raised in the delayed call and not in
    // the caller's code.
    if (deferredOutOfCoroutine([boardId, score] { postHighScore(boardId, score); })) return;
    if (boardId.isNil()) throw Error("ERROR : QKGameNetwork : postHighScore - boardID cannot be nil");
    TablePtr board = tableIn(state()->leaderboards->get(boardId));
    if (!board)
        throw Error("ERROR : QKGameNetwork : postHighScore - No leaderboard was found with boardID " +
                    boardText(boardId));
    // A leaderboard ranks numbers: NaN or an infinity would reach the platform as a score no board
    // can hold.
    if (!score.isNumber() || !std::isfinite(score.asNumber())) {
        logWarning("WARNING : QKGameNetwork : postHighScore - the score must be a finite number, got " +
                   QKUtil::injectiveToString(score));
        return;
    }
    const Value provider = state()->provider;
    Value category;
    double value = score.asNumber();
    if (provider == Value(kGameCenter)) {
        category = board->get("gamecenterID");
    } else if (provider == Value(kGoogle)) {
        category = board->get("gpgsID");
        // The multiplier applies on Google alone: with 100, a score of 12.34 is sent as 1234.
        // Without one the score goes out unchanged.
        value *= board->get("multiplier").numberOr(1);
    }
    // A board that has no identifier for the current provider is skipped without a warning.
    if (category.isNil()) return;
    TablePtr localPlayerScore = Table::make({{"category", category}, {"value", value}});
    call("request", {Value("setHighScore"), Value(Table::make({{"localPlayerScore", Value(localPlayerScore)}}))});
}

void showLeaderboard(const Value& boardId) {
    if (!isAvailable()) return;
    // Only Game Center opens one chosen board. On Google, or when the board is unknown or has no
    // identifier, the general leaderboard view is shown instead.
    if (state()->provider == Value(kGameCenter) && !boardId.isNil()) {
        TablePtr board = tableIn(state()->leaderboards->get(boardId));
        if (board && !board->get("gamecenterID").isNil()) {
            TablePtr leaderboard = Table::make({{"category", board->get("gamecenterID")}, {"timeScope", "Week"}});
            call("show", {Value("leaderboards"), Value(Table::make({{"leaderboard", Value(leaderboard)}}))});
            return;
        }
    }
    call("show", {Value("leaderboards")});
}

// Does nothing, but stays callable for games that still invoke it.
void loadAchievements() {}

// Loading happens here, so requiring the module is what starts the game network.
Value makeModule() {
    load();
    // Without a library the module is its operations doing nothing, `init` included.
    const bool available = isAvailable();
    // Availability is fixed when the module is made, and each operation checks that answer before
    // running its body.
    auto op = [available](std::function<Values(const Values&)> body) {
        return Function([available, body](const Values& a) -> Values { return available ? body(a) : Values{}; });
    };
    TablePtr m = Table::make();
    // The real initialisation has already been done by `load`, so this entry has nothing left to
    // do in either case.
    m->set("init", op([](const Values&) -> Values { return {}; }));
    m->set("isConnected", op([](const Values&) -> Values { return {isConnected()}; }));
    m->set("login", op([](const Values& a) -> Values { return login(arg(a, 0)), Values{}; }));
    m->set("logout", op([](const Values& a) -> Values { return logout(arg(a, 0)), Values{}; }));
    m->set("showAchievements", op([](const Values&) -> Values { return showAchievements(), Values{}; }));
    m->set("unlockAchievement",
           op([](const Values& a) -> Values { return unlockAchievement(arg(a, 0), arg(a, 1), arg(a, 2)), Values{}; }));
    // One function is entered under two names, so the long and the short spelling behave alike.
    const Function achievementsArray = op([](const Values&) -> Values { return {Value(getAchievementsArray())}; });
    m->set("getAchievementsArray", achievementsArray);
    m->set("getAchievArray", achievementsArray);
    const Function unlocked = op([](const Values& a) -> Values { return {isAchievementUnlocked(arg(a, 0))}; });
    m->set("isAchievementUnlocked", unlocked);
    m->set("isAchievUnlocked", unlocked);
    m->set("resetAchievements", op([](const Values&) -> Values { return resetAchievements(), Values{}; }));
    m->set("postHighScore",
           op([](const Values& a) -> Values { return postHighScore(arg(a, 0), arg(a, 1)), Values{}; }));
    m->set("showLeaderboard", op([](const Values& a) -> Values { return showLeaderboard(arg(a, 0)), Values{}; }));
    m->set("loadAchievements", op([](const Values&) -> Values { return {}; }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKGameNetwork
