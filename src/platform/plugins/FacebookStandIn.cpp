/*
 * Answers each network call of the plug-in with an error event, since there is no network behind
 * it. `setFBConnectListener` stores the one listener in state shared by the closures; the calls
 * build an event table and pass it to `answer`, which marks it as failed and delivers it through
 * the loop.
 */
#include "platform/plugins/FacebookStandIn.hpp"

#include <memory>

#include "platform/Log.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

namespace {

struct StandIn {
    Loop* loop = nullptr;
    Function listener;
};

void answer(const std::shared_ptr<StandIn>& state, TablePtr event) {
    event->set("isError", true);
    std::weak_ptr<StandIn> weak = state;
    Function deliver = Function::fromVoid([weak, event](const Values&) {
        // The listener is looked up on delivery, not at the call: one set after `login` but before
        // the frame still gets the event, and once the plug-in's closures are gone nothing is
        // sent.
        if (auto s = weak.lock(); s && s->listener) {
            // The copy keeps the function alive if the listener replaces itself through
            // `setFBConnectListener` while running.
            Function listener = s->listener;
            listener.call(event);
        }
    });
    if (state->loop) state->loop->performWithDelayBase(0, deliver);
    else deliver.call();
}

}  // namespace

Value makeFacebookStandIn(Loop* loop) {
    auto state = std::make_shared<StandIn>();
    state->loop = loop;
    auto plugin = Table::make();
    plugin->set("setFBConnectListener", Function::fromVoid([state](const Values& args) {
                    const Value& l = arg(args, 0);
                    state->listener = l.isFunction() ? l.asFunction() : Function();
                }));
    plugin->set("login", Function::fromVoid([state](const Values&) {
                    answer(state, Table::make({{"type", "session"},
                                               {"phase", "loginFailed"},
                                               {"response", "no social network on the desktop"}}));
                }));
    plugin->set("logout", Function::fromVoid([state](const Values&) {
                    answer(state, Table::make({{"type", "session"}, {"phase", "logout"}}));
                }));
    plugin->set("request", Function::fromVoid([state](const Values&) {
                    answer(state, Table::make({{"type", "request"}, {"response", "no social network on the desktop"}}));
                }));
    plugin->set("showDialog", Function::fromVoid([state](const Values&) {
                    answer(state, Table::make({{"type", "dialog"}, {"response", "no social network on the desktop"}}));
                }));
    // Gives back an empty result list, not a nil or an empty string.
    plugin->set("getCurrentAccessToken", Function([](const Values&) { return Values{}; }));
    plugin->set("publishInstall", Function::fromVoid([](const Values&) {
                    logInfo("Facebook stand-in: no install is published from the desktop");
                }));
    return Value(plugin);
}

}  // namespace qk
