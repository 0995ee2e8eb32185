/*
 * Turns completed achievements into calls on two other modules, both looked up by name when
 * needed. `init` subscribes `onAchievements` to the manager's event, and each event's list is then
 * walked once, with the game network and the social client served independently for every entry.
 * The subscription and its flag live in one state object fetched through the kernel for the
 * current loop, so `init`, `shutdown` and `isListening` must all go through `state()`.
 */
#include "qklibrary/QKAchievementsReporter.hpp"

#include "platform/Subscription.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAchievementsManager.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKGameNetwork.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKAchievementsReporter {
namespace {

struct State {
    explicit State(Loop&) {}
    Subscription listener;
    bool listening = false;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// Resolves the name on every call instead of keeping the module, which is what lets a definition
// under the same name take its place.
Value moduleNamed(const char* name) { return QKRequire::require(QKGlobals::libPath() + name); }

// Gives an empty Function when the module is no table or the entry is no function, so callers test
// the result before calling it.
Function functionIn(const Value& module, const char* name) {
    const Value f = module.isTable() ? module.asTable()->get(name) : Value();
    return f.isFunction() ? f.asFunction() : Function();
}

}  // namespace

void init() {
    auto s = state();
    // A repeated `init` ends here; without this check it would load the client and subscribe
    // again.
    if (s->listening) return;
    moduleNamed(QKFB::kModuleName);
    s->listening = true;
    s->listener = kernel::runtime().listen(QKAchievementsManager::kEventName,
                                           Function::fromVoid([](const Values& a) { onAchievements(arg(a, 0)); }));
}

void shutdown() {
    auto s = state();
    s->listener.reset();
    // Clearing the flag together with the listener is what lets a later `init` pass its guard and
    // subscribe anew.
    s->listening = false;
}

bool isListening() { return state()->listening; }

void onAchievements(const Value& event) {
    if (!(event["phase"] == Value("completed"))) return;
    const Value list = event["achievements"];
    if (!list.isTable()) return;
    const Value showBanner = event["showBanner"];
    for (const Value& achievement : list.asTable()->listValues()) {
        if (!achievement.isTable()) continue;
        // The nil holds the callback's position, keeping `showBanner` the third argument.
        if (const Value id = achievement["achievementID"]; !id.isNil())
            if (Function unlock = functionIn(moduleNamed(QKGameNetwork::kModuleName), "unlockAchievement"))
                unlock({id, Value(), showBanner});
        // Not an alternative to the unlock above: an entry with both fields is reported to both.
        // The login is asked anew for each such entry.
        if (const Value address = achievement["facebookURL"]; !address.isNil()) {
            const Value client = moduleNamed(QKFB::kModuleName);
            Function didLogin = functionIn(client, "didLogin");
            Function completeAchievement = functionIn(client, "completeAchievement");
            // Until the client records achievements there is nobody to report to.
            if (didLogin && completeAchievement && arg(didLogin({}), 0).truthy()) completeAchievement({address});
        }
    }
}

Value makeModule() {
    init();
    return Value(Table::make({{"init", Function::fromVoid([](const Values&) { init(); })},
                              {"shutdown", Function::fromVoid([](const Values&) { shutdown(); })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKAchievementsReporter
