/*
 * Offers three analytics hooks both as C++ functions and as entries of a module table that forward
 * to them; the functions are empty, so a call has no effect.
 */
#include "game/Managers/AnalyticsManager.hpp"

#include <string>

#include "qklibrary/QKRequire.hpp"

namespace qk::game::AnalyticsManager {

void sendNewGame() {}
void sendEndGame(const Value&) {}
void sendUsedHint(const Value&) {}

// The info is argument 0, so the entries are called without a receiver.
Value makeModule() {
    TablePtr m = Table::make();
    m->set("sendNewGame", Function::fromVoid([](const Values&) { sendNewGame(); }));
    m->set("sendEndGame", Function::fromVoid([](const Values& args) { sendEndGame(arg(args, 0)); }));
    m->set("sendUsedHint", Function::fromVoid([](const Values& args) { sendUsedHint(arg(args, 0)); }));
    return Value(m);
}

void defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::game::AnalyticsManager
