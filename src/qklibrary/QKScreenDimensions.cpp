/*
 * Derives the visible screen area from the platform's display and stores it through QKGlobals.
 * load() computes it once and registers two listeners; from then on a resize recomputes it, asks
 * for the immersive mode again and notifies the shared hub last, so hub listeners read the new
 * metrics. The state is kept per loop, and the sizes offered at the end come from the stored
 * metrics.
 */
#include "qklibrary/QKScreenDimensions.hpp"

#include "platform/Engine.hpp"
#include "platform/display/Screen.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKDevices.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"

namespace qk::QKScreenDimensions {

namespace {

// Lives with the engine's loop; its listeners capture nothing and go with the runtime.
struct ScreenState {
    explicit ScreenState(Loop&) {}
    bool loaded = false;
    std::string model;
    std::optional<std::string> systemUiVisibility;
    Function resizeListener;
    Function systemListener;
};

std::shared_ptr<ScreenState> state() { return kernel::perLoop<ScreenState>(kernel::loop()); }

// Sets the request but does not clear it: once asked for, it stays even if the configuration
// changes later.
void applyImmersiveMode() {
    const TablePtr store = QKGlobals::QKStore();
    const TablePtr config = QKGlobals::configQK();
    if (store && store->get("google").truthy() && config && config->get("forceImmersive").truthy())
        state()->systemUiVisibility = "immersiveSticky";
}

void recompute() { QKGlobals::setScreenMetrics(compute(currentFacts())); }

}  // namespace

QKGlobals::ScreenMetrics compute(const ScreenFacts& f) {
    QKGlobals::ScreenMetrics m;
    m.centerX = f.contentCenterX;
    m.centerY = f.contentCenterY;
    m.screenX = f.screenOriginX;
    m.screenY = f.screenOriginY;
    // The origin is negative when more than the content area is visible. A content height of 480
    // with origin -44 gives a height of 568, a top of -44 and a bottom of 524.
    m.screenWidth = f.contentWidth - 2 * m.screenX;
    m.screenHeight = f.contentHeight - 2 * m.screenY;
    // Has to come before the edges are derived, so that the bottom follows the smaller height: 480
    // becomes 470 and a centre of 240 becomes 235.
    if (f.model == "Kindle Fire") {
        m.screenHeight -= 10;
        m.centerY -= 5;
    }
    m.screenLeft = m.screenX;
    m.screenTop = m.screenY;
    m.screenRight = m.screenLeft + m.screenWidth;
    m.screenBottom = m.screenTop + m.screenHeight;
    const bool landscape = m.screenHeight < m.screenWidth;
    m.screenFixedXZero = m.centerX - (landscape ? 240 : 160);
    m.screenFixedYZero = m.centerY - (landscape ? 160 : 240);
    return m;
}

ScreenFacts currentFacts() {
    const Screen& screen = Engine::current().screen();
    ScreenFacts f;
    f.contentWidth = screen.contentWidth();
    f.contentHeight = screen.contentHeight();
    f.contentCenterX = screen.contentCenterX();
    f.contentCenterY = screen.contentCenterY();
    f.screenOriginX = screen.screenOriginX();
    f.screenOriginY = screen.screenOriginY();
    auto s = state();
    // After load() the remembered model is used, so a resize does not ask for the device facts
    // again.
    f.model = s->loaded ? s->model : QKDevices::currentFacts().model;
    return f;
}

void load() {
    auto s = state();
    if (s->loaded) return;
    s->model = QKDevices::currentFacts().model;
    // Set before recompute(), which reads the model just stored through currentFacts().
    s->loaded = true;
    recompute();
    applyImmersiveMode();
    Runtime& runtime = kernel::runtime();
    s->resizeListener = Function::fromVoid([](const Values&) { onResize(); });
    s->systemListener = Function::fromVoid([](const Values& args) {
        if (arg(args, 0)["type"] == Value("applicationResume")) applyImmersiveMode();
    });
    runtime.addEventListener("resize", s->resizeListener);
    runtime.addEventListener("system", s->systemListener);
}

bool isLoaded() { return state()->loaded; }

void onResize() {
    recompute();
    applyImmersiveMode();
    QKNotification::shared()->notify(Value(Table::list({kScreenDimensionsChanged})));
}

double contentWidth() { return QKGlobals::screenMetrics().screenWidth; }
double contentHeight() { return QKGlobals::screenMetrics().screenHeight; }
Screen& platformDisplay() { return Engine::current().screen(); }

std::optional<std::string> androidSystemUiVisibility() { return state()->systemUiVisibility; }

}  // namespace qk::QKScreenDimensions
