#include "platform/UnhandledError.hpp"

#include "platform/Coroutine.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/StackTrace.hpp"

namespace qk {

namespace {
UnhandledErrorHandler& currentHandler() {
    static UnhandledErrorHandler handler;
    return handler;
}
}  // namespace

UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler) {
    UnhandledErrorHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

void reportUnhandledError(const std::string& message, const std::string& stackTrace) {
    // Copy first: the handler may replace itself while it runs.
    UnhandledErrorHandler handler = currentHandler();
    if (handler) {
        handler(message, stackTrace);
    } else {
        logError("unhandled error: " + message + "\n" + stackTrace);
    }
}

std::string describeException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

bool runGuarded(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const CoroutineUnwind&) {
        // A coroutine being destroyed unwinds its stack through here: that is no error, and it
        // must reach the coroutine's own frame.
        throw;
    } catch (const Error& e) {
        reportUnhandledError(e.what(), e.stackTrace());
    } catch (const std::exception& e) {
        reportUnhandledError(e.what(), currentStackTrace());
    } catch (...) {
        reportUnhandledError("unknown error", currentStackTrace());
    }
    return false;
}

}  // namespace qk
