/*
 * Packs key, mouse, resize, system and error notifications into event tables and sends them
 * through the inherited dispatchEvent, whose answer goes back to the caller. It can also own the
 * unhandled-error handler: install saves the previous handler and owner, the new handler leads
 * into dispatchUnhandledError, and the destructor puts both back while this runtime is still the
 * owner. Errors that no listener handles end in the log.
 */
#include "platform/system/Runtime.hpp"

#include <cctype>

#include "platform/Log.hpp"

namespace qk {

namespace {

void logUnhandled(const std::string& message, const std::string& stackTrace) {
    logError("unhandled error: " + message + "\n" + stackTrace);
}

// The runtime whose handler is in place, so that a runtime going away puts the previous handler
// back only when it is still its own.
const void*& installedRuntime() {
    static const void* installed = nullptr;
    return installed;
}

}  // namespace

// What the installed handler holds: it reaches the runtime through a weak reference, so a handler
// left behind by a runtime that is gone only logs.
struct Runtime::Anchor {
    // Nulled by the destructor, so a handler that has already locked the anchor still sees that
    // the runtime is gone.
    Runtime* runtime;
};

Runtime::Runtime() : anchor_(std::make_shared<Anchor>(Anchor{this})) {}

Runtime::~Runtime() {
    // If A installs and then B, destroying B makes A the owner again with its handler in place.
    // Destroying A first skips this block and leaves B's handler alone.
    if (isInstalled()) {
        installedRuntime() = previousInstalled_;
        setUnhandledErrorHandler(std::move(previousHandler_));
    }
    anchor_->runtime = nullptr;
}

void Runtime::install() {
    // A second pass would save this runtime's own handler as the previous one and lose the real
    // one.
    if (isInstalled()) return;
    std::weak_ptr<Anchor> weak = anchor_;
    previousHandler_ = setUnhandledErrorHandler([weak](const std::string& message, const std::string& stackTrace) {
        auto anchor = weak.lock();
        if (!anchor || !anchor->runtime) {
            logUnhandled(message, stackTrace);
            return;
        }
        anchor->runtime->dispatchUnhandledError(message, stackTrace);
    });
    previousInstalled_ = installedRuntime();
    installedRuntime() = this;
}

bool Runtime::isInstalled() const { return installedRuntime() == this; }

bool Runtime::dispatchSystemEvent(const std::string& type, const std::string& url) {
    auto event = Table::make({{"name", "system"}, {"type", type}});
    if (!url.empty()) event->set("url", url);
    return dispatchEvent(event);
}

bool Runtime::dispatchKey(const KeyEvent& key) {
    auto event = Table::make({{"name", "key"},
                              {"keyName", key.keyName},
                              {"phase", key.phase},
                              {"isShiftDown", key.isShiftDown},
                              {"isCtrlDown", key.isCtrlDown},
                              {"isAltDown", key.isAltDown}});
    return dispatchEvent(event);
}

bool Runtime::dispatchKey(const std::string& keyName, const std::string& phase, bool isShiftDown) {
    return dispatchKey(KeyEvent{keyName, phase, isShiftDown});
}

bool Runtime::dispatchMouse(const MouseEvent& mouse) {
    return dispatchEvent(Table::make({{"name", "mouse"},
                                      {"x", mouse.x},
                                      {"y", mouse.y},
                                      {"isPrimaryButtonDown", mouse.isPrimaryButtonDown},
                                      {"isSecondaryButtonDown", mouse.isSecondaryButtonDown},
                                      {"isMiddleButtonDown", mouse.isMiddleButtonDown}}));
}

bool Runtime::dispatchResize() { return dispatchEvent(Table::make({{"name", "resize"}})); }

bool Runtime::dispatchUnhandledError(const std::string& message, const std::string& stackTrace, const TablePtr& extra) {
    // The dispatcher reports a listener's exception through runGuarded, which comes back here: an
    // error raised while an error is being dispatched is logged and goes no further.
    if (dispatchingError_) {
        logUnhandled(message, stackTrace);
        return false;
    }
    auto event = Table::make();
    // The extra fields go in first, so that the three standard fields set below win over entries
    // with the same keys.
    if (extra) {
        for (const auto& [key, value] : extra->entries()) event->set(key, value);
    }
    event->set("name", "unhandledError");
    event->set("errorMessage", message);
    event->set("stackTrace", stackTrace);

    dispatchingError_ = true;
    bool handled = false;
    // The flag has to drop on the exception path too, or later errors on this runtime would only
    // be logged and reach no listener.
    try {
        handled = dispatchEvent(event);
    } catch (...) {
        dispatchingError_ = false;
        throw;
    }
    dispatchingError_ = false;
    if (!handled) logUnhandled(message, stackTrace);
    return handled;
}

std::string desktopKeyName(std::string_view sdlKeyName, bool simulator) {
    std::string lower;
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char c : sdlKeyName) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "escape" || lower == "ac back" || (simulator && lower == "b")) return "back";
    if (lower == "return" || lower == "keypad enter") return "enter";
    if (lower == "backspace") return "deleteBack";
    if (lower == "delete") return "deleteForward";
    // Lowering has removed the inner capitals, so these names are spelled out again. A name with
    // no rule here keeps its spaces: "Left Ctrl" gives "left ctrl".
    if (lower == "volumeup") return "volumeUp";
    if (lower == "volumedown") return "volumeDown";
    if (lower == "left shift" || lower == "right shift") return lower == "left shift" ? "leftShift" : "rightShift";
    return lower;
}

}  // namespace qk
