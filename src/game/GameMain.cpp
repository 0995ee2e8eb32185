/*
 * Starts the game in two stages. Loading the module sets the path constants, binds library and
 * style modules to global names, and answers a table of lifecycle functions. Calling that table's
 * start function then initialises the ad plug-in, registers the scenes with the current scene
 * manager and goes to the game scene. The stages meet in the global registry, where the ad plug-in
 * is also looked up.
 */
#include "game/GameMain.hpp"

#include "game/Constants.hpp"
#include "game/QKConfig/BuildAccounts.hpp"
#include "game/QKConfig/QKAudioConfig.hpp"
#include "game/Screens/ScreenGameOver/ScreenGameOver.hpp"
#include "game/Screens/ScreenSettings/ScreenPicker.hpp"
#include "game/Screens/ScreenSettings/ScreenSettings.hpp"
#include "game/Screens/ScreenTutorial/ScreenTutorial.hpp"
#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "platform/scene/SceneManager.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game::GameMain {
namespace {

// The module's full name: library modules under libPath, the game's own as named.
std::string moduleName(const std::string& name) {
    // Names that already begin with the library configuration path or "Screens." are complete. Any
    // other gets the library prefix, so "QKAudio" becomes libPath() + "QKAudio".
    if (name.starts_with(QKGlobals::libConfigPath()) || name.starts_with(Constants::kScreensPath)) return name;
    return QKGlobals::libPath() + name;
}

void bindGlobals() {
    // Each global is set before the next module is loaded, so a module can use the globals listed
    // ahead of it. Only ModuleNotFound is caught; another error raised while a module loads leaves
    // this function and stops the binding there.
    for (const auto& [global, module] : boundGlobals()) {
        Value value;
        try {
            value = QKRequire::globalRequire(moduleName(module));
        } catch (const QKRequire::ModuleNotFound&) {
            // Before the start-up has installed its loader a missing module raises; either way the
            // global stays unset.
        }
        if (!value.isNil()) QKGlobals::set(global, value);
    }
}

// Once a shown ad is over, under any of three phase names, the bottom banner is requested again.
// The init phase is only logged, and other phases are ignored.
void adListener(const Value& event) {
    const Value phase = fieldOf(event, "phase");
    if (phase == Value("init")) {
        logInfo(fieldOf(event, "isError").truthy() ? "GameMain: the ad plug-in failed to initialise"
                                                   : "GameMain: the ad plug-in is initialised");
    } else if (phase == Value("hidden") || phase == Value("closed") || phase == Value("playbackEnded")) {
        callAdPlugin("show", {Value("banner"), Value(Table::make({{"yAlign", "bottom"}}))});
    }
}

// One listener function for the whole program: it holds no state.
const Function& adListenerFunction() {
    static const Function listener = Function::fromVoid([](const Values& args) { adListener(arg(args, 0)); });
    return listener;
}

// Runs when the scene manager asks for the scene, so registering it does not load the game screen.
ScenePtr gameScene() { return QKRequire::globalRequire(Constants::kGameScreenQuillFile).as<Scene>(); }

void start() {
    // Comes before the scene manager check, so the plug-in has been asked to initialise even when
    // start then throws.
    callAdPlugin("init",
                 {Value(adListenerFunction()), Value(Table::make({{"appKey", BuildAccounts::kAppodealAppKey}}))});

    SceneManager* scenes = SceneManager::current();
    if (!scenes) throw Error("GameMain: start - there is no scene manager");
    scenes->setPurgeOnSceneChange(true);
    // The scene module answers the scene itself; the scene manager reaches it through the registry.
    scenes->registerScene(Constants::kGameScreenQuillFile, gameScene);
    registerOverlayScenes(*scenes);
    // The scenes must be registered by this point. A refused change is logged and start still
    // returns normally.
    if (!scenes->gotoScene(Constants::kGameScreenQuillFile))
        logError(std::string("GameMain: start - could not go to the scene ") + Constants::kGameScreenQuillFile);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> boundGlobals() {
    // The order is the load order. The first name is the global and the second the module behind
    // it, and they can differ: QKSettings is bound to the module QKSettingsFile.
    return {
        {"QKAnalytics", "QKAnalytics"},
        {"QKSettings", "QKSettingsFile"},
        {"QKStyle", "QKStyle"},
        {"QKCache", "QKCache"},
        {"QKStateMachine", "QKStateMachine"},
        {"QKBackKeyListeners", "QKBackKeyListeners"},
        {"QKAudio", "QKAudio"},
        {"QKRating", "QKRating"},
        {"QKNotification", "QKNotification"},
        {"QKTransitionImproved", "QKTransitionImproved"},
        {"QKAudioConfig", QKGlobals::libConfigPath() + QKAudioConfig::kModuleName},
        {"textStyle", std::string(Constants::kScreensPath) + "TextStyle"},
        {"generalStyle", std::string(Constants::kScreensPath) + "GeneralStyleSheet"},
        {"Ribbon", std::string(Constants::kGameScreenPath) + "Ribbon"},
    };
}

const std::vector<std::string>& overlayScenes() {
    static const std::vector<std::string> names = {
        ScreenGameOver::kModuleName, ScreenPicker::cards().moduleName, ScreenPicker::tables().moduleName,
        ScreenTutorial::kModuleName, ScreenSettings::kModuleName,
    };
    return names;
}

void registerOverlayScenes(SceneManager& scenes) {
    // The factory keeps its own copy of the name because it runs after this function has returned.
    // Each overlay's module is required only when its scene is asked for.
    for (const std::string& name : overlayScenes())
        scenes.registerScene(name, [name] { return QKRequire::globalRequire(name).as<Scene>(); });
}

// Looks the plug-in up on each call, so one installed later is still found. If the global has no
// function of that name, the call does nothing and reports nothing.
void callAdPlugin(const std::string& operation, const Values& args) {
    const Value plugin = QKGlobals::get(kAdPluginGlobal);
    const Value function = fieldOf(plugin, operation);
    if (function.isFunction()) function.asFunction()(args);
}

Value load() {
    // The constants are loaded first, so the modules required by bindGlobals can read the path
    // globals while they load.
    QKRequire::globalRequire(Constants::kModuleName);
    bindGlobals();
    auto module = Table::make();
    module->set("createInstance", Function::fromVoid([](const Values&) {
                    // Keeps the screen on while the app runs.
                    if (Native* native = Native::current()) native->setIdleTimer(false);
                }));
    module->set("start", Function::fromVoid([](const Values&) { start(); }));
    module->set("applicationSuspend", Function::fromVoid([](const Values&) {}));
    module->set("applicationResume", Function::fromVoid([](const Values&) {}));
    return Value(module);
}

void defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) { return load(); });
}

}  // namespace qk::game::GameMain
