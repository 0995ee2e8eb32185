/*
 * Shows a loading screen, a launch image with a bar that fills over a set time, and can change the
 * scene when the bar is full. One state per loop holds the screen, its two tweens and the scene to
 * go to. gotoSceneWithLoading builds the screen, remembers the scene and asks for it to be loaded
 * while the bar runs; the end of the width tween then calls barEnded, which removes the screen and
 * goes to the scene. showLoadingScreen builds the same screen with no scene behind it, and it
 * stays until it is hidden or replaced.
 */
#include "qklibrary/QKLoadingScreen.hpp"

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Random.hpp"
#include "platform/tween/Transitions.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKLoadingScreen {
namespace {

// An empty `sceneName` means that no scene change is pending; `options` belongs to that change and
// is handed to gotoScene with it.
struct State {
    explicit State(Loop&) {}
    GroupPtr screen;
    std::string sceneName;
    Value options;
    TweenPtr widthTween, xTween;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

struct LaunchImage {
    const char* file;
    double width, height, rotation;
};

// Lists candidates in order of preference; build takes the first that loads. Sizes are those
// before the rotation: 320 x 568 turned by -90 covers 568 x 320.
std::vector<LaunchImage> launchImages() {
    const auto m = QKGlobals::screenMetrics();
    const auto p = QKGlobals::platform();
    const bool landscape = m.screenWidth > m.screenHeight;
    const bool dense = Engine::current().screen().contentScaleX() <= 0.5;
    const double turn = landscape ? -90 : 0;
    if (p.android || p.winphone) {
        std::vector<LaunchImage> images;
        // Compares the longer side, so the tall image is tried first in either orientation, with
        // the 480 one as the fallback.
        if ((landscape ? m.screenWidth : m.screenHeight) > 480)
            images.push_back({"Default-568h@2x.png", 320, 568, turn});
        images.push_back({"Default.png", 320, 480, turn});
        if (!landscape) images.push_back({"Default~iphone.png", 320, 480, 0});
        return images;
    }
    if (p.ios && !p.iPad) {
        if (!landscape && m.screenHeight == 568)
            return {{"Default-568h@2x.png", 320, 568, 0}, {"Default@2x~iphone.png", 320, 480, 0}};
        if (landscape && m.screenWidth == 568) return {{"Default-568h@2x.png", 320, 568, turn}};
        if (dense) return {{"Default@2x~iphone.png", 320, 480, turn}};
        return {{"Default~iphone.png", 320, 480, turn}};
    }
    // Reached by the iPad and also by platforms outside the branches above, since
    // showLoadingScreen does not check the platform. The landscape files here are wide already and
    // need no turn.
    if (!landscape) {
        if (dense)
            return {{"Default-Portrait@2x~ipad.png", 360, 480, 0},
                    {"Default@2x~ipad.png", 360, 480, 0},
                    {"Default@2x~iphone.png", 360, 480, 0}};
        return {{"Default-Portrait~ipad.png", 360, 480, 0},
                {"Default~ipad.png", 360, 480, 0},
                {"Default~iphone.png", 360, 480, 0}};
    }
    if (dense) return {{"Default-Landscape@2x~ipad.png", 480, 360, 0}};
    return {{"Default-Landscape~ipad.png", 480, 360, 0}};
}

// Leaves the remembered scene and options alone, so callers decide what becomes of them. The
// pointers are reset, which makes a second call do nothing.
void removeScreen(State& s) {
    if (Transitions* t = Transitions::current()) {
        if (s.widthTween) t->cancel(s.widthTween);
        if (s.xTween) t->cancel(s.xTween);
    }
    s.widthTween.reset();
    s.xTween.reset();
    if (s.screen) s.screen->removeSelf();
    s.screen.reset();
}

// The bar's end: the remembered scene, once.
void barEnded(const std::weak_ptr<State>& weak, const std::weak_ptr<Group>& screenShown) {
    const auto s = weak.lock();
    // The end of a bar whose screen has since been replaced must not trigger the change that
    // belongs to the new screen.
    if (!s || s->screen != screenShown.lock()) return;
    // The name is taken out of the state before anything else happens, so a second call finds it
    // empty and does nothing. A bare screen stops here too and stays visible.
    const std::string scene = std::exchange(s->sceneName, std::string());
    if (scene.empty()) return;
    const Value options = std::exchange(s->options, Value());
    // The screen goes before the scene change, and `scene` and `options` are locals by now, so the
    // state is free for a new loading screen.
    removeScreen(*s);
    if (SceneManager* manager = SceneManager::current()) {
        if (!manager->gotoScene(Value(scene), options)) logWarning("QKLoadingScreen: cannot go to the scene " + scene);
    }
}

void build(const Options& o) {
    const auto s = state();
    // One screen at a time: a new one replaces the one shown, with its tweens.
    removeScreen(*s);
    const auto m = QKGlobals::screenMetrics();
    auto screenGroup = std::make_shared<Group>();
    // If none of the files loads, the screen consists of the bar alone.
    for (const LaunchImage& candidate : launchImages()) {
        if (auto image = display::newImageRect(nullptr, candidate.file, candidate.width, candidate.height)) {
            image->setRotation(candidate.rotation);
            image->setPosition(m.centerX, m.centerY);
            image->setProperty("launchImage", candidate.file);
            screenGroup->insert(image);
            break;
        }
    }
    auto bar = std::make_shared<Group>();
    auto outer = std::make_shared<RoundedRect>(204, 20, 8);
    outer->setFillColor(Color{0.86, 0.86, 0.86, 1});
    outer->setPosition(o.barX, o.barY);
    bar->insert(outer);
    auto inner = std::make_shared<RoundedRect>(200, 15, 8);
    inner->setPosition(o.barX, o.barY);
    bar->insert(inner);
    auto fill = std::make_shared<RoundedRect>(10, 15, 8);
    fill->setFillColor(Color{0.86, 0.86, 0.86, 1});
    fill->setPosition(o.barX - 98, o.barY);
    fill->setProperty("name", "fill");
    bar->insert(fill);
    static const char* const texts[] = {"Loading..."};
    // The pick counts from 1, hence the index `pick - 1`; the range follows the size of the array,
    // so texts can be added without a change here.
    const auto pick = Engine::current().random().integer(static_cast<long long>(std::size(texts)));
    TextOptions t;
    t.text = texts[pick - 1];
    t.fontSize = 11;
    if (o.textFont.isString()) t.font = o.textFont.asString();
    auto text = std::make_shared<TextObject>(t);
    text->setFillColor(Color{0.29, 0.29, 0.29, 1});
    text->setPosition(o.barX, o.barY);
    bar->insert(text);
    screenGroup->insert(bar);
    Engine::current().stage().insert(screenGroup);
    // Stored before the tweens start, because barEnded compares its own screen with this one.
    s->screen = screenGroup;

    Transitions* tweens = Transitions::current();
    if (!tweens) return;
    // Made transparent only once a tween engine is known to exist; without one nothing would fade
    // the bar in again.
    bar->setProperty("alpha", 0.0);
    tweens->to(TweenTarget::of(std::static_pointer_cast<DisplayObject>(bar)),
               TweenParams{.time = 250, .properties = {{"alpha", 1}}});
    // Weak pointers, because the state holds the tween and the tween holds this closure: strong
    // ones could keep all of them alive in a circle.
    std::weak_ptr<State> weak = s;
    std::weak_ptr<Group> shown = screenGroup;
    TweenParams grow{.time = o.loadTime, .properties = {{"width", 200}}};
    grow.onComplete = [weak, shown](const Value&) { barEnded(weak, shown); };
    s->widthTween = tweens->to(TweenTarget::of(std::static_pointer_cast<DisplayObject>(fill)), std::move(grow));
    // Moves the centre along with the growing width, so the fill extends to the right and not to
    // both sides. Half way it is 105 wide around `barX` - 49; at the end it is 200 wide around
    // `barX`. Only the width tween reports the end, so the scene changes once.
    s->xTween = tweens->to(TweenTarget::of(std::static_pointer_cast<DisplayObject>(fill)),
                           TweenParams{.time = o.loadTime, .properties = {{"x", o.barX}}});
}

}  // namespace

// Values that are not a table give the defaults, with the bar 100 below the centre of the screen.
// The font is kept as it comes, and build uses it only if it is a string.
Options Options::fromValue(const Value& options) {
    const auto m = QKGlobals::screenMetrics();
    Options o;
    o.barX = m.centerX;
    o.barY = m.centerY + 100;
    if (!options.isTable()) return o;
    const OptionReader read("QKLoadingScreen", options);
    o.barX = read.number("barX", o.barX);
    o.barY = read.number("barY", o.barY);
    o.loadTime = read.number("loadTime", o.loadTime);
    o.textFont = options["textFont"];
    return o;
}

void gotoSceneWithLoading(const std::string& sceneName, const Value& options) {
    const auto p = QKGlobals::platform();
    SceneManager* manager = SceneManager::current();
    // Other platforms get no loading screen: the scene changes at once, or nothing happens without
    // a scene manager.
    if (!p.ios && !p.android && !p.winphone) {
        if (manager && !manager->gotoScene(Value(sceneName), options))
            logWarning("QKLoadingScreen: cannot go to the scene " + sceneName);
        return;
    }
    const Options o = Options::fromValue(options);
    build(o);
    const auto s = state();
    // Follows build, which does not touch the name, and so overwrites what an earlier call left
    // behind.
    s->sceneName = sceneName;
    if (!sceneName.empty()) {
        s->options = options;
        // Loading gets only the `params` entry of the options, while the whole value is kept for
        // the gotoScene call at the end of the bar.
        if (manager)
            static_cast<void>(manager->loadScene(sceneName, true, options.isTable() ? options["params"] : Value()));
    }
}

// The bar still fills up, but barEnded then finds no scene and leaves the screen standing.
void showLoadingScreen(const Value& options) {
    build(Options::fromValue(options));
    // A bare screen never changes scenes: what an earlier change remembered is not reached from here.
    state()->sceneName.clear();
    state()->options = Value();
}

// Also calls off a pending scene change: its tweens are cancelled and its name is cleared.
void hideLoadingScreen() {
    const auto s = state();
    if (!s->screen) return;
    removeScreen(*s);
    s->sceneName.clear();
    s->options = Value();
}

GroupPtr screen() { return state()->screen; }
std::string pendingScene() { return state()->sceneName; }

Value makeModule() {
    const auto module =
        Table::make({{"gotoSceneWithLoading", Function::fromVoid([](const Values& a) {
                          const Value name = arg(a, 0);
                          // Checked here because the C++ function takes a string; the options are
                          // passed on unchecked, as Options::fromValue accepts any value.
                          if (!name.isString()) throw badArgumentType(1, "gotoSceneWithLoading", "string", name);
                          gotoSceneWithLoading(name.asString(), arg(a, 1));
                      })},
                     {"showLoadingScreen", Function::fromVoid([](const Values& a) { showLoadingScreen(arg(a, 0)); })},
                     {"hideLoadingScreen", Function::fromVoid([](const Values&) { hideLoadingScreen(); })}});
    // The scene manager's module gains the three operations too.
    const Value manager = QKRequire::optionalRequire(QKRequire::kSceneManagerModule);
    // Without a scene manager table this step is skipped and the module works alone. Otherwise
    // both tables share the same functions, and entries of these names in the manager are
    // replaced.
    if (manager.isTable()) {
        for (const char* name : {"gotoSceneWithLoading", "showLoadingScreen", "hideLoadingScreen"})
            manager.asTable()->set(name, module->get(name));
    }
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKLoadingScreen
