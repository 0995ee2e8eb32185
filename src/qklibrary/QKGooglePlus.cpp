/*
 * Shows a plus-one button through a native module, a debug rectangle, both or neither. The
 * per-loop `State` settles which once, in its constructor, and the functions below follow its two
 * flags without deciding again. `newPlusOneButton` works out the button's top left corner
 * separately for each, since the native module takes native coordinates and the rectangle takes
 * content coordinates. The rectangle on screen is kept in `State`, so making or removing a button
 * can take the previous one away.
 */
#include "qklibrary/QKGooglePlus.hpp"

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/SystemInfo.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativeInfo.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKGooglePlus {

namespace {

// [annotation][size], size in the order Small, Medium, Tall, Standard.
constexpr double kSizes[3][4][2] = {
    {{24, 15}, {32, 20}, {50, 20}, {38, 24}},
    {{70, 15}, {90, 20}, {50, 60}, {106, 24}},
    {{450, 15}, {450, 20}, {450, 20}, {450, 24}},
};

// Both flags stay false when the constructor returns early, and then every operation does nothing.
// `native` may be set even so, which is why the functions test the flags and not `native`.
struct State {
    explicit State(Loop&) {
        Plugins* plugins = Plugins::current();
        if (plugins && plugins->has(kNativeModuleName)) native = plugins->find(kNativeModuleName);
        if (native.isNil()) logInfo("Vantor Enterprise: QKNGooglePlus missing.");
        const TablePtr store = QKGlobals::QKStore();
        const bool google = store && store->get("google").truthy();
        const auto platform = QKGlobals::platform();
        const bool debug = QKGlobals::debug();
        // Off the Google store, a debug build on an Android device passes, while a release build
        // on the same device stops here.
        if (!google && (!debug || (!platform.simulator && !platform.android))) return;
        if (native.isNil()) {
            logInfo("QKGooglePlus: using DummyModule");
            useRectangle = true;
            return;
        }
        const TablePtr config = QKGlobals::configQK();
        const std::string bundle = config ? config->get("androidBundle").stringOr("") : std::string();
        logInfo("QKGooglePlus: using NativeModule with bundle '" + bundle + "'");
        // `init` is optional: a module without it is still used.
        const Value init = fieldOf(native, "init");
        if (init.isFunction()) init.asFunction()({Value(bundle)});
        useNative = true;
        useRectangle = debug;
    }
    Value native;
    bool useNative = false;
    bool useRectangle = false;
    std::shared_ptr<DisplayObject> rectangle;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// Does nothing when no rectangle exists, so it can be called repeatedly.
void removeRectangle(State& s) {
    if (s.rectangle) s.rectangle->removeSelf();
    s.rectangle.reset();
}

}  // namespace

// Both indexes are brought into range before the table is read: `buttonSize(7, 1)` falls back to
// the standard size and gives 106 by 24.
std::pair<double, double> buttonSize(int size, int annotation) {
    if (size < 0 || size > 3) size = ButtonSizeStandard;
    if (annotation < 0 || annotation > 2) annotation = AnnotationTypeNone;
    return {kSizes[annotation][size][0], kSizes[annotation][size][1]};
}

Value newPlusOneButton(const Values& a) {
    auto s = state();
    const OptionReader read("newPlusOneButton", Value());
    const double x = read.numberOf(arg(a, 0), "x");
    const double y = read.numberOf(arg(a, 1), "y");
    const int size = arg(a, 2).isNil() ? ButtonSizeStandard : read.wholeNumberOf(arg(a, 2), "size");
    const int annotation = arg(a, 3).isNil() ? AnnotationTypeNone : read.wholeNumberOf(arg(a, 3), "annotation");
    const double anchorX = arg(a, 4).isNil() ? 0 : read.numberOf(arg(a, 4), "anchorX");
    const double anchorY = arg(a, 5).isNil() ? 0 : read.numberOf(arg(a, 5), "anchorY");
    const auto [w, h] = buttonSize(size, annotation);
    Value answer;
    if (s->useNative) {
        const SystemInfo* info = SystemInfo::current();
        const Value dpi = info ? info->getInfo("androidDisplayApproximateDpi") : Value();
        // Sizes are in units of 160 dots per inch, so 320 gives a scale of 2; an unknown or
        // non-positive density gives 1.
        const double scale = (dpi.isNumber() && dpi.asNumber() > 0 ? dpi.asNumber() : 160) / 160;
        auto [nx, ny] = QKNativeInfo::convertVantorPointToNative(x, y);
        // The shift comes after the point's conversion because it is already in native pixels:
        // anchorX 0.5 with a width of 106 at scale 2 moves the button 106 pixels left.
        nx -= anchorX * w * scale;
        ny -= anchorY * h * scale;
        const Value create = fieldOf(s->native, "newPlusOneButton");
        if (create.isFunction()) {
            const Values r = create.asFunction()({Value(nx), Value(ny), Value(size), Value(annotation)});
            answer = r.empty() ? Value() : r.front();
        }
    }
    if (s->useRectangle) {
        // Removing the old rectangle first keeps at most one on screen per loop.
        removeRectangle(*s);
        const auto [sx, sy] = QKNativeInfo::calculateVantorToNativeScale();
        auto rect = std::make_shared<Rect>(w * sx, h * sy);
        rect->setAnchorX(0);
        rect->setAnchorY(0);
        // With both anchors at 0, the position is the top left corner: x 100, anchorX 0.5, width
        // 106 and a scale of 1 put it at 47.
        rect->setPosition(x - anchorX * w * sx, y - anchorY * h * sy);
        rect->setFillColor(1, 0, 0);
        Engine::current().stage().insert(rect);
        s->rectangle = rect;
        // The answer is nil whenever the rectangle is drawn, even if the native module answered
        // above.
        answer = Value();
    }
    return answer;
}

void removePlusOneButton() {
    auto s = state();
    if (s->useNative) {
        const Value remove = fieldOf(s->native, "removePlusOneButton");
        if (remove.isFunction()) remove.asFunction()({});
    }
    if (s->useRectangle) removeRectangle(*s);
}

// Tells whether an implementation serves, not whether a button exists now; making or removing one
// does not change it.
bool isVisible() {
    auto s = state();
    return s->useNative || s->useRectangle;
}

std::shared_ptr<DisplayObject> debugRectangle() { return state()->rectangle; }

Value makeModule() {
    // Builds the state now, so the choice, its log lines and the native `init` come at module load
    // and not with the first button.
    state();
    return Value(Table::make({
        {"ButtonSizeSmall", ButtonSizeSmall},
        {"ButtonSizeMedium", ButtonSizeMedium},
        {"ButtonSizeTall", ButtonSizeTall},
        {"ButtonSizeStandard", ButtonSizeStandard},
        {"AnnotationTypeNone", AnnotationTypeNone},
        {"AnnotationTypeBubble", AnnotationTypeBubble},
        {"AnnotationTypeInline", AnnotationTypeInline},
        {"newPlusOneButton", Function::fromValue([](const Values& a) { return newPlusOneButton(a); })},
        {"removePlusOneButton", Function::fromVoid([](const Values&) { removePlusOneButton(); })},
        {"isVisible", Function::fromValue([](const Values&) { return Value(isVisible()); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKGooglePlus
