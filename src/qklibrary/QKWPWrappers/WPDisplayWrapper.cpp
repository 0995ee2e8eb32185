/*
 * Captures the screen to a file as a small state machine spread over frames. A request only
 * records its path, bounds and callback in state kept per loop; the enterFrame listener then runs
 * step, which asks the host until it answers true, clears the request and calls back. Saving
 * builds on the same path and adds a flag and a parked callback for code that waits for the file.
 * Nothing is asked of the host until start has registered the listener, which building the module
 * does. The capture to an image object bypasses all of this and goes straight to the platform.
 */
#include "qklibrary/QKWPWrappers/WPDisplayWrapper.hpp"

#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Capture.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDiskCommon.hpp"
#include "qklibrary/QKWPWrappers/WPHost.hpp"

namespace qk::WPDisplayWrapper {

namespace {

// There is one capture slot: while capturing is true, path, bounds and pending describe the
// request, and step resets all four together. fileAvailable and waiting belong to save and
// waitForFile; a plain capture leaves them alone.
struct State {
    explicit State(Loop&) {}
    bool capturing = false;
    bool fileAvailable = false;
    std::string path;
    PixelBounds bounds;
    Function pending;
    Function waiting;
    // Kept so that stop can hand the runtime the same function object that start registered.
    Function frameListener;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

void backgroundRendering(bool enable) { WPHost::call("WP8-Display.SetBackgroundRendering", {{"enable", enable}}); }

}  // namespace

// Returns before anything is written: the first TryCaptureScreen goes out when step next runs.
// Background rendering is off from here until step gets its true answer.
void captureScreenRegionToFile(const std::string& path, const PixelBounds& bounds, const Function& callback) {
    auto s = state();
    backgroundRendering(false);
    s->capturing = true;
    s->path = path;
    s->bounds = bounds;
    s->pending = callback;
}

void captureScreenToFile(const std::string& path, const Function& callback) {
    captureScreenRegionToFile(path, PixelBounds{}, callback);
}

PixelBounds pixelBoundsOf(const Bounds& c) {
    const Screen& screen = Engine::current().stage().screen();
    // The factor comes from the heights and is applied to x as well, so it relies on content being
    // scaled alike on both axes. With 960 pixels for 480 content units it is 2; a content xMin of
    // 10 with the screen origin at -20 becomes (10 + 20) x 2 = 60.
    const double factor = screen.pixelHeight() / screen.actualContentHeight();
    const double ox = screen.screenOriginX(), oy = screen.screenOriginY();
    // PixelBounds takes both x values first and then both y values, unlike Bounds::of, which takes
    // xMin, yMin, xMax, yMax.
    return PixelBounds{(c.xMin - ox) * factor, (c.xMax - ox) * factor, (c.yMin - oy) * factor, (c.yMax - oy) * factor};
}

// Anything that is not a display object leaves the bounds at zero, which asks for the whole
// screen. A table as file supplies both name and directory, and the directory argument is then
// ignored; a directory that is not recognised becomes Documents. Without a string name or a
// resolvable path it returns before touching any state, so the callback of waitForFile is not run
// either.
void save(const Value& object, const Value& file, const Value& directory) {
    const auto display = object.isObject() ? std::dynamic_pointer_cast<DisplayObject>(object.asObject()) : nullptr;
    const PixelBounds bounds = display ? pixelBoundsOf(display->contentBounds()) : PixelBounds{};
    Value name = file, base = directory;
    if (file.isTable()) {
        name = file["filename"];
        base = file["baseDir"];
    }
    if (!name.isString()) return;
    const auto dir = QKTableToDiskCommon::directoryFromValue(base);
    const auto path = Engine::current().files().path(name.asString(), dir.value_or(BaseDirectory::Documents));
    if (!path) return;
    // Cleared before the request so that isFileAvailable does not answer for a file saved earlier.
    state()->fileAvailable = false;
    captureScreenRegionToFile(path->string(), bounds, Function::fromVoid([](const Values&) {
                                  auto s = state();
                                  s->fileAvailable = true;
                                  // The slot is emptied before the call, so a callback that starts
                                  // another save and waits for it keeps its new registration;
                                  // emptying it afterwards would drop that one.
                                  const Function waiting = s->waiting;
                                  s->waiting = Function();
                                  if (waiting) waiting({});
                              }));
}

std::shared_ptr<ImageObject> captureBounds(const Bounds& content) {
    return qk::captureBounds(Engine::current().stage(), content);
}

void step() {
    auto s = state();
    if (!s->capturing) return;
    const Value answer = WPHost::call("WP8-Display.TryCaptureScreen", {{"filename", s->path},
                                                                       {"xMin", s->bounds.xMin},
                                                                       {"xMax", s->bounds.xMax},
                                                                       {"yMin", s->bounds.yMin},
                                                                       {"yMax", s->bounds.yMax}});
    // Any answer but true, including none at all, leaves the request as it is, and the next frame
    // asks again with the same fields.
    if (answer != Value(true)) return;
    // The callback is taken out and the state reset before it runs, because it may request another
    // capture itself. Resetting afterwards would wipe that new request, and turning rendering on
    // afterwards would undo the switch-off the new request has just made.
    const Function callback = s->pending;
    s->capturing = false;
    s->path.clear();
    s->bounds = {};
    s->pending = Function();
    backgroundRendering(true);
    if (callback) callback({});
}

// The listener is created once per loop and reused after a stop.
void start() {
    auto s = state();
    if (!s->frameListener) s->frameListener = Function::fromVoid([](const Values&) { step(); });
    kernel::runtime().addEventListener("enterFrame", s->frameListener);
}

// Only the stepping ends: a request still pending keeps its state and is asked for again after the
// next start.
void stop() {
    auto s = state();
    if (s->frameListener) kernel::runtime().removeEventListener("enterFrame", s->frameListener);
}

bool isFileAvailable() { return state()->fileAvailable; }

// Without a callback there is nothing to do. Otherwise it runs at once when the flag is set, or is
// parked until the capture begun by save completes.
void waitForFile(const Function& callback) {
    if (!callback) return;
    if (isFileAvailable()) {
        callback({});
        return;
    }
    state()->waiting = callback;
}

Value makeModule() {
    // Building the module has this side effect: from here on, step runs on every frame.
    start();
    auto boundsOf = [](const Value& v) {
        const OptionReader b("WPDisplayWrapper", v.isTable() ? v : Value());
        return Bounds::of(b.numberOr("xMin", 0), b.numberOr("yMin", 0), b.numberOr("xMax", 0), b.numberOr("yMax", 0));
    };
    // A value that is not a function becomes an empty Function, which step and waitForFile test
    // for before calling.
    auto fn = [](const Value& v) { return v.isFunction() ? v.asFunction() : Function(); };
    return Value(Table::make({
        {"captureScreenToFile",
         Function::fromVoid([fn](const Values& a) { captureScreenToFile(arg(a, 1).stringOr(""), fn(arg(a, 2))); })},
        {"captureScreenRegionToFile", Function::fromVoid([fn](const Values& a) {
             // Here, as in captureScreenToFile and waitForFile, arguments are read from index 1
             // on, whereas save and captureBounds read from index 0. Missing bounds count as 0.
             const OptionReader b("captureScreenRegionToFile", arg(a, 2).isTable() ? arg(a, 2) : Value());
             captureScreenRegionToFile(arg(a, 1).stringOr(""),
                                       PixelBounds{b.numberOr("xMin", 0), b.numberOr("xMax", 0), b.numberOr("yMin", 0),
                                                   b.numberOr("yMax", 0)},
                                       fn(arg(a, 3)));
         })},
        {"save", Function::fromVoid([](const Values& a) { save(arg(a, 0), arg(a, 1), arg(a, 2)); })},
        {"captureBounds", Function::fromValue([boundsOf](const Values& a) {
             auto image = captureBounds(boundsOf(arg(a, 0)));
             return image ? Value(ObjectPtr(image)) : Value();
         })},
        {"start", Function::fromVoid([](const Values&) { start(); })},
        {"stop", Function::fromVoid([](const Values&) { stop(); })},
        {"isFileAvailable", Function::fromValue([](const Values&) { return Value(isFileAvailable()); })},
        {"waitForFile", Function::fromVoid([fn](const Values& a) { waitForFile(fn(arg(a, 1))); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::WPDisplayWrapper
