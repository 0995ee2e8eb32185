/*
 * Gives kernel modules short access to the current engine and a guarded way to call foreign code.
 * protectedCall() turns exceptions into reports, through the runtime when an engine exists and
 * directly otherwise. The debug flag belongs to the process, not to an engine.
 */
#include "qklibrary/QKKernel.hpp"

#include "platform/Coroutine.hpp"
#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/StackTrace.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

namespace qk::kernel {

namespace {
// A function-local static is initialised on first use, so the flag can be read even during static
// initialisation elsewhere.
bool& debugFlag() {
    static bool debug = true;
    return debug;
}
}  // namespace

bool isDebug() { return debugFlag(); }
void setDebug(bool debug) { debugFlag() = debug; }

// Nested guards must end in reverse order, since each restores the value it found.
ScopedDebug::ScopedDebug(bool debug) : previous_(isDebug()) { setDebug(debug); }
ScopedDebug::~ScopedDebug() { setDebug(previous_); }

Loop& loop() { return Engine::current().loop(); }
Runtime& runtime() { return Engine::current().runtime(); }
double now() { return loop().now(); }

void warn(std::string_view message) { logWarning(message); }

void warnWithTrace(std::string_view message) {
    std::string text(message);
    text += "\n";
    text += currentStackTrace(1);
    logWarning(text);
}

Values protectedCall(const std::function<Values()>& body) {
    std::string message;
    std::string trace;
    try {
        // The order of the handlers matters: CoroutineUnwind must be rethrown before the catch-all
        // could swallow it, and Error comes before std::exception to keep the trace it carries.
        return body();
    } catch (const CoroutineUnwind&) {
        // A coroutine being destroyed unwinds through here; that is no error.
        throw;
    } catch (const Error& e) {
        message = e.message();
        trace = e.stackTrace();
    } catch (const std::exception& e) {
        message = e.what();
        trace = currentStackTrace();
    } catch (...) {
        message = "unknown error";
        trace = currentStackTrace();
    }
    // Reporting happens outside the try block, so an exception leaving the report itself is not
    // caught here.
    if (Engine::exists()) {
        Engine::current().runtime().dispatchUnhandledError(message, trace, Table::make({{"safeCall", true}}));
    } else {
        reportUnhandledError(message, trace);
    }
    return {};
}

// Text values are quoted to tell "1" from 1; key 1 with the text tap gives the line [1] = "tap",
// and nested tables are not expanded.
std::string describeList(const Value& list) {
    if (!list.isTable()) return list.toString();
    std::string out = list.toString() + " {\n";
    list.asTable()->forEach([&](const Value& key, const Value& value) {
        out += "    [" + key.toString() + "] = ";
        out += value.isString() ? "\"" + value.asString() + "\"" : value.toString();
        out += ",\n";
        return true;
    });
    out += "}";
    return out;
}

}  // namespace qk::kernel
