/*
 * Passes log lines, keys and errors to a crash-reporting plugin, and quietly does nothing where
 * the plugin is absent. The state is kept per loop and the plugin is looked up on first use, so
 * the functions can be called without `load` or `init`. `init` adds the listener for unhandled
 * errors, which counts each one, sends it through `logQuillException` with its stack trace split
 * into frames, and in debug builds shows a popup as well.
 */
#include "qklibrary/QKCrashlytics.hpp"

#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/StackTrace.hpp"
#include "platform/native/Native.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/text/Format.hpp"
#include "platform/text/Pattern.hpp"
#include "qklibrary/QKErrorPopup.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk::QKCrashlytics {

namespace {

struct CrashState {
    explicit CrashState(Loop&) {}
    bool loaded = false;
    Value plugin;  // nil: the substitute
    long long count = 0;
    // Empty until `init` has registered it, which is how a repeated `init` knows to leave the
    // registration alone.
    Function listener;
};

std::shared_ptr<CrashState> state() {
    auto s = kernel::perLoop<CrashState>(kernel::loop());
    if (!s->loaded) {
        // Set before the attempt, so a missing or failing plugin is looked for once per loop and
        // not again on each call.
        s->loaded = true;
        if (Plugins* plugins = Plugins::current()) {
            try {
                Value plugin = plugins->require(kPluginName);
                // A result that is neither a table nor an object has no operations to call, so it
                // is treated as no plugin.
                if (plugin.isTable() || plugin.isObject()) s->plugin = plugin;
            } catch (const std::exception&) {
                // A missing crash reporter is the rule on this desktop; nothing is said about it.
            }
        }
    }
    return s;
}

// Empty text is refused, so a colon with nothing after it is not taken for a line number. What
// passes is free of signs and blanks, and `std::stod` can read it.
bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

Frame parseFrameLine(std::string_view line) {
    Frame frame;
    std::string_view rest = line.empty() ? line : line.substr(1);
    std::string file;
    std::string location;
    if (auto in = rest.rfind(": in "); in != std::string_view::npos) {
        std::string_view place = rest.substr(0, in);
        std::string_view function = rest.substr(in + 5);
        auto colon = place.rfind(':');
        // More digits than a double holds exactly is no line number.
        if (colon != std::string_view::npos && allDigits(place.substr(colon + 1)) && place.size() - colon <= 16) {
            file = std::string(place.substr(0, colon));
            frame.line = std::stod(std::string(place.substr(colon + 1)));
        } else {
            file = std::string(place);
        }
        Values bracketed = pattern::match(function, "^(.*)<([^<>:]*):(%d+)>$");
        if (bracketed.size() == 3) {
            location = bracketed[0].asString() + bracketed[1].asString() + ":" + bracketed[2].asString();
        } else {
            location = std::string(function);
        }
    } else if (auto sep = rest.rfind(": "); sep != std::string_view::npos) {
        file = std::string(rest.substr(0, sep));
        location = std::string(rest.substr(sep + 2));
    } else {
        // Nothing to split: the whole line says where, so it is kept as the location.
        location = std::string(rest);
    }
    frame.file = file.empty() ? "Unknown file" : file;
    frame.location = location.empty() ? "Unknown location" : location;
    return frame;
}

// Nil covers both a missing plugin and a plugin without this operation.
Value pluginOperation(const std::string& name) {
    auto s = state();
    if (s->plugin.isNil()) return {};
    Value op = fieldOf(s->plugin, name);
    return op.isFunction() ? op : Value();
}

void print(const std::string& text) { logInfo(text); }

void onUnhandledError(const TablePtr& event) {
    auto s = state();
    std::string text = event ? event->get("errorMessage").toString() : "nil";
    const bool fromSafeCall = event && event->get("safeCall").truthy();
    if (fromSafeCall) text = "(safecall) " + text;
    const Value trace = event ? event->get("stackTrace") : Value();
    // Counted and sent ahead of the report, so the key already includes this error when the
    // exception is logged.
    ++s->count;
    setInt(kErrorCountKey, s->count);
    // A failure while reporting is printed instead of thrown, since it would otherwise leave the
    // handler for unhandled errors as a new error. The popup below has its own guard for the same
    // reason.
    try {
        logQuillException(Value(text), trace);
    } catch (const std::exception& e) {
        print(formatArgs("QKCrashlytics - Error Handling Error: %s", e.what()));
        if (event) {
            for (const auto& [key, value] : event->entries()) print("    " + key.toString() + " = " + value.toString());
        }
        if (kernel::isDebug()) {
            if (Native* native = Native::current()) {
                native->alerts().show(
                    "Error Handling Error!",
                    std::string("Could not report error due to bad parameters passed to unhandledErrorListener!\n\n") +
                        e.what(),
                    {"Ok!"}, [](const AlertAnswer&) {});
            }
        }
    }
    if (kernel::isDebug()) {
        const std::string details = trace.isNil() ? std::string() : trace.toString();
        try {
            if (fromSafeCall) {
                QKErrorPopup::showRecoverableError(text, details);
            } else {
                QKErrorPopup::showSeriousError(text, details);
            }
        } catch (const std::exception& e) {
            print(std::string("unhandledErrorListener: Error loading QKErrorPopup: ") + e.what());
            print(formatArgs("unhandledErrorListener - Original error message: %s\n%s", text, details));
        }
    }
}

}  // namespace

std::string ParsedTrace::framesJson() const {
    auto list = Table::make();
    for (const Frame& f : frames)
        list->append(Value(Table::make({{"file", f.file}, {"line", f.line}, {"location", f.location}})));
    return json::encode(Value(list));
}

// Text before the first "stack traceback:" line becomes the head, the marker itself is dropped,
// and the rest become frames. Without a marker the head stays empty and each line is parsed as a
// frame.
ParsedTrace parseStackTrace(std::string_view trace, bool ios) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // An unterminated last line sets `start` to one past the size, which ends the loop. An empty
    // trace makes one pass and yields no lines.
    while (start <= trace.size()) {
        std::size_t end = trace.find('\n', start);
        if (end == std::string_view::npos) end = trace.size();
        std::string line(trace.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) {
            // Cuts the machine-specific start of a path. The match can't cross a "<", so a second
            // path in angle brackets is shortened by itself; otherwise the text between the two,
            // line number included, would be swallowed.
            if (ios) line = pattern::gsub(line, "/Users/[^<]*/Vantor/", Value("vantor/")).first;
            lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    ParsedTrace parsed;
    std::size_t first = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("stack traceback:") != std::string::npos) {
            for (std::size_t j = 0; j < i; ++j) parsed.head += lines[j] + "\n";
            first = i + 1;
            break;
        }
    }
    for (std::size_t i = first; i < lines.size(); ++i) parsed.frames.push_back(parseFrameLine(lines[i]));
    return parsed;
}

void load() { state(); }

bool hasPlugin() { return !state()->plugin.isNil(); }

// An absent operation gives an empty result, the same as one that returns nothing; use `hasPlugin`
// to tell whether reports go anywhere.
Values call(std::string_view operation, const Values& args) {
    Value op = pluginOperation(std::string(operation));
    if (op.isNil()) return {};
    return op.asFunction()(args);
}

Values log(std::string_view text) { return call("log", values(text)); }
Values setString(std::string_view key, std::string_view value) { return call("setString", values(key, value)); }
Values setBool(std::string_view key, bool value) { return call("setBool", values(key, value)); }
Values setFloat(std::string_view key, double value) { return call("setFloat", values(key, value)); }
Values setInt(std::string_view key, long long value) { return call("setInt", values(key, value)); }
Values setUserIdentifier(std::string_view id) { return call("setUserIdentifier", values(id)); }
Values setUserName(std::string_view name) { return call("setUserName", values(name)); }
Values setUserEmail(std::string_view address) { return call("setUserEmail", values(address)); }
Values crash() { return call("crash", {}); }

void logQuillException(const Value& message, const Value& stackTrace) {
    const std::string text =
        message.isNil() ? std::string("No message given to QKCrashlytics.logQuillException.") : message.toString();
    const std::string trace = stackTrace.isNil()
                                  ? "No traceback given to QKCrashlytics.logQuillException.\n" + currentStackTrace(1)
                                  : stackTrace.toString();
    // The full text is logged first because the call below sends just the frames, without the
    // head.
    log(trace);
    const bool ios = QKGlobals::platform().ios;
    call("logQuillException", values(text, parseStackTrace(trace, ios).framesJson()));
}

// May be called again: the count restarts at zero each time, but the listener is added once, as a
// second one would count and report each error twice.
void init() {
    auto s = state();
    s->count = 0;
    setInt(kErrorCountKey, 0);
    if (s->listener) return;
    s->listener = Function([](const Values& args) {
        const Value& event = arg(args, 0);
        // An event that isn't a table is passed on as null, which the handler reports with the
        // text "nil".
        onUnhandledError(event.isTable() ? event.asTable() : nullptr);
        return Values{true};
    });
    kernel::runtime().addEventListener("unhandledError", s->listener);
}

long long errorCount() { return state()->count; }

}  // namespace qk::QKCrashlytics
