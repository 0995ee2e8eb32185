/*
 * Probes the network once per loop and lets callers hang work on the answer. load() publishes the
 * globals and starts the probe; until answered() stores the result, executeIfInternet() queues its
 * callback pairs, and afterwards it runs the fitting one at once. The popup functions share the
 * same state: showWebPopup() either calls the platform function kept in the `QK` table or draws a
 * placeholder, and cancelWebPopup() undoes whichever applies.
 */
#include "qklibrary/QKInternet.hpp"

#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/Native.hpp"
#include "platform/net/Http.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKInternet {

namespace {

// The probe's answer is a status line at most: nothing of its body is read.
constexpr std::size_t kProbeAnswerLimit = 64 * 1024;

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    // Empty until the probe has answered, which is different from false: empty makes callers wait,
    // false runs their second callback.
    std::optional<bool> internet;
    // Pairs of (onYes, onNo) in the order they were queued.
    std::vector<std::pair<Value, Value>> waiting;
    std::shared_ptr<DisplayObject> placeholder;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// Values that are no function are skipped, so a caller may leave out either callback.
void call(const Value& f) {
    if (f.isFunction()) f.asFunction()({});
}

void answered(bool reached) {
    auto s = state();
    // The answer is stored and published before any callback runs, so a callback that calls
    // executeIfInternet() or reads the global `internet` already sees it. If pairs A and then B
    // are waiting and the probe succeeds, B's onYes runs before A's.
    s->internet = reached;
    QKGlobals::set("internet", Value(reached));
    // The newest first; a callback may queue no more (the answer is known by now).
    auto waiting = std::move(s->waiting);
    s->waiting.clear();
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) call(reached ? it->first : it->second);
}

std::string probeAddress() {
    const auto settings = QKBuildSettingsInfo::get();
    return settings && settings->table ? settings->table->get(kProbeSetting).stringOr("") : std::string();
}

void probe() {
    Http* http = Http::current();
    const std::string address = probeAddress();
    if (!http || address.empty()) {
        // No address to probe: the probe fails, a frame later as an answer would come.
        kernel::loop().performWithDelay(0, Function::fromVoid([](const Values&) { answered(false); }));
        return;
    }
    HttpRequest request(address);
    request.maxResponseBytes = kProbeAnswerLimit;
    // Reachability rests on `isError` alone; the handler looks at neither status nor body.
    static_cast<void>(http->request(std::move(request), [](const HttpResponse& r) { answered(!r.isError); }));
}

Native* native() { return Native::current(); }

}  // namespace

void load() {
    auto s = state();
    if (s->loaded) return;
    // Set before the rest, since executeIfInternet() calls load() each time and must not start
    // another probe.
    s->loaded = true;
    QKGlobals::set("executeIfInternet", Value(Function([](const Values& a) {
                       const auto answer = executeIfInternet(arg(a, 0), arg(a, 1));
                       // While the pair waits, the caller gets no value at all rather than false.
                       return answer ? Values{Value(*answer)} : Values{};
                   })));
    // The platform's own popup, kept before the placeholder stands in for it.
    Value root = QKGlobals::get("QK");
    // Existing `QK` and `old` tables are extended, not replaced, so their other entries survive.
    if (!root.isTable()) {
        root = Value(Table::make());
        QKGlobals::set("QK", root);
    }
    Value old = root["old"];
    if (!old.isTable()) {
        old = Value(Table::make());
        root.asTable()->set("old", old);
    }
    // The native side is looked up at each call, not when the entry is made. Without one, showing
    // answers false and cancelling does nothing.
    old.asTable()->set("showWebPopup", Function::fromValue([](const Values& a) {
                           return native() ? Value(native()->webPopup().show(a)) : Value(false);
                       }));
    old.asTable()->set("cancelWebPopup", Function::fromVoid([](const Values&) {
                           if (native()) native()->webPopup().cancel();
                       }));
    probe();
}

std::optional<bool> internet() { return state()->internet; }

std::optional<bool> executeIfInternet(const Value& onYes, const Value& onNo) {
    // The first call may come before the module is loaded; this starts the probe that will empty
    // the queue.
    load();
    auto s = state();
    if (!s->internet) {
        s->waiting.emplace_back(onYes, onNo);
        return std::nullopt;
    }
    // The callback runs inside this call, before the answer is returned.
    call(*s->internet ? onYes : onNo);
    return *s->internet;
}

bool showWebPopup(const Values& a) {
    load();
    if (!QKGlobals::platform().simulator) {
        // Read from the global table on every call, so a function put there later is the one used.
        // Its first result decides the answer, and no result counts as false.
        const Value show = QKGlobals::get("QK")["old"]["showWebPopup"];
        if (!show.isFunction()) return false;
        const Values shown = show.asFunction()(a);
        return !shown.empty() && shown.front().truthy();
    }
    auto s = state();
    // One placeholder exists at a time; showing again takes the old one off the stage first.
    if (s->placeholder) s->placeholder->removeSelf();
    const Screen& screen = Engine::current().stage().screen();
    const OptionReader read("showWebPopup", Value());
    double x = screen.screenOriginX(), y = screen.screenOriginY();
    double w = screen.actualContentWidth(), h = screen.actualContentHeight();
    // A number in front means the form with a frame. The shorter forms keep the defaults above,
    // which cover the whole visible content area.
    if (arg(a, 0).isNumber()) {
        x = read.numberOf(arg(a, 0), "x");
        y = read.numberOf(arg(a, 1), "y");
        w = read.numberOf(arg(a, 2), "width");
        h = read.numberOf(arg(a, 3), "height");
    }
    auto rect = std::make_shared<Rect>(w, h);
    // The frame is given by its top-left corner, while the rectangle is placed by its centre: x =
    // 10, y = 20, w = 300, h = 400 puts it at (160, 220).
    rect->setPosition(x + w / 2, y + h / 2);
    rect->setFillColor(0.8, 0.8, 0.8);
    Engine::current().stage().insert(rect);
    s->placeholder = rect;
    return true;
}

// A placeholder is removed first and ends the call. Otherwise the stored platform function is
// called, if there is one.
void cancelWebPopup() {
    auto s = state();
    if (s->placeholder) {
        s->placeholder->removeSelf();
        s->placeholder.reset();
        return;
    }
    const Value cancel = QKGlobals::get("QK")["old"]["cancelWebPopup"];
    if (cancel.isFunction()) cancel.asFunction()({});
}

bool isPlaceholderShown() { return state()->placeholder != nullptr; }

Value makeModule() {
    load();
    return Value(Table::make({
        {"executeIfInternet", QKGlobals::get("executeIfInternet")},
        {"showWebPopup", Function::fromValue([](const Values& a) { return Value(showWebPopup(a)); })},
        {"cancelWebPopup", Function::fromVoid([](const Values&) { cancelWebPopup(); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKInternet
