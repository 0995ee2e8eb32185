#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/EventDispatcher.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/Value.hpp"

namespace qk {

// The global event dispatcher: "enterFrame" (from the loop), "system", "key", "resize",
// "unhandledError", the "touch" and "tap" events nothing on the stage claimed, and the program's own
// events of any name.
//
// Installed (`install`), it is where unhandled errors go: an exception reaching runGuarded becomes
// the global event {name = "unhandledError", errorMessage, stackTrace}; a listener answering true
// marks it handled, otherwise it is logged with its trace. An error raised while such an event is
// being dispatched (an "unhandledError" listener that throws) is only logged, so a faulty listener
// cannot loop.
class Runtime : public EventDispatcher {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Makes this runtime the unhandled-error handler. The handler in place before is put back when
    // this runtime goes (if nothing replaced it in between).
    void install();
    bool isInstalled() const;

    // {name = "system", type, url}: type is "applicationStart", "applicationSuspend",
    // "applicationResume", "applicationExit" or "applicationOpen"; url only when not empty.
    // Answers whether a listener answered true.
    bool dispatchSystemEvent(const std::string& type, const std::string& url = {});

    struct KeyEvent {
        std::string keyName;  // "back", "a", "left", "volumeUp", ...
        std::string phase;    // "down" or "up"
        bool isShiftDown = false;
        bool isCtrlDown = false;
        bool isAltDown = false;
    };
    // {name = "key", keyName, phase, isShiftDown, isCtrlDown, isAltDown}. Answers whether a listener
    // answered true (the key was consumed).
    bool dispatchKey(const KeyEvent& key);
    bool dispatchKey(const std::string& keyName, const std::string& phase, bool isShiftDown = false);

    struct MouseEvent {
        double x = 0;  // content units
        double y = 0;
        bool isPrimaryButtonDown = false;
        bool isSecondaryButtonDown = false;
        bool isMiddleButtonDown = false;
    };
    // {name = "mouse", x, y, isPrimaryButtonDown, isSecondaryButtonDown, isMiddleButtonDown}: sent for
    // every move of the mouse and every change of its buttons, beside the touches the primary button
    // makes. Answers whether a listener answered true.
    bool dispatchMouse(const MouseEvent& mouse);

    // {name = "resize"}.
    bool dispatchResize();

    // {name = "unhandledError", errorMessage, stackTrace}, plus the fields of `extra` when given (a
    // protected call adds its own). Answers whether it was handled; unhandled, it is logged.
    bool dispatchUnhandledError(const std::string& message, const std::string& stackTrace,
                                const TablePtr& extra = nullptr);

private:
    struct Anchor;
    std::shared_ptr<Anchor> anchor_;
    UnhandledErrorHandler previousHandler_;
    const void* previousInstalled_ = nullptr;
    bool dispatchingError_ = false;
};

// The key name of a desktop key as the system's code knows it: Escape is "back" (so is "b" in the
// simulator), Return "enter", Backspace "deleteBack", arrows "left", "right", "up", "down", the
// volume keys "volumeUp" and "volumeDown"; any other name in lower case ("A" gives "a").
std::string desktopKeyName(std::string_view sdlKeyName, bool simulator = false);

}  // namespace qk
