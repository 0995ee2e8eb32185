/*
 * Prints tagged values to the console and gathers their text for one append to the log file per
 * call. `makeModule` reads the debug flag once and hands it to the table's functions, which all
 * end in `customPrint` when it is on. The global `customPrint` isn't tied to that flag.
 */
#include "qklibrary/QKLogger.hpp"

#include <cstdio>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKLogger {

// Values ("a", 5) under the tag INFO print "INFO:1: a" and "INFO:2: 5", while the file gets "a"
// and "5" without heads. Tables still use up a number.
void customPrint(std::string_view tag, const Values& values) {
    logInfo("");
    std::string lines;
    for (std::size_t i = 0; i < values.size() && !values[i].isNil(); ++i) {
        const std::string head = formatArgs("%s:%d: ", std::string(tag), static_cast<int>(i + 1));
        if (values[i].isTable()) {
            logInfo(head);
            QKUtil::printTable(values[i]);
            continue;
        }
        const std::string text = values[i].toString();
        logInfo(head + text);
        lines += text + "\n";
    }
    // Nothing but tables, or no values at all, leaves the file untouched.
    if (lines.empty()) return;
    // Appended, never read and written back whole: a failed write cannot empty the log.
    if (FileStatus status = Engine::current().files().append(kLogFile, BaseDirectory::Documents, lines); !status) {
        logWarning("QKLogger: could not append to " + std::string(kLogFile) + ": " + status.message);
    }
}

// A level that isn't a string becomes an empty name, which matches none of the levels and so takes
// the path of an unknown one.
void log(const Value& level, const Values& messages) {
    const std::string name = level.isString() ? level.asString() : std::string();
    const char* tag = name == kLoggerInfo       ? "INFO"
                      : name == kLoggerWarning  ? "WARNING"
                      : name == kLoggerError    ? "ERROR"
                      : name == kLoggerCritical ? "CRITICAL"
                                                : nullptr;
    if (!tag) {
        customPrint("INFO", {level});
        return;
    }
    customPrint(tag, messages);
}

Value makeModule() {
    QKGlobals::set("kLoggerInfo", Value(kLoggerInfo));
    QKGlobals::set("kLoggerWarning", Value(kLoggerWarning));
    QKGlobals::set("kLoggerError", Value(kLoggerError));
    QKGlobals::set("kLoggerCritical", Value(kLoggerCritical));
    QKGlobals::set("kLoggerDebug", Value(kLoggerDebug));
    QKGlobals::set("customPrint", Value(Function::fromVoid([](const Values& a) {
                       const Value& tag = arg(a, 0);
                       // The first argument is the tag and the rest are values; the check for an
                       // empty list keeps the start iterator from passing the end.
                       customPrint(tag.isNil() ? std::string() : tag.toString(),
                                   Values(a.begin() + (a.empty() ? 0 : 1), a.end()));
                   })));

    // Fixed at load: changing the debug flag later doesn't switch these functions on or off.
    const bool enabled = QKGlobals::debug();
    // Lines of a debug build appear at once.
    if (enabled) std::setvbuf(stdout, nullptr, _IONBF, 0);
    auto tagged = [enabled](const char* tag) {
        return Function::fromVoid([enabled, tag](const Values& a) {
            if (enabled) customPrint(tag, a);
        });
    };
    return Value(Table::make({
        {"info", tagged("INFO")},
        {"warning", tagged("WARNING")},
        {"error", tagged("ERROR")},
        {"log", Function::fromVoid([enabled](const Values& a) {
             if (enabled) log(arg(a, 0), Values(a.begin() + (a.empty() ? 0 : 1), a.end()));
         })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKLogger
