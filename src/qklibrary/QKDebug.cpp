/*
 * Runs the debug overlay, the debug keys, the simulated navigation bar and the position gizmo on
 * one State kept per loop. setEnabled builds the line on first use and hooks the runtime's
 * enterFrame and key events; enterFrame then records frame times and hands figures to the
 * DisplayLine, while key switches the draw mode, bar or gizmo. The line copies its settings when
 * it is built, so its looks must be configured before that, whereas the sampling settings are read
 * from State on each frame. makeModule wraps the same functions in a module table and mirrors part
 * of the state into it.
 */
#include "qklibrary/QKDebug.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/SystemInfo.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKDebug {
namespace {

constexpr int kFrameRate = 60;
constexpr double kGap = 5;

// The platform defaults are set here, so they hold until setDisplayConfig or setKeyMapping
// replaces them. On Android the volume keys take the place of the letters for the two draw modes;
// the bar and gizmo keys stay the same.
struct State {
    explicit State(Loop&) {
        if (QKGlobals::platform().android) {
            keys.wireframe = "volumeUp";
            keys.physicsHybrid = "volumeDown";
        }
        config.textualDisplay = !QKGlobals::platform().winphone;
        config.maxSavedTimes = kFrameRate;
    }
    DisplayConfig config;
    KeyMapping keys;
    std::unique_ptr<DisplayLine> line;
    std::shared_ptr<QKPositionGizmo::Gizmo> gizmo;
    DisplayObjectPtr debugToolsStack;
    bool enabled = false;
    // Both listeners are kept because setEnabled must hand the same functions back to the runtime
    // to remove them.
    Function frameListener;
    Function keyListener;
    Subscription lineTouches;
    // A ring of recent frame durations in milliseconds; nextTime is the slot the next frame
    // writes.
    std::vector<double> times;
    std::size_t nextTime = 0;
    long long frameCounter = 0;
    std::optional<double> lastFrame;
    std::shared_ptr<Rect> fakeBar;
    Stage::DrawMode drawMode = Stage::DrawMode::Default;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// Durations under 1 ms count as 1 ms, which avoids a division by zero and caps the rate at 1000. A
// frame of 16 ms gives 62 (62.5 cut down).
double wholeRate(double ms) { return std::floor(1000 / std::max(ms, 1.0)); }

void showLine(State& s, bool visible) {
    if (s.line) s.line->group()->setVisible(visible);
    if (s.debugToolsStack) s.debugToolsStack->setVisible(visible);
}

// Counts only the start of a touch, so one tap is one count however the finger moves. The time
// allowed runs from the latest tap, as enterFrame clears the count once that tap is over
// kTapWindowMs old: taps at 0, 600 and 1200 ms still toggle the line.
void onLineTouch(const TablePtr& event) {
    auto s = state();
    if (!s->line || event->get("phase") != Value("began")) return;
    DisplayLine& line = *s->line;
    ++line.touchCount;
    line.lastTouch = kernel::loop().now();
    if (line.touchCount >= kTapsToToggle) {
        showLine(*s, !line.group()->isVisible());
        line.touchCount = 0;
    }
}

void buildLine(State& s) {
    s.line = std::make_unique<DisplayLine>(s.config, kFrameRate);
    s.lineTouches = s.line->group()->listen("touch", Function::fromValue([](const Values& a) {
                                                if (arg(a, 0).isTable()) onLineTouch(arg(a, 0).asTable());
                                                return Value(true);
                                            }));
    // The development module is optional. When it yields a display object, that object is shown,
    // hidden and raised together with the line.
    if (Value tools = QKRequire::optionalRequire(kDevelopmentModule); !tools.isNil()) {
        s.debugToolsStack = tools.as<DisplayObject>();
    }
}

void applyDrawMode(State& s) {
    if (Engine::exists()) Engine::current().stage().setDrawMode(s.drawMode);
}

}  // namespace

Color hsv(double hue, double saturation, double value) {
    // Only the fractional part of the hue matters, so 1.0 is red again like 0. Six sectors span
    // the circle: hue 1/3 gives h = 2 and f = 0, hence sector 2, where t equals p and the result
    // is pure green at full saturation.
    const double h = (hue - std::floor(hue)) * 6;
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
    switch (sector) {
        case 0: return {value, t, p, 1};
        case 1: return {q, value, p, 1};
        case 2: return {p, value, t, 1};
        case 3: return {p, q, value, 1};
        case 4: return {t, p, value, 1};
        default: return {value, p, q, 1};
    }
}

// --- the line ---

DisplayLine::DisplayLine(const DisplayConfig& config, int frameRate) : config_(config), frameRate_(frameRate) {
    group_ = display::newGroup();
    group_->setPosition(QKGlobals::screenLeft(), QKGlobals::screenTop());
    // Keeps the group open to touches while it is invisible; without this the taps could not bring
    // a hidden line back.
    group_->setHitTestable(true);
    const double height = config.fontSize * 1.5;
    // The background must be the first child: reposition skips index 0 and lays out the rest in
    // the order they are created here.
    background_ = display::newRect(group_, 0, 0, 1, height);
    background_->setAnchorX(0);
    background_->setAnchorY(0);
    background_->setFillColor(0, 0, 0, 0.75);
    background_->setHitTestable(true);
    auto text = [&](const GroupPtr& parent, const std::string& content) {
        TextOptions options;
        options.text = content;
        options.fontSize = config.fontSize;
        auto t = display::newText(parent, options);
        t->setAnchorX(0);
        t->setAnchorY(0);
        return t;
    };
    auto settings = QKBuildSettingsInfo::get();
    const std::string name = settings && !settings->buildName.empty() ? settings->buildName : "Simulator";
    text(group_, name);
    if (settings && settings->parseEnvironment) text(group_, *settings->parseEnvironment);
    texture_ = text(group_, "T: 150.50 MiB");
    memory_ = text(group_, "L: 0 KiB");
    // The text and the squares share one group, so they take a single place in the row, and
    // textualDisplay decides which of them is visible.
    GroupPtr rate = display::newGroup(group_);
    fps_ = text(rate, "fps");
    fps_->setVisible(config.textualDisplay);
    squaresGroup_ = display::newGroup(rate);
    squaresGroup_->setVisible(!config.textualDisplay);
    for (int i = 0; i < 3; ++i) {
        const double side = config.fontSize;
        // With a font size of 8 the squares stand at x = 5, 15 and 25, each 8 wide, which leaves 2
        // units between neighbours.
        squares_[i] = display::newRect(squaresGroup_, (side + 2) * (0.5 + i), height / 2, side, side);
    }
    reposition();
}

void DisplayLine::updateFramerateDisplay(double current, double slowest, double average) {
    if (config_.textualDisplay) {
        const bool asRate = config_.showFrameTimeAsFPS;
        auto shown = [asRate](double ms) { return asRate ? wholeRate(ms) : std::floor(ms); };
        // Durations of 16, 40 and 20 ms read "62/25/50 fps". The width of the text can change, so
        // the row is laid out again afterwards.
        fps_->setText(
            formatArgs("%.02d/%.02d/%.02d %s", shown(current), shown(slowest), shown(average), asRate ? "fps" : "ms"));
        reposition();
        return;
    }
    // Left to right: the average, the minimum and the current rate.
    const double times[3] = {average, slowest, current};
    for (int i = 0; i < 3; ++i) {
        // A third of the hue circle is green, so the share of the target rate is divided by 3. At
        // 60 frames a second, 33 ms gives 30 / 60 / 3 = 1/6, yellow; faster frames than the target
        // are clamped to green.
        const double hue = wholeRate(times[i]) / frameRate_ / 3;
        squares_[i]->setFillColor(hsv(std::clamp(hue, 0.0, 1.0 / 3), 0.9, 0.9));
    }
}

void DisplayLine::updateTextureMemoryDisplay(double mebibytes) {
    if (lastTexture_ && *lastTexture_ == mebibytes) return;
    lastTexture_ = mebibytes;
    texture_->setText(formatArgs("T: %.02f MiB", mebibytes));
    reposition();
}

void DisplayLine::updateQuillMemoryDisplay(double kibibytes) {
    memory_->setText(formatArgs("L: %.02f KiB", kibibytes));
    reposition();
}

void DisplayLine::reposition() {
    double x = 0;
    const auto& children = group_->children();
    for (std::size_t i = 1; i < children.size(); ++i) {
        if (!children[i]->isVisible()) continue;
        children[i]->setX(x);
        x += children[i]->width() + kGap;
    }
    // x ends one gap past the last child, so the background reaches 3 units beyond it: children 20
    // and 30 wide leave x at 60 and give a width of 58. With no visible child the width stays at 1
    // instead of going negative.
    background_->setWidth(std::max(x - 2, 1.0));
}

// --- the module ---

void setDisplayConfig(const Value& settings) {
    if (!settings.isTable()) return;
    auto s = state();
    const OptionReader read("setDisplayConfig", settings);
    DisplayConfig& c = s->config;
    // A field that is absent or not a boolean leaves the present setting alone, so callers may
    // pass just what they want to change.
    auto flag = [&](const char* field, bool& into) {
        if (Value v = read.get(field); v.isBool()) into = v.asBool();
    };
    flag("showMemoryUsage", c.showMemoryUsage);
    flag("showFrameTimeAsFPS", c.showFrameTimeAsFPS);
    flag("textualDisplay", c.textualDisplay);
    if (read.has("maxSavedTimes"))
        c.maxSavedTimes = read.wholeNumber("maxSavedTimes", c.maxSavedTimes, Whole::Clamp, 100000);
    if (read.has("updateInterval"))
        c.updateInterval = read.wholeNumber("updateInterval", c.updateInterval, Whole::Clamp, 100000);
    if (read.has("fontSize")) c.fontSize = read.number("fontSize", c.fontSize);
    // Both values are divisors of a remainder in enterFrame, and the ring needs at least one slot,
    // so neither may fall below 1.
    c.maxSavedTimes = std::max(c.maxSavedTimes, 1);
    c.updateInterval = std::max(c.updateInterval, 1);
}

void setKeyMapping(const Value& mapping) {
    if (!mapping.isTable()) return;
    auto s = state();
    const OptionReader read("setKeyMapping", mapping);
    auto key = [&](const char* field, std::string& into) {
        if (Value v = read.get(field); v.isString()) into = v.asString();
    };
    key("wireframe", s->keys.wireframe);
    key("physicsHybrid", s->keys.physicsHybrid);
    key("fakeNavigationBar", s->keys.fakeNavigationBar);
    key("positionGizmo", s->keys.positionGizmo);
}

// Safe to call repeatedly with the same value: listeners are added or removed only when the state
// really changes. A first call with false still builds the line, then hides it.
void setEnabled(bool enabled) {
    if (!QKGlobals::debug()) return;
    auto s = state();
    if (!s->line) buildLine(*s);
    Runtime& runtime = kernel::runtime();
    if (enabled && !s->enabled) {
        s->frameListener = Function::fromVoid([](const Values&) { enterFrame(); });
        s->keyListener =
            Function::fromValue([](const Values& a) { return Value(arg(a, 0).isTable() && key(arg(a, 0).asTable())); });
        // Restarting the clock here keeps the time spent disabled from counting as one huge frame.
        s->lastFrame = kernel::loop().now();
        runtime.addEventListener("enterFrame", s->frameListener);
        runtime.addEventListener("key", s->keyListener);
    } else if (!enabled && s->enabled) {
        runtime.removeEventListener("enterFrame", s->frameListener);
        runtime.removeEventListener("key", s->keyListener);
        disablePositionGizmo();
    }
    s->enabled = enabled;
    showLine(*s, enabled);
}

void showFPS(const Value& settings) {
    // Must come before setEnabled, which may build the line from these settings; font size, text
    // or squares, and fps or ms are fixed from then on.
    setDisplayConfig(settings);
    setEnabled(true);
}

void addDebugToggles(const Value& mapping) {
    setKeyMapping(mapping);
    setEnabled(true);
}

void enterFrame() {
    auto s = state();
    if (!s->line) return;
    const double now = kernel::loop().now();
    const double elapsed = now - s->lastFrame.value_or(now);
    s->lastFrame = now;
    const auto most = static_cast<std::size_t>(s->config.maxSavedTimes);
    // The limit may have been lowered since the last frame, so the ring is cut and the index
    // pulled back first. Going from 60 to 20 with nextTime at 45 keeps the first 20 slots and
    // writes slot 0 next.
    if (s->times.size() > most) s->times.resize(most);
    if (s->nextTime >= most) s->nextTime = 0;
    // The ring grows only when the index stands at its end. After a rise from 60 to 100 with
    // nextTime at 10, slots 10 to 59 are overwritten first and growth resumes at 60, so the index
    // never passes the end.
    if (s->times.size() < most && s->nextTime == s->times.size()) s->times.push_back(elapsed);
    else s->times[s->nextTime] = elapsed;
    s->nextTime = (s->nextTime + 1) % most;

    DisplayLine& line = *s->line;
    // With an interval of 10 the texts change on frames 0, 10, 20 and so on, while each frame is
    // still sampled above. Raising the line here keeps it over objects added in the meantime.
    if (s->frameCounter % s->config.updateInterval == 0) {
        line.group()->toFront();
        if (s->debugToolsStack) s->debugToolsStack->toFront();
        if (line.group()->isVisible()) {
            double sum = 0, slowest = 0;
            for (double t : s->times) {
                sum += t;
                slowest = std::max(slowest, t);
            }
            // One sample was stored just above, so the ring is not empty and the division is
            // sound. The slowest frame is the largest duration.
            line.updateFramerateDisplay(elapsed, slowest, sum / static_cast<double>(s->times.size()));
        }
        const double bytes = Engine::current().systemInfo().textureMemoryUsed();
        // Rounding up to hundredths before the call lets updateTextureMemoryDisplay skip unchanged
        // values: 1,572,865 bytes are a little over 1.5 MiB and become 1.51.
        line.updateTextureMemoryDisplay(std::ceil(bytes / (1024.0 * 1024.0) * 100) / 100);
        if (s->config.showMemoryUsage) line.updateQuillMemoryDisplay(SystemInfo::heapBytesInUse() / 1024);
    }
    if (now - line.lastTouch > kTapWindowMs) line.touchCount = 0;
    ++s->frameCounter;
}

bool key(const TablePtr& event) {
    // Acting on release alone makes one press toggle once, even if the key repeats while held.
    if (event->get("phase") != Value("up")) return false;
    auto s = state();
    const std::string name = event->get("keyName").stringOr("");
    using Mode = Stage::DrawMode;
    if (name == s->keys.wireframe || name == s->keys.physicsHybrid || name == s->keys.fakeNavigationBar) {
        if (name == s->keys.wireframe) {
            // The two draw modes exclude each other: pressing the wireframe key in hybrid mode
            // goes straight to wireframe, and a second press returns to the default.
            s->drawMode = s->drawMode == Mode::Wireframe ? Mode::Default : Mode::Wireframe;
        } else if (name == s->keys.physicsHybrid) {
            s->drawMode = s->drawMode == Mode::Hybrid ? Mode::Default : Mode::Hybrid;
        } else {
            toggleFakeNavigationBar();
        }
        applyDrawMode(*s);
        return true;
    }
    if (name == s->keys.positionGizmo) {
        togglePositionGizmo();
        return true;
    }
    return false;
}

void toggleFakeNavigationBar() {
    auto s = state();
    Screen& screen = Engine::current().screen();
    if (s->fakeBar) {
        if (!s->fakeBar->isFinalized()) s->fakeBar->removeSelf();
        s->fakeBar.reset();
        // Both overrides are cleared because the side that was shortened is not remembered. The
        // resize goes out afterwards, so its listeners see the restored size.
        screen.overrideContentWidth(std::nullopt);
        screen.overrideContentHeight(std::nullopt);
        kernel::runtime().dispatchResize();
        return;
    }
    // The bar takes the bottom edge in portrait, a square screen included, and the right edge in
    // landscape. A 320 by 480 content area becomes 320 by 450, and 480 by 320 becomes 450 by 320.
    const bool portrait = screen.contentWidth() <= screen.contentHeight();
    const double w = portrait ? QKGlobals::screenWidth() : kFakeBarThickness;
    const double h = portrait ? kFakeBarThickness : QKGlobals::screenHeight();
    s->fakeBar = display::newRect(QKGlobals::screenRight(), QKGlobals::screenBottom(), w, h);
    s->fakeBar->setAnchorX(1);
    s->fakeBar->setAnchorY(1);
    s->fakeBar->setFillColor(0.5, 0.5, 0.5);
    s->fakeBar->toFront();
    if (portrait) screen.overrideContentHeight(screen.contentHeight() - kFakeBarThickness);
    else screen.overrideContentWidth(screen.contentWidth() - kFakeBarThickness);
    kernel::runtime().dispatchResize();
}

// Makes the gizmo on first use and returns a reference to the pointer held in State, so all
// callers share one gizmo.
const std::shared_ptr<QKPositionGizmo::Gizmo>& gizmo() {
    auto s = state();
    if (!s->gizmo) s->gizmo = QKPositionGizmo::Gizmo::make();
    return s->gizmo;
}

void togglePositionGizmo() {
    if (gizmo()->isEnabled()) disablePositionGizmo();
    else enablePositionGizmo();
}

void enablePositionGizmo() {
    gizmo()->setVisible(true);
    gizmo()->enableGizmo();
}

void disablePositionGizmo() {
    auto s = state();
    // Reads the field instead of calling gizmo(), so switching off does not create a gizmo just to
    // hide it.
    if (!s->gizmo) return;
    s->gizmo->setVisible(false);
    s->gizmo->disableGizmo();
}

void setGizmoTarget(const DisplayObjectPtr& target, const DisplayObjectPtr& relative) {
    gizmo()->setTarget(target, relative);
}

bool isEnabled() { return state()->enabled; }
DisplayLine* currentDisplayLine() { return state()->line.get(); }
bool isFakeNavigationBarOn() { return state()->fakeBar != nullptr; }

Value makeModule() {
    gizmo();
    auto m = Table::make();
    // The functions stored in the table capture refresh, so it holds the table weakly; a strong
    // pointer would make the table own itself and never be freed. The mirrored fields are
    // snapshots, renewed after calls made through these wrappers, not after direct C++ calls.
    auto refresh = [weak = std::weak_ptr<Table>(m)] {
        if (auto t = weak.lock()) {
            t->set("isEnabled", isEnabled());
            auto s = state();
            t->set("currentDisplayLine", s->line ? Value(s->line->group()) : Value());
            t->set("debugToolsStack", s->debugToolsStack ? Value(s->debugToolsStack) : Value());
        }
    };
    auto action = [refresh](void (*operation)()) {
        return Function::fromVoid([operation, refresh](const Values&) {
            operation();
            refresh();
        });
    };
    auto withValue = [refresh](void (*operation)(const Value&)) {
        // Called as a module function or as a method: the table is the last argument.
        return Function::fromVoid([operation, refresh](const Values& a) {
            operation(a.empty() ? Value() : a.back());
            refresh();
        });
    };
    m->set("setDisplayConfig", withValue(&setDisplayConfig));
    m->set("setKeyMapping", withValue(&setKeyMapping));
    m->set("showFPS", withValue(&showFPS));
    m->set("addDebugToggles", withValue(&addDebugToggles));
    m->set("setEnabled", Function::fromVoid([refresh](const Values& a) {
               setEnabled(!a.empty() && a.back().truthy());
               refresh();
           }));
    m->set("toggleFakeNavigationBar", action(&toggleFakeNavigationBar));
    m->set("togglePositionGizmo", action(&togglePositionGizmo));
    m->set("enablePositionGizmo", action(&enablePositionGizmo));
    m->set("disablePositionGizmo", action(&disablePositionGizmo));
    m->set("setGizmoTarget", Function::fromVoid([](const Values& a) {
               // (target, relative), as a function or a method.
               const std::size_t first = a.size() >= 3 ? 1 : 0;
               setGizmoTarget(arg(a, first).as<DisplayObject>(), arg(a, first + 1).as<DisplayObject>());
           }));
    refresh();
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKDebug
