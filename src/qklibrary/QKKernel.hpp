#pragma once

// What the kernel modules (hub, timers, tweens, game objects, chronometer, back key) share: the debug
// flag of the root configuration, the engine they run in, one state per engine for the modules that
// keep some, the protected call through which observers are called, and the warning printer.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Value.hpp"
#include "platform/system/PerLoop.hpp"

namespace qk {

class Engine;
class Loop;
class Runtime;

namespace kernel {

// `debug` of `configQK`: debug builds print the kernel's warnings and raise its debug errors. True
// in the shipped configuration; the start-up sets it from the root configuration.
bool isDebug();
void setDebug(bool debug);

// Sets the debug flag for the life of the guard and puts the previous value back. For tests.
class ScopedDebug {
public:
    explicit ScopedDebug(bool debug);
    ~ScopedDebug();
    ScopedDebug(const ScopedDebug&) = delete;
    ScopedDebug& operator=(const ScopedDebug&) = delete;

private:
    bool previous_;
};

// The running engine's loop and global dispatcher; raise qk::Error when no engine exists.
Loop& loop();
Runtime& runtime();
// Milliseconds since start on the engine clock.
double now();

// Prints a warning through the log sink.
void warn(std::string_view message);
// Prints a warning followed by the current stack trace.
void warnWithTrace(std::string_view message);

// Runs `body`; an exception it raises becomes the global event
// {name = "unhandledError", errorMessage, stackTrace, safeCall = true} and the call answers nothing.
Values protectedCall(const std::function<Values()>& body);
inline Values protectedCall(const Function& function, const Values& args) {
    return protectedCall([&] { return function(args); });
}

// Text form of a list of signals for the hub's order warnings.
std::string describeList(const Value& list);

// One state object of type T per loop, made on first use with T(Loop&) and released with the loop,
// so that module state never outlives the engine it belongs to (platform/system/PerLoop.hpp).
template <class T>
std::shared_ptr<T> perLoop(Loop& loop) {
    return qk::perLoop<T>(loop);
}

}  // namespace kernel
}  // namespace qk
