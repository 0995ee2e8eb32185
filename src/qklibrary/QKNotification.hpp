#pragma once

// The observer hub: synchronous publish and subscribe over a tree of signals.
//
// A signal is a text (a number stands for its decimal text); a path {"kDealing", "kStarted"} names a
// node below a node, outermost first. Each node keeps a list of listener entries, slots 1 to n:
// - a plain function, held strongly, called with (hub, payload ...);
// - an observer pair: an observer and a method (a function, or a method name looked up on the
//   observer at each call), both held weakly, called through the protected call with
//   (observer, hub, payload ...). A pair whose observer or method function is gone is dead: it is
//   never called again and the next delivery of its signal removes it.
//
// `notify` walks the path from the root; at each level it visits slots n down to 1 with n fixed when
// the level starts (newest first), skipping entries already called at that level in this delivery,
// and answers the listeners' first results. Removing an entry moves the last slot into the freed
// one. A delivery keeps the nodes it reached, so a `deregisterAll` made by a listener does not cut
// the delivery short.

#include <memory>
#include <string>
#include <type_traits>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"

namespace qk {

namespace notification {
class SignalTree;
}

class QKNotification : public Object {
public:
    QKNotification();
    std::string typeName() const override { return "QKNotification"; }

    // The module hub of the running engine: one per run, released with its engine, so a listener
    // registered in one run is never called in the next (the game entry binds it to the global
    // QKNotification). Raises qk::Error when no engine exists.
    static std::shared_ptr<QKNotification> shared();
    // `new`: a further, independent hub.
    static std::shared_ptr<QKNotification> new_();

    // The four hub operations as functions whose first argument is the hub. `register`,
    // `deregister` and `deregisterAll` ignore it; `notify` hands it to every listener.
    struct Operations {
        Function register_;
        Function deregister;
        Function notify;
        Function deregisterAll;
    };
    // `create`: the four operations over one fresh tree, for an object that carries them as its own
    // and so acts as a hub.
    static Operations create();
    // This hub's operations.
    Operations operations();

    // `signal`: a function that calls operation(hub, name, its own arguments ...).
    static Function signal(const Value& hub, const Function& operation, const Value& name);

    // The argument forms of `register`:
    //   (signal, function)              a plain function;
    //   (signal, observer, method)      an observer pair (method: function or method name);
    //   (signal, nil, function)         the plain form again;
    //   (definition table, observer)    every listener of a listener definition table.
    // A pair holds its method function weakly: whoever registers one keeps the function alive, or
    // the pair is dead at once. A method name never lapses; a C++ member's method is `memberMethod`.
    // In debug builds a pair whose method function nothing but the argument holds is reported
    // ("... is dead at once and never called") with a stack trace, and registered all the same.
    // `register` is a C++ keyword, hence the trailing underscore.
    void register_(const Value& first, const Value& second = {}, const Value& third = {});
    // The same forms remove matching entries; (signal) alone is the deprecated form of
    // `deregisterAll`.
    void deregister(const Value& first, const Value& second = {}, const Value& third = {});
    // `register_` with a Subscription: the same forms make the same entries, and the answer removes
    // exactly those (the hub is held weakly). Ending it walks each entry's node as `deregister`
    // does, so the slots left are the ones `deregister` would leave. Nothing registered (a signal
    // alone, an invalid definition) gives an empty subscription.
    Subscription subscribe(const Value& first, const Value& second = {}, const Value& third = {});
    // The typed face of the plain form: `listener` on one signal, called with (hub, payload ...).
    Subscription subscribe(const std::string& signal, const Function& listener);

    // Delivers to the listeners of a signal or a path; answers their first results that are not nil
    // (false included), in call order.
    Values notify(const Value& signalOrPath, const Values& payload = {});
    // Drops the top-level node of the signal with everything below it.
    void deregisterAll(const Value& signal);

    // Listener entries at the node of a path (0 when there is no node). For diagnostics and tests.
    std::size_t listenerCount(const Value& signalOrPath) const;

    // The method function of a C++ member for observer pairs: one per member, owned here for the
    // whole program, so a pair registered with it never lapses. Called with (observer, hub,
    // payload ...), it finds the observer's C++ object with `Of` (a Value -> shared_ptr function,
    // such as QKGameObject::of) and runs `Member` on it, with the payload when the member takes one
    // (const Values&). An observer `Of` does not find is left alone.
    template <auto Of, auto Member>
    static const Function& memberMethod();

private:
    void warnOfDeadPair(const Value& first, const Value& second, const Value& third) const;

    std::shared_ptr<notification::SignalTree> tree_;
};

using QKNotificationPtr = std::shared_ptr<QKNotification>;

template <auto Of, auto Member>
const Function& QKNotification::memberMethod() {
    static const Function method([](const Values& args) {
        if (auto target = Of(arg(args, 0))) {
            if constexpr (std::is_invocable_v<decltype(Member), decltype(*target), const Values&>) {
                const Values payload = args.size() > 2 ? Values(args.begin() + 2, args.end()) : Values{};
                ((*target).*Member)(payload);
            } else {
                ((*target).*Member)();
            }
        }
        return Values{};
    });
    return method;
}

// `kQKWillBlockUI`: notified before a full-screen ad takes over the screen.
inline constexpr const char* kQKWillBlockUI = "kQKWillBlockUI";

}  // namespace qk
