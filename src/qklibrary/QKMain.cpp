#include "qklibrary/QKMain.hpp"

#include <optional>
#include <vector>

#include "platform/Coroutine.hpp"
#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Screen.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKDevices.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKDeterministicRandom.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKNDebugMode.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKScreenDimensions.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {

namespace {

struct MainState {
    explicit MainState(Loop&) {}
    bool started = false;
    Value contentLoading;
    Value contentStack;
    QKNonPreemptionManagerPtr nonPreemptionManager;
    TablePtr applicationOpenEvent;
    GroupPtr gameDisplayGroup;
    Value gameMain;
    std::vector<TablePtr> laterTasks;
    Function systemListener;
    Function frameListener;
    // The native debug flag is the debug tools' for this run.
    std::optional<QKUtil::ScopedNativeDebugFlagQuery> nativeDebugFlag;
    std::optional<QKUtil::ScopedDeterministicRandomInstaller> deterministicRandom;
};

std::shared_ptr<MainState> state() { return kernel::perLoop<MainState>(kernel::loop()); }

std::string lib(const char* name) { return QKGlobals::libPath() + name; }

Value first(const Values& results) { return results.empty() ? Value() : results[0]; }

// `object:name(args...)`, as the system calls contents, stacks and the game entry.
Values callMethod(const Value& object, const char* name, const std::string& what, Values args = {}) {
    if (object.isNil()) throw Error("QKMain: " + what + " is missing (calling its method '" + name + "')");
    Value method = fieldOf(object, name);
    if (!method.isFunction())
        throw Error("QKMain: " + what + " has no method '" + name + "' (attempt to call a " +
                    std::string(method.typeName()) + " value)");
    args.insert(args.begin(), object);
    return method.asFunction()(args);
}

// `module.name(args...)`, as the system calls module functions.
Values callFunction(const Value& module, const char* name, const std::string& what, const Values& args = {}) {
    if (module.isNil()) throw Error("QKMain: module '" + what + "' is missing (calling its function '" + name + "')");
    Value function = fieldOf(module, name);
    if (!function.isFunction())
        throw Error("QKMain: module '" + what + "' has no function '" + name + "' (attempt to call a " +
                    std::string(function.typeName()) + " value)");
    return function.asFunction()(args);
}

Value requireLib(const char* name) { return QKRequire::globalRequire(lib(name)); }

void yieldStep() { Coroutine::yield(); }

// The root configuration sets its three globals when it loads; one that only answers them (a data
// module) has them adopted here.
void adoptRootConfiguration(const Value& module) {
    if (module.isTable()) {
        const TablePtr& t = module.asTable();
        if (!QKGlobals::configQK() && t->get("configQK").isTable())
            QKGlobals::setConfigQK(t->get("configQK").asTable());
        if (!QKGlobals::QKStore() && t->get("QKStore").isTable()) QKGlobals::setQKStore(t->get("QKStore").asTable());
        if (!QKGlobals::QKRequireConfig() && t->get("QKRequireConfig").isTable())
            QKGlobals::setQKRequireConfig(t->get("QKRequireConfig").asTable());
    }
    const TablePtr config = QKGlobals::configQK();
    if (!config) throw Error("QKMain: the root configuration 'QKConfig' did not set configQK");
    // Also when the module set the global by name: the kernel's debug flag follows it from here.
    QKGlobals::setConfigQK(config);
}

void tryDebugFileOperations() {
    Value module;
    std::string failure;
    try {
        module = QKRequire::globalRequire(QKMain::kDebugFileOperationsModule);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    Value check = fieldOf(module, "checkCacheForSave");
    if (failure.empty() && check.isFunction()) {
        check.asFunction()({});
        return;
    }
    logInfo("Failed to load DebugTools.FileOperations: " + (failure.empty() ? module.toString() : failure));
}

void startContent(const Value& content, const Value& stack) {
    if (auto gameObject = QKGameObject::of(content)) {
        gameObject->start({stack});
        return;
    }
    callMethod(content, "gameObject_start", "the loading content", {stack});
}

// Task bodies never hold the run's state across a yield: it owns the task manager, which owns the
// tasks, so a task waiting with it on its stack could never be torn down.
void startLoadingTask() {
    auto s = state();
    const Value content = s->contentLoading;
    const Value stack = s->contentStack;
    s.reset();
    callMethod(content, "loadExtraContent", "the loading content", {true});
    yieldStep();
    startContent(content, stack);
    yieldStep();
    callFunction(requireLib(QKMain::kVersionModule), "init", lib(QKMain::kVersionModule));
    yieldStep();
    auto again = state();
    if (again->nonPreemptionManager) {
        for (const TablePtr& task : again->laterTasks) again->nonPreemptionManager->registerTask(Value(task));
    }
    again->laterTasks.clear();
}

void tagsManagerTask() {
    const std::string tagsName = lib(QKMain::kTagsManagerModule);
    auto tags = std::make_shared<Value>();
    // Loading the remote configuration loads native plug-ins, which cannot load inside a coroutine.
    QKNonPreemptionManager::runOutsideCoroutine([tags, tagsName] { *tags = QKRequire::globalRequire(tagsName); });

    WaitForCallbackPtr wait = QKNonPreemptionManager::createWaitForCallback();
    callFunction(*tags, "fetch", tagsName, {Value(Table::make({{"onFinish", Value(wait->resumeFunction())}}))});
    const Value fetchResults = first(wait->yield());
    const Value applyResults = first(callFunction(*tags, "apply", tagsName));
    callFunction(*tags, "logFetchApplyAnalytics", tagsName, {fetchResults, applyResults});
    yieldStep();

    const std::string checkerName = lib(QKMain::kVersionCheckerModule);
    const Value checker = QKRequire::globalRequire(checkerName);
    if (!first(callFunction(checker, "validateAppVersion", checkerName)).truthy()) {
        callFunction(checker, "showBlockedVersionPopup", checkerName, {Value(wait->resumeFunction())});
        wait->yield();
    }

    GroupPtr group = display::newGroup();
    group->toBack();
    const Value gameMain = QKRequire::globalRequire(QKMain::kGameMainModule);
    auto s = state();
    s->gameDisplayGroup = group;
    s->gameMain = gameMain;
    if (TablePtr open = s->applicationOpenEvent) {
        s->applicationOpenEvent = nullptr;
        if (fieldOf(gameMain, "applicationOpen").isFunction())
            callMethod(gameMain, "applicationOpen", "the game entry 'GameMain'", {Value(open)});
    }
    callMethod(gameMain, "createInstance", "the game entry 'GameMain'",
               {Value(Table::make({{"displayGroup", Value(group)}}))});
    s.reset();
    yieldStep();
}

void debugTask() { callFunction(requireLib(QKMain::kDebugModule), "setEnabled", lib(QKMain::kDebugModule), {true}); }

TablePtr taskParams(const char* name, void (*body)()) {
    return Table::make({{"name", name}, {"task", Value(Function::fromVoid([body](const Values&) { body(); }))}});
}

void handOver() {
    auto s = state();
    if (s->frameListener) kernel::runtime().removeEventListener("enterFrame", s->frameListener);
    s->nonPreemptionManager = nullptr;
    if (!s->contentLoading.isNil()) {
        const Value content = s->contentLoading;
        const Value index =
            first(callMethod(s->contentStack, "getIndexOfContent", "the shared content stack", {content}));
        // Popped by its own index, so that contents pushed above it stay; a loading content that is
        // no longer on the stack leaves the stack alone (without an index the pop would take the top).
        if (index.isNumber()) callMethod(s->contentStack, "popContentAtIndex", "the shared content stack", {index});
        s->contentLoading = Value();
    }
    callMethod(s->gameMain, "start", "the game entry 'GameMain'");
}

void beginLoading() {
    auto s = state();
    const Value loadingConfig = QKRequire::globalRequire(QKGlobals::libConfigPath() + QKMain::kLoadingConfigModule);
    if (!loadingConfig.isTable()) throw Error("QKLoadingConfig missing or is not a table");
    TablePtr params = loadingConfig.asTable()->shallowcopy();
    if (!params->get("loadingTime").isNil()) throw Error("QKLoadingConfig must not have a loadingTime field");
    if (!params->get("callback").isNil()) throw Error("QKLoadingConfig.callback is never called with QKMain");
    params->set("loadingTime", false);
    params->set("dontLoadExtraContent", true);

    // Every content uses the back-key listeners, so the module loads with the first of them and
    // starts its shared instance: the back key is consumed from the first press on.
    QKBackKeyListeners::load();
    s->contentStack = requireLib(QKMain::kContentStackSingletonModule);
    s->contentLoading = first(callMethod(s->contentStack, "pushContent", "the shared content stack",
                                         {Value(lib(QKMain::kLoadingContentModule)), Value(params)}));

    s->nonPreemptionManager = QKNonPreemptionManager::new_(Function::fromVoid([](const Values&) { handOver(); }));
    s->frameListener = Function::fromVoid([](const Values&) { QKMain::enterFrame(); });
    kernel::runtime().addEventListener("enterFrame", s->frameListener);

    s->laterTasks.push_back(taskParams(QKMain::kTagsManagerTask, tagsManagerTask));
    if (QKGlobals::debug() && QKGlobals::debugTools())
        s->laterTasks.push_back(taskParams(QKMain::kDebugTask, debugTask));
    s->nonPreemptionManager->registerTask(Value(taskParams(QKMain::kStartLoadingTask, startLoadingTask)));
}

}  // namespace

bool QKMain::main(const TablePtr& launchArguments) {
    try {
        auto s = state();
        if (s->started) throw Error("QKMain: main has run already in this run");
        s->started = true;

        adoptRootConfiguration(QKRequire::oldRequire(kRootConfigModule));
        if (QKGlobals::debug()) tryDebugFileOperations();

        requireCore();
        requireAnalytics();
        replaceVantorFunctions();

        Engine::current().screen().setStatusBarHidden(true);
        if (Native* native = Native::current()) native->setStatusBar(StatusBarMode::Hidden);

        const Value notification = launchArguments ? launchArguments->get("notification") : Value();
        if (notification.isTable()) {
            if (notification["name"].isString()) {
                kernel::runtime().dispatchEvent(notification.asTable());
            } else {
                QKErrorAnalytics::sendErrorMessage(
                    "QKMain: the launch notification has no name; it was not dispatched");
            }
        }

        s->systemListener = Function::fromVoid([](const Values& args) {
            const Value& event = arg(args, 0);
            if (event.isTable()) QKMain::system(event.asTable());
        });
        kernel::runtime().addEventListener("system", s->systemListener);

        beginLoading();
        return true;
    } catch (const Error& e) {
        QKErrorAnalytics::sendErrorMessage("QKMain: start-up failed: " + e.message(), e.stackTrace());
    } catch (const std::exception& e) {
        QKErrorAnalytics::sendErrorMessage(std::string("QKMain: start-up failed: ") + e.what());
    }
    return false;
}

void QKMain::requireCore() {
    const std::string libPath = QKGlobals::libPath();
    QKRequire::load();
    // QKUtil brings in the platform flags, the native plug-in loader and the native debug flag.
    QKDevices::load();
    state()->nativeDebugFlag.emplace(&QKNDebugMode::isEnabled);
    state()->deterministicRandom.emplace(&QKDeterministicRandom::install);
    QKUtil::load();
    // QKUtil loads the whole-file IO, whose failures go to the error sink from here on.
    QKErrorAnalytics::install();
    // QKString and QKTable: their extensions are linked in; nothing to install.
    QKScreenDimensions::load();
    QKDevices::load();
    QKTimer::load(kernel::loop());
    // Every other module of the library is found by name from here on (the one list: QKModules.cpp).
    QKModules::defineModules(libPath);
    // The localisation service loads on its first use; from here on the back key's exit alert asks
    // it for its texts.
    QKI18n::installInKernel();
    // The core modules above are loaded by linking them; by name they answer as loaded in this run.
    for (const char* name : {"QKRequire", "QKUtil", "QKString", "QKTable", "QKScreenDimensions", "QKTimer"})
        QKRequire::preload(libPath + name, Value(true));
    QKRequire::preload(libPath + "QKDevices", Value(QKGlobals::platformTable()));
}

void QKMain::requireAnalytics() {}

void QKMain::replaceVantorFunctions() {
    // The library's activity indicator comes with the presentation toolkit; until it is there the
    // platform's indicator stays.
    Value replaceNative = fieldOf(requireLib(kActivityIndicatorModule), "replaceNative");
    if (replaceNative.isFunction()) replaceNative.asFunction()({});
    if (QKGlobals::platform().winphone)
        callFunction(requireLib(kBitmapTextModule), "overwriteDisplayNewText", lib(kBitmapTextModule));
}

void QKMain::requireLegacy() {
    requireCore();
    requireLib(kLegacyLoadingScreenModule);
    auto bind = [](const char* global, const char* module) { QKGlobals::set(global, requireLib(module)); };
    for (const char* name : {"QKStyle", "QKTimer", "QKTransition", "QKTransitionImproved", "QKUI"}) bind(name, name);
    requireAnalytics();
    bind("QKSettings", "QKSettingsFile");
    bind("QKSettingsFile", "QKSettingsFile");
    for (const char* name : {"QKStateMachine", "QKCache", "QKDebug", "QKBackKeyListeners", "QKNotification",
                             "QKLocalNotifications", "QKTableToFile"})
        bind(name, name);
    callFunction(requireLib(kVersionModule), "init", lib(kVersionModule));
    replaceVantorFunctions();
    for (const char* name : {"QKLogger", "QKRating", "QKMoreGames", "QKAudio"}) bind(name, name);
}

void QKMain::loadLegacyLibrary() {
    requireLegacy();
    const Value tags = requireLib(kTagsManagerModule);
    callFunction(tags, "apply", lib(kTagsManagerModule));
    callFunction(tags, "fetch", lib(kTagsManagerModule));
    const Value checker = requireLib(kVersionCheckerModule);
    if (!first(callFunction(checker, "validateAppVersion", lib(kVersionCheckerModule))).truthy())
        callFunction(checker, "showBlockedVersionPopup", lib(kVersionCheckerModule));
    if (QKGlobals::debug() && QKGlobals::debugTools())
        callFunction(requireLib(kDebugModule), "setEnabled", lib(kDebugModule), {true});
}

void QKMain::system(const TablePtr& event) {
    auto s = state();
    const Value type = event->get("type");
    if (!s->gameMain.isNil()) {
        const Value gameMain = s->gameMain;
        if (type == Value("applicationSuspend")) {
            callMethod(gameMain, "applicationSuspend", "the game entry 'GameMain'", {Value(event)});
        } else if (type == Value("applicationResume")) {
            callMethod(gameMain, "applicationResume", "the game entry 'GameMain'", {Value(event)});
        } else if (type == Value("applicationOpen") && fieldOf(gameMain, "applicationOpen").isFunction()) {
            callMethod(gameMain, "applicationOpen", "the game entry 'GameMain'", {Value(event)});
        }
        return;
    }
    if (type == Value("applicationOpen")) s->applicationOpenEvent = event->shallowcopy();
}

void QKMain::enterFrame() {
    auto s = state();
    if (QKNonPreemptionManagerPtr manager = s->nonPreemptionManager) {
        s.reset();
        manager->step();
    }
}

Value QKMain::contentLoading() { return state()->contentLoading; }
QKNonPreemptionManagerPtr QKMain::nonPreemptionManager() { return state()->nonPreemptionManager; }
TablePtr QKMain::applicationOpenEvent() { return state()->applicationOpenEvent; }
std::shared_ptr<Group> QKMain::gameDisplayGroup() { return state()->gameDisplayGroup; }
Value QKMain::gameMain() { return state()->gameMain; }

}  // namespace qk
