#pragma once

// Modules by dotted name: the registry that serves the names the program asks for at run time (the
// root configuration, configuration modules, contents pushed by path, the game entry, test doubles),
// and the module loader over it.
//
// The registry knows which modules exist (`define`, for the whole process) and, per run, which have
// loaded. Its own loader, `oldRequire`, is the platform's: it runs a module's body at most once per
// run and raises for a missing module, for a module whose body raised and, asked again, with "loop or
// previous error loading module '<name>'". A name with no definition is looked for as a data-only
// module: a JSON file under the resources at the module's path ("assets.ScreenGame.Cards-sheet" is
// "assets/ScreenGame/Cards-sheet.json"), whose table is the module (a sprite-sheet descriptor gains
// its operations `getSheet` and `getFrameIndex`, SpriteSheetDescriptor.hpp).
//
// Loading QKRequire (`load`, the first core module of the start-up) makes `globalRequire` the
// memoising lookup: aliases (`QKRequireConfig`, then the scene manager's library copy), old
// generations (a tag after "-" looks in "qklibrary.old." first), nothing instead of an error for a
// missing module, and a report to the error sink for a module that exists but fails while loading.
// Only a module with no definition and no data file is silent, whatever its failure says.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Error.hpp"
#include "platform/Value.hpp"

namespace qk::QKRequire {

inline constexpr const char* kOldFolder = "qklibrary.old.";
// The platform's scene-manager module, which the library keeps a copy of under
// libPath .. "ExternalLibraries.".
inline constexpr const char* kSceneManagerModule = "storyboard";

// A module's body: runs at most once per run, given the module's own name (so that it can name its
// siblings with relativePath), and answers the module's value. A body that answers nil gives the
// module the value true, as the platform's loader does. An error it raises is the module's load
// failure.
using Body = std::function<Value(const std::string& name)>;

// --- Definitions (for the whole process) ---

// Defines (or redefines) a module.
void define(const std::string& name, Body body);
// Defines a module unless the name has a definition already, so that one a test or the program
// defined first stays in place. Answers whether it defined it.
bool defineUnlessDefined(const std::string& name, Body body);
// A module whose value is made already: every run loads that same value.
void defineValue(const std::string& name, Value value);
bool undefine(const std::string& name);
bool isDefined(const std::string& name);

// Defines a module for the life of the scope (a test double), then puts back the definition it
// replaced and forgets the module in the running engine's run.
class ScopedModule {
public:
    ScopedModule(std::string name, Body body);
    ScopedModule(std::string name, Value value);
    ~ScopedModule();
    ScopedModule(const ScopedModule&) = delete;
    ScopedModule& operator=(const ScopedModule&) = delete;

private:
    std::string name_;
    std::optional<Body> previous_;
};

// --- The platform's loader (per run) ---

// "module '<name>' not found": neither a definition nor a data file has the name.
class ModuleNotFound : public Error {
public:
    explicit ModuleNotFound(std::string name);
    const std::string& moduleName() const { return name_; }

private:
    std::string name_;
};

// "loop or previous error loading module '<name>'": asked again for a module whose body raised, or
// asked for a module while its body runs.
class ModuleFailedBefore : public Error {
public:
    explicit ModuleFailedBefore(std::string name);
    const std::string& moduleName() const { return name_; }

private:
    std::string name_;
};

// `oldRequire`: the module's value, loading it when it has not loaded in this run.
Value oldRequire(const std::string& name);
// Marks a module loaded with a value (core modules the start-up loads by linking them).
void preload(const std::string& name, Value value);
bool isLoaded(const std::string& name);

// --- The lookup ---

struct ModuleName {
    std::string folder;  // every component but the last, each followed by "."
    std::string base;    // the last component up to its first "-"
    std::string tag;     // what follows that "-"; empty counts as none
};
ModuleName splitName(std::string_view name);

// `require` and `optionalRequire` of the module: the lookup without the memo.
Value require(const std::string& name);
Value optionalRequire(const std::string& name);

// Loading QKRequire: from now on `globalRequire` is the memoised lookup (until the run ends).
void load();
bool isInstalled();
// `require` as the program's code calls it: the memoised lookup once QKRequire is loaded, the
// platform's loader before.
Value globalRequire(const std::string& name);

// The first load-failure message of a module in this run.
std::optional<std::string> firstFailure(const std::string& name);

// `stringSplit`: the global that loading QKRequire sets (QKString::split as a list).
TablePtr stringSplit(std::string_view text, std::string_view separator);

// `unrequire` (QKUnrequire): forgets a loaded module and the global of its name, so that it loads
// afresh. Answers true (there is no registry of native libraries to search here). The memo keeps
// answering the old module for as long as anything else holds it.
std::pair<bool, std::string> unrequire(const std::string& name);

}  // namespace qk::QKRequire
