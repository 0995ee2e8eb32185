/*
 * Builds the path globals as an ordered list and, as a separate step, publishes them through
 * QKGlobals. Keeping the two apart lets a caller read the names and values without setting
 * anything. Requiring the module runs the publishing step, so the globals exist only after that or
 * after a direct call to load().
 */
#include "game/Constants.hpp"

#include <cctype>

#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game::Constants {

std::vector<std::pair<std::string, Value>> globals() {
    const std::string screensPath = kScreensPath;
    const std::string homeScreenFolder = screensPath + "ScreenHome.";
    const std::string settingsScreenFolder = screensPath + "ScreenSettings.";
    const std::string gameScreenPath = screensPath + "ScreenGame.";
    const std::string gameOverScreenFolder = screensPath + "ScreenGameOver.";
    const std::string tutorialScreenPath = screensPath + "ScreenTutorial.";
    const std::string resourcesPath = kResourcesPath;
    const std::string resourcesFolder = kResourcesFolder;

    std::vector<std::pair<std::string, Value>> out{
        {"screensPath", screensPath},
        // No home screen exists in this game; the names are kept for the screens that refer to it.
        {"homeScreenFolder", homeScreenFolder},
        {"homeScreenQuillFile", homeScreenFolder + "ScreenHome"},
        {"settingsScreenFolder", settingsScreenFolder},
        {"settingsScreenQuillFile", settingsScreenFolder + "ScreenSettings"},
        {"settingsCardsScreenQuillFile", settingsScreenFolder + "ScreenCards"},
        {"settingsTablesScreenQuillFile", settingsScreenFolder + "ScreenTables"},
        {"gameScreenPath", gameScreenPath},
        {"gameScreenQuillFile", gameScreenPath + "ScreenGame"},
        {"gameOverScreenFolder", gameOverScreenFolder},
        {"gameOverScreenQuillFile", gameOverScreenFolder + "ScreenGameOver"},
        {"tutorialScreenPath", tutorialScreenPath},
        {"tutorialScreenQuillFile", tutorialScreenPath + "ScreenTutorial"},
        {"resourcesPath", resourcesPath},
        {"resourcesFolder", resourcesFolder},
        {"soundsResourcesFolder", resourcesFolder + "Sounds/"},
    };
    // Each name yields a pair of globals. Only the global's name is shortened; the path keeps the
    // full folder name, so "ScreenGameOver" gives gameOverResourcesPath =
    // "assets.ScreenGameOver.".
    for (const char* name : {"General", "Hud", "ScreenHome", "ScreenGame", "ScreenGameOver", "ScreenTutorial"}) {
        std::string prefix = name;
        // "General" -> "generalResourcesPath"; "ScreenHome" -> "homeResourcesPath".
        if (prefix.starts_with("Screen")) prefix = prefix.substr(6);
        // Lowers the first letter only, leaving "gameOver" in camel case. The cast to unsigned
        // char is needed because std::tolower is undefined for negative char values.
        prefix[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(prefix[0])));
        out.emplace_back(prefix + "ResourcesPath", resourcesPath + name + ".");
        out.emplace_back(prefix + "ResourcesFolder", resourcesFolder + name + "/");
    }
    // No screen changes with it at present.
    out.emplace_back("kScreenTransition", Table::make({{"effect", "crossFade"}, {"time", 400}}));
    return out;
}

void load() {
    // The list is a temporary that lives until the loop ends and belongs to nobody else, so its
    // values can be moved out.
    for (auto& [name, value] : globals()) QKGlobals::set(name, std::move(value));
}

void defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) {
        load();
        // The module's work is its side effect on the globals; true merely gives the require a
        // value that is not nil.
        return Value(true);
    });
}

}  // namespace qk::game::Constants
