/*
 * Logs a failure first and then, where a native service exists, opens a one-button alert for it;
 * the two titled variants differ from the general call in the title alone.
 */
#include "qklibrary/QKErrorPopup.hpp"

#include <string>

#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "platform/text/Format.hpp"

namespace qk::QKErrorPopup {

AlertPtr showNamedError(std::string_view message, std::string_view details, std::string_view title) {
    logInfo(formatArgs("QK - %s: %s %s", title, message, details));
    // Tested after the log line, so a failure that gets no alert, and a null answer, is still on
    // record.
    Native* native = Native::current();
    if (!native) return nullptr;
    std::string text(message);
    text += "\n\n";
    text += details;
    return native->alerts().show(std::string(title), text, {"Ok!"}, [](const AlertAnswer&) {});
}

AlertPtr showRecoverableError(std::string_view message, std::string_view details) {
    return showNamedError(message, details, "Recoverable error");
}

AlertPtr showSeriousError(std::string_view message, std::string_view details) {
    return showNamedError(message, details, "Serious error");
}

}  // namespace qk::QKErrorPopup
