/*
 * Answers every call of the older library with an error event through the shared `answer`, so a
 * caller waiting for a reply is released. `login` may change the stored listener before it
 * answers; the other calls use whichever one is stored.
 */
#include "platform/plugins/LegacyFacebookStandIn.hpp"

#include <memory>

#include "platform/system/Loop.hpp"

namespace qk {

namespace {

constexpr const char* kNoNetwork = "no social network on the desktop";

struct StandIn {
    Loop* loop = nullptr;
    Function listener;
};

void answer(const std::shared_ptr<StandIn>& state, TablePtr event) {
    event->set("isError", true);
    event->set("response", kNoNetwork);
    Function listener = state->listener;
    if (!listener) return;
    // The closure holds the listener itself rather than the state, so the event still arrives if
    // the library table is dropped or another `login` comes before the frame.
    Function deliver = Function::fromVoid([listener, event](const Values&) { listener.call(event); });
    if (state->loop) state->loop->performWithDelayBase(0, deliver);
    else deliver.call();
}

}  // namespace

Value makeLegacyFacebookStandIn(Loop* loop) {
    auto state = std::make_shared<StandIn>();
    state->loop = loop;
    auto library = Table::make();
    library->set("login", Function::fromVoid([state](const Values& args) {
                     const Value& l = arg(args, 1);
                     // Without a function here the earlier listener stays and hears this answer.
                     if (l.isFunction()) state->listener = l.asFunction();
                     answer(state, Table::make({{"type", "session"}, {"phase", "loginFailed"}}));
                 }));
    library->set("logout", Function::fromVoid([state](const Values&) {
                     answer(state, Table::make({{"type", "session"}, {"phase", "logout"}}));
                 }));
    library->set("request", Function::fromVoid([state](const Values&) {
                     answer(state, Table::make({{"type", "request"}}));
                 }));
    library->set("showDialog", Function::fromVoid([state](const Values&) {
                     answer(state, Table::make({{"type", "dialog"}}));
                 }));
    return Value(library);
}

}  // namespace qk
