#pragma once

// The back-key listener stack: only the top listener runs when the back key is released. Contents
// and screens put their close handler on top when they open and take it off when they close;
// buttons and opening animations lock the back key while they need it still; the exit confirmation
// at the bottom asks whether to leave the app.
//
// Each instance is a game object: started, it handles the global "key" events; stopped, it ignores
// them. Every started instance sees the back key. Locks are token sets held weakly: the module lock stops every
// instance, an instance lock stops that instance only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "qklibrary/QKFeatures.hpp"

namespace qk {

class GameObject;
class Tracker;

class QKBackKeyListeners : public Object, public FeatureHost {
public:
    static constexpr const char* kBlockerToken = "QKBackKeyListenersBlockerToken";

    // What the exit confirmation needs of the platform and of localisation. By default: the key
    // itself as its text, and the platform's native alerts and exit request (`Native::current()`),
    // or a warning where there are none. The localisation service installs its `t` as `translate`
    // when it starts; the alert asks for its texts each time it shows, so it uses whatever is
    // installed by then (the keys themselves when nothing is). Tests may script all.
    struct Services {
        // The text of a localisation key ("QKBackKeyListenerExitTitle", ...); the key by default.
        std::function<std::string(const std::string& key)> translate;
        // Shows a native alert and reports the answer: the button clicked (1-based), or 0 when the
        // alert was cancelled.
        std::function<void(const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons, std::function<void(int button)> onAnswer)>
            showAlert;
        // Asks the platform to end the app.
        std::function<void()> requestExit;
    };
    static Services& services();

    // Loading the module: makes the shared instance of the running engine and starts it, so that
    // the back key is consumed from the first press on. The start-up does it; again does nothing.
    static void load();
    // A new instance, not started.
    static std::shared_ptr<QKBackKeyListeners> new_();
    // The shared instance of the running engine (made and started here when the module has not
    // been loaded yet).
    static std::shared_ptr<QKBackKeyListeners> getSharedInstance();

    std::string typeName() const override { return "QKBackKeyListeners"; }

    // Clears the stack and makes the listener its only entry.
    void addBackKeyListener(const Function& listener);
    // Inserts at a 1-based position, 1 being the top; the entries from there move down.
    void insertBackKeyListener(const Function& listener, std::size_t position = 1);
    // `insertBackKeyListener` with a Subscription: ending it removes the first occurrence of the
    // listener counted from the top, as removeBackKeyListener does (the stack is held weakly).
    Subscription insert(const Function& listener, std::size_t position = 1);
    // Removes the first occurrence counted from the top; without a listener, clears the stack.
    void removeBackKeyListener(const Function& listener = {});
    // The exit confirmation at the bottom, or on top.
    void addHomeBackKeyListener();
    void removeHomeBackKeyListener();
    void addConfirmExit();
    void removeConfirmExit();

    // The instance lock.
    void lock(const Value& token);
    void unlock(const Value& token);
    bool isLocked() const;
    bool isLockedBy(const Value& token) const;
    void addBackKeyBlocker() { lock(kBlockerToken); }
    void removeBackKeyBlocker() { unlock(kBlockerToken); }
    void addQuitAppEvent() {}
    void removeQuitAppEvent() {}

    // The key handler: on the release of the back key, runs the top listener unless a lock is held,
    // and answers true (the key is consumed) also when nothing ran. Other keys answer nothing.
    Values backKeyListener(const Value& event);

    // The stack, top first.
    const std::vector<Function>& stack() const { return stack_; }
    std::shared_ptr<GameObject> gameObject();

    // The module lock, consulted by every instance.
    static void moduleLock(const Value& token);
    static void moduleUnlock(const Value& token);
    static bool moduleIsLocked();
    static bool moduleIsLockedBy(const Value& token);

    // The exit confirmation, one listener shared by every instance, and whether its alert is up.
    static const Function& exitConfirmation();
    static bool isExitAlertShown();

    // The module's operations as the system names them: the stack operations on the shared
    // instance, the lock operations on the module lock.
    struct Module {
        static void addBackKeyListener(const Function& listener) { getSharedInstance()->addBackKeyListener(listener); }
        static void insertBackKeyListener(const Function& listener, std::size_t position = 1) {
            getSharedInstance()->insertBackKeyListener(listener, position);
        }
        static void removeBackKeyListener(const Function& listener = {}) {
            getSharedInstance()->removeBackKeyListener(listener);
        }
        static void addHomeBackKeyListener() { getSharedInstance()->addHomeBackKeyListener(); }
        static void removeHomeBackKeyListener() { getSharedInstance()->removeHomeBackKeyListener(); }
        static void addConfirmExit() { getSharedInstance()->addConfirmExit(); }
        static void removeConfirmExit() { getSharedInstance()->removeConfirmExit(); }
        static void addBackKeyBlocker() { getSharedInstance()->addBackKeyBlocker(); }
        static void removeBackKeyBlocker() { getSharedInstance()->removeBackKeyBlocker(); }
        static void lock(const Value& token) { moduleLock(token); }
        static void unlock(const Value& token) { moduleUnlock(token); }
        static bool isLocked() { return moduleIsLocked(); }
        static bool isLockedBy(const Value& token) { return moduleIsLockedBy(token); }
        static void addQuitAppEvent() {}
        static void removeQuitAppEvent() {}
    };

private:
    QKBackKeyListeners() = default;
    void removeFirst(const Function& listener);

    std::vector<Function> stack_;
};

using QKBackKeyListenersPtr = std::shared_ptr<QKBackKeyListeners>;

}  // namespace qk
