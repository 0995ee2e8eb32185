#pragma once

// The library's start-up and the app's entry into it. `main` (launch arguments):
// 1. loads the root configuration "QKConfig" with the platform's loader (it sets `configQK`,
//    `QKStore` and `QKRequireConfig`);
// 2. in debug builds, tries the development module "DebugTools.FileOperations";
// 3. loads the core modules in their fixed order (`requireCore`: QKRequire, QKUtil with QKDevices
//    and the native debug flag, QKString, QKTable, QKScreenDimensions, QKDevices, QKTimer), then
//    `requireAnalytics` and `replaceVantorFunctions`;
// 4. hides the status bar, re-dispatches the notification that launched the app, listens to the
//    global "system" events;
// 5. pushes the loading content on the shared content stack, unstarted, and runs the slow work as
//    tasks of a QKNonPreemptionManager stepped once per frame: "Start Loading" (extra content,
//    starting the content, the data version), "TagsManager" (remote configuration, the update gate,
//    creating the game entry "GameMain" with a display group at the back of the stage) and, with
//    `debug` and `debugTools`, "QKDebug";
// 6. when the task list is empty: stops stepping, pops the loading content by its own index and
//    starts the game entry.
// From then on the application's suspend, resume and open events go to the game entry; an open event
// that comes before the game entry exists is kept (the later of two) and handed over just before
// `createInstance`; suspend and resume before it are dropped.
//
// What the start-up uses of modules that are not linked here it takes from the module registry by
// name, as the program's code would: the root configuration, the loading configuration, the shared
// content stack and the loading content, QKVersion, QKTagsManager, QKVersionChecker, QKDebug, the
// activity indicator, and "GameMain". Contents and modules are called as the system calls them:
// the stack, the contents and the game entry as methods (with themselves first), module functions
// with a dot.
//
// The state is one per run (per engine): the app calls `main` once, after making the engine and
// before running it.

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "qklibrary/QKNonPreemptionManager.hpp"

namespace qk {

class Group;

class QKMain {
public:
    // Module names, under `libPath` unless said.
    static constexpr const char* kRootConfigModule = "QKConfig";                            // at the root
    static constexpr const char* kGameMainModule = "GameMain";                              // at the root
    static constexpr const char* kLoadingConfigModule = "QKLoadingConfig";                  // under `libConfigPath`
    static constexpr const char* kDebugFileOperationsModule = "DebugTools.FileOperations";  // at the root
    static constexpr const char* kContentStackSingletonModule = "QKInternals.ContentStackSingleton";
    static constexpr const char* kLoadingContentModule = "QKContents.QKContentLoading.QKContentLoading";
    static constexpr const char* kVersionModule = "QKVersion";
    static constexpr const char* kTagsManagerModule = "QKTagsManager";
    static constexpr const char* kVersionCheckerModule = "QKVersionChecker";
    static constexpr const char* kDebugModule = "QKDebug";
    static constexpr const char* kActivityIndicatorModule = "QKActivityIndicator";
    static constexpr const char* kBitmapTextModule = "QKBitmapText";
    static constexpr const char* kLegacyLoadingScreenModule = "QKLoadingScreen";

    // Task names.
    static constexpr const char* kStartLoadingTask = "Start Loading";
    static constexpr const char* kTagsManagerTask = "TagsManager";
    static constexpr const char* kDebugTask = "QKDebug";

    // The start-up. `launchArguments` may be null; its `notification` (a table with a `name`) is
    // dispatched on the global dispatcher. Answers false when the start-up could not begin (a
    // missing root configuration, a missing or malformed loading configuration, a second call): the
    // failure, with the system's assertion message, goes to the error sink and thus to the log.
    [[nodiscard]] static bool main(const TablePtr& launchArguments = nullptr);

    static void requireCore();
    // An empty hook, called right after `requireCore`.
    static void requireAnalytics();
    // The activity indicator goes through the library (`replaceNative` of QKActivityIndicator, when
    // that module is there); on Windows Phone texts in bitmap fonts are drawn as bitmap text.
    static void replaceVantorFunctions();
    // The start-up of older games: the core modules, the legacy loading screen and the library
    // services bound to globals of their names. Nothing in this build calls it.
    static void requireLegacy();
    // What loading the legacy entry module `QKLibrary` does. Nothing in this build calls it.
    static void loadLegacyLibrary();

    // The listener of the global "system" events.
    static void system(const TablePtr& event);
    // The frame listener while start-up runs: one step of the task manager.
    static void enterFrame();

    // The state of this run.
    static Value contentLoading();
    static QKNonPreemptionManagerPtr nonPreemptionManager();
    static TablePtr applicationOpenEvent();
    static std::shared_ptr<Group> gameDisplayGroup();
    static Value gameMain();
};

}  // namespace qk
