/*
 * Passes a vibration request to the native layer only while the player's switch is on. The switch
 * is cached in the state, filled by init or else by the first getEnabled, so the calls work in any
 * order; setEnabled changes cache and store together.
 */
#include "qklibrary/QKVibrate.hpp"

#include "platform/native/Native.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::QKVibrate {

namespace {
struct State {
    explicit State(Loop&) {}
    std::optional<bool> enabled;
};
std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }
}  // namespace

// Only a stored false turns vibration off; any other value, of whatever type, counts as on.
void init() { state()->enabled = QKSettingsFile::read(kEnabledKey) != Value(false); }

bool getEnabled() {
    auto s = state();
    if (!s->enabled) init();
    return *s->enabled;
}

void vibrate() {
    if (!getEnabled()) return;
    // Without a native layer the request is dropped silently.
    if (Native* native = Native::current()) native->vibrate();
}

void setEnabled(bool enabled, bool force) {
    // An unchanged value skips the write unless forced; force serves to store a value that so far
    // is only the default.
    if (getEnabled() == enabled && !force) return;
    state()->enabled = enabled;
    QKSettingsFile::write(kEnabledKey, Value(enabled));
}

Value makeModule() {
    init();
    return Value(Table::make({
        {"vibrate", Function::fromVoid([](const Values&) { vibrate(); })},
        {"init", Function::fromVoid([](const Values&) { init(); })},
        {"getEnabled", Function::fromValue([](const Values&) { return Value(getEnabled()); })},
        {"setEnabled", Function::fromVoid([](const Values& a) { setEnabled(arg(a, 0).truthy(), arg(a, 1).truthy()); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKVibrate
