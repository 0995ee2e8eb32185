/*
 * Chooses the locale of the run, loads its string tables into the i18n store, and finds localised
 * texts, images, sprite sheets and style sheets. The work rests on a chain of locales that is
 * searched in order until one has what is asked for. Configuration, saved choice and lookup caches
 * sit in one state per loop, and most entry points first make sure that setup has run. Changing a
 * locale saves the choice and runs setup again, which clears caches and store together. The end of
 * the code wraps these functions for scripts and for the kernel's translation hook.
 */
#include "qklibrary/QKI18n.hpp"

#include <map>
#include <tuple>
#include <unordered_set>

#include "platform/Engine.hpp"
#include "platform/display/Images.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/SystemInfo.hpp"
#include "qklibrary/ExternalLibraries/i18n/init.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18nJsonBackend.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTableToFile.hpp"
#include "qklibrary/SpriteSheetDescriptor.hpp"

namespace qk::QKI18n {

namespace {

using Backend = std::function<TablePtr(const std::string& folder, const std::string& locale)>;

// One instance belongs to each loop, reached through `state()`. The constructor takes the loop but
// uses nothing of it.
struct State {
    explicit State(Loop&) {}
    // Set once the first setup has been started by `loaded()`.
    bool loaded = false;
    // Separate from `loaded`, because the configuration can be read without loading any strings.
    bool configured = false;
    Config config;
    Backend backend;
    // The saved choice for the run: read from "QKI18n.json" once, then kept in step with the file.
    TablePtr saved;
    // Maps the first locale of the chain and the requested path to the path found, which is the
    // requested one when no locale has its own image.
    std::map<std::pair<std::string, std::string>, std::string> imagePaths;
    // Keyed by first locale, joined frame names and descriptor module; the value is the image path
    // and the descriptor module to use.
    std::map<std::tuple<std::string, std::string, std::string>, std::pair<std::string, std::string>> sheets;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// An empty string counts as missing here, so callers fall through to their next choice of locale
// or folder.
std::optional<std::string> textField(const Value& table, const char* name) {
    const Value v = table[name];
    if (v.isString() && !v.asString().empty()) return v.asString();
    return std::nullopt;
}

// A configured backend module: `new` makes the object whose `getLocaleData` is called as a method.
Backend moduleBackend(const std::string& path) {
    const Value module = QKRequire::optionalRequire(path);
    const Value make = fieldOf(module, "new");
    const Values made = make.isFunction() ? make.asFunction()(Values{}) : Values{};
    const Value object = made.empty() ? Value() : made[0];
    const Value method = fieldOf(object, "getLocaleData");
    if (!method.isFunction()) {
        QKErrorAnalytics::sendErrorMessage("QKI18n: backend '" + path +
                                           "' gives no object with getLocaleData; the JSON string tables are used");
        return nullptr;
    }
    return [object, f = method.asFunction()](const std::string& folder, const std::string& locale) {
        const Values answer = f(Values{object, Value(folder), Value(locale)});
        return !answer.empty() && answer[0].isTable() ? answer[0].asTable() : Table::make();
    };
}

// The flag is raised before the configuration module is required, so a module that comes back here
// while loading does not start the work again. A configured backend that gives no usable object
// leaves `backend` empty, and the JSON one takes its place.
void configure(State& s) {
    if (s.configured) return;
    s.configured = true;
    s.config = Config::fromValue(QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule));
    if (!s.config.backend.empty()) s.backend = moduleBackend(s.config.backend);
    if (!s.backend) s.backend = &QKI18nJsonBackend::getLocaleData;
}

// Runs setup on first use. The flag is raised first, so a backend that asks for a text during
// setup finds the state as it is at that moment instead of starting setup a second time.
std::shared_ptr<State> loaded() {
    auto s = state();
    if (!s->loaded) {
        s->loaded = true;
        setup();
    }
    return s;
}

i18n::Store& store() { return i18n::store(); }

struct Chain {
    std::string first;  // the locale the chain starts from (the cache's key)
    std::vector<std::string> locales;
};

// The options may override either end of the chain; what they leave out comes from the store.
// Callers call `loaded()` first, since before setup the store does not hold the chosen locales.
Chain chainOf(const TablePtr& options) {
    const Value given = options ? Value(options) : Value();
    Chain chain;
    chain.first = textField(given, "locale").value_or(store().getLocale());
    const std::string fallback = textField(given, "fallbackLocale").value_or(store().getFallbackLocale());
    chain.locales = i18n::variants::fallbacks(chain.first, fallback);
    return chain;
}

void writeSaved(State& s) { QKTableToFile::write(s.saved, kSavedChoiceFile, BaseDirectory::Documents); }

// Reads the file once per loop and answers the live table, so setters change it directly and
// writeSaved stores that same table. A missing file gives an empty table, which means no choice
// was saved.
TablePtr savedChoice(State& s) {
    if (!s.saved) {
        s.saved = QKTableToFile::read(kSavedChoiceFile, BaseDirectory::Documents);
        if (!s.saved) s.saved = Table::make();
    }
    return s.saved;
}

// A module loaded in a protected call; nil when it is missing or fails.
Value tryRequire(const std::string& name) {
    try {
        return QKRequire::optionalRequire(name);
    } catch (const std::exception&) {
        return {};
    }
}

// Whether a resource image opens: the probe image is made and removed at once. Only files that
// exist are probed, so that a missing localisation costs no warning.
bool imageOpens(const std::string& path) {
    if (!Engine::current().files().exists(path, BaseDirectory::Resource)) return false;
    try {
        ImageObjectPtr probe = display::newImage(nullptr, path);
        if (!probe) return false;
        probe->removeSelf();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Fills `result` from `source` where it has nothing: tables are made or descended into, a plain value
// is set over nothing or false, and a plain value already there blocks a table.
void fillMissing(const TablePtr& result, const TablePtr& source, std::unordered_set<const void*>& walking) {
    // A source table already being walked further up is skipped, which ends the recursion when a
    // table contains itself.
    if (!walking.insert(tableIdentity(*source)).second) return;
    for (const auto& [key, value] : source->entries()) {
        const Value existing = result->get(key);
        if (value.isTable()) {
            if (existing.isNil()) {
                // A new table is filled instead of sharing the source's one, because later sources
                // add their keys to the result and would otherwise change a loaded module.
                const TablePtr made = Table::make();
                result->set(key, made);
                fillMissing(made, value.asTable(), walking);
            } else if (existing.isTable()) {
                fillMissing(existing.asTable(), value.asTable(), walking);
            }
        } else if (existing.isNil() || existing == Value(false)) {
            result->set(key, value);
        }
    }
    // Forgotten on the way out: only a cycle has to be stopped, and a table reached twice along
    // different branches must be merged both times.
    walking.erase(tableIdentity(*source));
}

// Builds one field rule for localizeTable. `text` names the text field that an options field
// belongs to, and `remove` takes the field out of the localised copy.
TablePtr field(const std::string& type, const char* text = nullptr, bool remove = false) {
    TablePtr spec = Table::make({{"type", type}});
    if (text) spec->set("text", text);
    if (remove) spec->set("remove", true);
    return spec;
}

// Each entry maps the fields of one kind of table to rules. In "Text", for example, `label` is
// translated with the options found in `labelOptions`, which then disappears from the answer.
TablePtr makeFormats() {
    const auto fields = [](std::initializer_list<std::pair<Value, Value>> entries) {
        return Value(Table::make(entries));
    };
    return Table::make({
        {"ButtonStyle", fields({{"defaultImage", field("imageSheetPath")},
                                {"overImage", field("imageSheetPath")},
                                {"imageSheet", field("imageSheet")},
                                {"sheetInfo", field("sheetInfo")}})},
        {"Image", fields({{"name", field("imageSheetPath")},
                          {"imageSheet", field("imageSheet")},
                          {"sheetInfo", field("sheetInfo")}})},
        {"StateImage", fields({{"imageSheet", field("imageSheet")},
                               {"sheetInfo", field("sheetInfo")},
                               {"states", field("imageSheetPath")}})},
        {"FacebookShare", fields({{"name", field("text")},
                                  {"caption", field("text")},
                                  {"captionOptions", field("textOptions", "caption", true)},
                                  {"description", field("text")},
                                  {"descriptionOptions", field("textOptions", "description", true)}})},
        {"QKShare", fields({{"message", field("text")}, {"messageOptions", field("textOptions", "message", true)}})},
        {"LocalNotifications",
         fields({{"alert", field("text")}, {"alertOptions", field("textOptions", "alert", true)}})},
        {"TwitterShare", fields({{"message", field("text")},
                                 {"url", field("text")},
                                 {"descriptionOptions", field("textOptions", "message", true)}})},
        {"Text", fields({{"label", field("text")}, {"labelOptions", field("textOptions", "label", true)}})},
    });
}

}  // namespace

// A field that is missing, empty or not a string keeps its default. `supportedLocales` becomes an
// empty table when none is given, so lookups need no null check.
Config Config::fromValue(const Value& module) {
    Config c;
    if (auto backend = textField(module, "backend")) c.backend = *backend;
    if (auto folder = textField(module, "localesFolder")) c.localesFolder = *folder;
    if (auto path = textField(module, "localesPath")) c.localesPath = *path;
    const Value supported = module["supportedLocales"];
    c.supportedLocales = supported.isTable() ? supported.asTable() : Table::make();
    c.currentLocale = textField(module, "currentLocale");
    c.fallbackLocale = textField(module, "fallbackLocale");
    return c;
}

void load() { loaded(); }

// Does not go through `loaded()`, because setup itself arrives here by way of
// getNearestSupportedLocale. The reference points into the state of the current loop and must not
// be kept beyond it.
const Config& config() {
    auto s = state();
    configure(*s);
    return s->config;
}

// Caches and store are emptied together because the cached paths belong to the locales that were
// loaded. The configuration and the saved choice stay.
void reset() {
    auto s = state();
    s->imagePaths.clear();
    s->sheets.clear();
    store().reset();
}

// Locale and fallback are each settled in the same order: the saved choice, then the
// configuration, then the system locale or "en". The store is emptied before its locales are set
// and the tables of the chain loaded, so a second run leaves no texts of the previous language
// behind.
void setup() {
    auto s = state();
    configure(*s);
    reset();
    const TablePtr saved = savedChoice(*s);
    std::string locale =
        textField(Value(saved), "locale").value_or(s->config.currentLocale.value_or(getSystemLocale()));
    const std::string fallback =
        textField(Value(saved), "fallbackLocale").value_or(s->config.fallbackLocale.value_or("en"));
    // Narrows the wish to a supported locale. If neither its chain nor the fallback's has one,
    // "en" is used even when it is not listed as supported.
    locale = getNearestSupportedLocale(locale, fallback).value_or("en");

    i18n::Store& st = store();
    st.setFallbackLocale(Value(fallback));
    st.setLocale(Value(locale));
    const std::string libraryFolder = QKGlobals::libFolder() + "localization/";
    for (const std::string& l : i18n::variants::fallbacks(locale, fallback)) {
        // The library's table goes in last, so its text stays for a key both tables hold.
        st.loadContext(Value(l), Value(s->backend(s->config.localesFolder, l)));
        st.loadContext(Value(l), Value(s->backend(libraryFolder, l)));
    }
}

std::string getLocale() {
    loaded();
    return store().getLocale();
}

std::string getFallbackLocale() {
    loaded();
    return store().getFallbackLocale();
}

// The choice is recorded in memory, logged, written to disk, and only then applied, because setup
// reads the locale from the saved table. What is saved is the locale asked for, not the one that
// results: if only "en" is supported, "fr" is saved while getLocale answers "en".
void setLocale(const Value& locale) {
    auto s = loaded();
    if (!locale.isString() || locale.asString().empty()) store().setLocale(locale);  // raises the store's message
    savedChoice(*s)->set("locale", locale);
    QKAnalytics::logEvent(kChangeLocaleEvent, Table::make({{"qk_locale", locale}}));
    writeSaved(*s);
    setup();
}

// Works like setLocale but logs no event. The main locale is worked out again too, since the
// fallback takes part in finding the nearest supported one.
void setFallbackLocale(const Value& locale) {
    auto s = loaded();
    if (!locale.isString() || locale.asString().empty()) store().setFallbackLocale(locale);  // raises
    savedChoice(*s)->set("fallbackLocale", locale);
    writeSaved(*s);
    setup();
}

TablePtr getAvailableLocales() { return config().supportedLocales; }

// Missing ends come from the store as it stands, without starting a load, which keeps this usable
// from inside setup.
std::vector<std::string> fallbackChain(const std::optional<std::string>& locale,
                                       const std::optional<std::string>& fallback) {
    return i18n::variants::fallbacks(locale.value_or(store().getLocale()),
                                     fallback.value_or(store().getFallbackLocale()));
}

// The supported locales are looked up as keys, not as list entries, and the value must be truthy:
// with {en = true, de = false}, "de" is passed over and the search goes on along the chain.
// Nothing is answered when the chain runs out.
std::optional<std::string> getNearestSupportedLocale(const std::optional<std::string>& locale,
                                                     const std::optional<std::string>& fallback) {
    const TablePtr supported = config().supportedLocales;
    for (const std::string& l : fallbackChain(locale, fallback)) {
        if (supported->get(l).truthy()) return l;
    }
    return std::nullopt;
}

// A key without a translation answers its own text with the options filled in, so a missing string
// shows up as its key and a literal text can be passed where a key is expected.
Value translate(const Value& key, const TablePtr& options) {
    loaded();
    Value answer = store().translate(key, options);
    if (answer.isNil()) answer = i18n::interpolate(key.asString(), options);
    return answer;
}

// For callers that need a string: when the key leads to something else, such as a table of texts,
// the interpolated key is answered instead.
std::string text(const std::string& key, const TablePtr& options) {
    const Value answer = translate(key, options);
    return answer.isString() ? answer.asString() : i18n::interpolate(key, options);
}

// Gives the store's answer unchanged, without falling back to the key as translate does.
Value getNode(const Value& key, const TablePtr& options) {
    loaded();
    return store().getNode(key, options);
}

// Tries the path below each locale's folder and keeps the first image that opens. With the folder
// `loc/` and the chain de, en, the path `a.png` is tried as `loc/de/a.png`, then `loc/en/a.png`,
// and otherwise stays `a.png`.
std::string localizeImagePath(const std::string& path, const TablePtr& options) {
    auto s = loaded();
    const Chain chain = chainOf(options);
    const auto key = std::make_pair(chain.first, path);
    if (auto it = s->imagePaths.find(key); it != s->imagePaths.end()) return it->second;
    std::string answer = path;
    for (const std::string& l : chain.locales) {
        const std::string candidate = s->config.localesFolder + l + "/" + path;
        if (imageOpens(candidate)) {
            answer = candidate;
            break;
        }
    }
    // Failures are remembered as well, so an image without a localised form is probed only once
    // until the next reset.
    s->imagePaths[key] = answer;
    return answer;
}

// Looks for a locale whose sprite sheet descriptor holds every requested frame. One missing frame
// rules the locale out, because all the names are drawn from the same sheet; if no locale
// qualifies, the given image and descriptor are answered together.
std::pair<std::string, std::string> localizeImageSheet(const Value& frameNames, const std::string& imagePath,
                                                       const std::string& descriptorModule, const TablePtr& options) {
    auto s = loaded();
    Values names;
    if (frameNames.isTable()) {
        for (const auto& [k, name] : frameNames.asTable()->entries()) names.push_back(name);
    } else if (!frameNames.isNil()) {
        names.push_back(frameNames);
    }
    const Chain chain = chainOf(options);
    std::string joined;
    // The separator keeps different lists apart: "ab", "c" and "a", "bc" would otherwise both join
    // to "abc" and share a cache entry.
    for (const Value& name : names) joined += name.toString() + '\x1f';
    const auto key = std::make_tuple(chain.first, joined, descriptorModule);
    if (auto it = s->sheets.find(key); it != s->sheets.end()) return it->second;

    std::pair<std::string, std::string> answer{imagePath, descriptorModule};
    for (const std::string& l : chain.locales) {
        const Value descriptor = tryRequire(s->config.localesPath + l + "." + descriptorModule);
        if (!descriptor.isTable()) continue;
        // Stays true when no names were given, so the first locale with a descriptor then wins.
        bool holdsAll = true;
        for (const Value& name : names)
            holdsAll = holdsAll && SpriteSheetDescriptor::getFrameIndex(descriptor.asTable(), name);
        if (holdsAll) {
            // Only the descriptor was examined, so a locale that brings its own descriptor must
            // bring the image under the same relative path too.
            answer = {s->config.localesFolder + l + "/" + imagePath,
                      s->config.localesPath + l + "." + descriptorModule};
            break;
        }
    }
    s->sheets[key] = answer;
    return answer;
}

// Works on a deep copy, so the caller's table keeps its keys and can be localised again for
// another language. No table gives an empty one, and no format gives the plain copy. The format is
// read completely before anything is changed, because an options field may turn up after the text
// field it serves.
TablePtr localizeTable(const TablePtr& format, const TablePtr& table, const TablePtr& options) {
    if (!table) return Table::make();
    const TablePtr copy = table->deepcopy();
    if (!format) return copy;

    std::vector<Value> textFields;
    std::map<std::string, Value> textOptions;  // text field name -> its options table
    std::vector<Value> removed;
    const TablePtr frameNames = Table::make();
    Value sheetField, infoField;
    for (const auto& [name, spec] : format->entries()) {
        const Value type = spec["type"];
        const Value value = copy->get(name);
        if (type == Value("text")) {
            textFields.push_back(name);
        } else if (type == Value("textOptions")) {
            // The value is taken from the copy now and may be nil; the translation step below
            // checks that it is a table.
            if (spec["text"].isString()) textOptions[spec["text"].asString()] = value;
        } else if (type == Value("imageSheetPath")) {
            if (value.isTable()) {
                // Frame names of all image fields are gathered in one list, since they have to be
                // found in the same sheet.
                for (const auto& [k, frame] : value.asTable()->entries()) frameNames->append(frame);
            } else if (!value.isNil()) {
                frameNames->append(value);
            }
        } else if (type == Value("imageSheet")) {
            sheetField = name;
        } else if (type == Value("sheetInfo")) {
            infoField = name;
        }
        if (spec["remove"].truthy()) removed.push_back(name);
    }

    // Image and descriptor must change as a pair, as frame positions from one sheet mean nothing
    // in another, so both fields have to be in the format.
    if (!sheetField.isNil() && !infoField.isNil()) {
        const Value image = copy->get(sheetField);
        const Value info = copy->get(infoField);
        // Only paths can be localised: a sheet or descriptor already made stays as it is.
        if (image.isString() && info.isString()) {
            auto [localImage, localInfo] =
                localizeImageSheet(Value(frameNames), image.asString(), info.asString(), options);
            copy->set(sheetField, localImage);
            copy->set(infoField, localInfo);
        }
    }

    for (const Value& name : textFields) {
        const Value value = copy->get(name);
        // An absent text stays absent instead of being translated from nothing.
        if (value.isNil()) continue;
        TablePtr fieldOptions = options;
        const auto it = name.isString() ? textOptions.find(name.asString()) : textOptions.end();
        // A field with its own options table is translated with that table combined with the
        // call's options; the others use the call's options alone.
        if (it != textOptions.end() && it->second.isTable()) {
            fieldOptions = QKTable::insertDefaultKeys(it->second.asTable(), options);
        }
        copy->set(name, translate(value, fieldOptions));
    }
    // Setting nil takes the option fields out of the copy, after the texts that needed them are
    // done.
    for (const Value& name : removed) copy->set(name, Value());
    return copy;
}

// Merges the style sheet of each locale in the chain and, last, the plain module into a new table.
// Since fillMissing leaves existing values alone, the order gives the precedence: a `size` of 20
// from the first locale survives a 12 in the plain module, whose other keys are still added.
// Modules that are missing or fail are skipped.
TablePtr localizeStylesheet(const std::string& modulePath, const TablePtr& options) {
    auto s = loaded();
    const TablePtr result = Table::make();
    std::unordered_set<const void*> walking;
    const auto mergeModule = [&](const std::string& name) {
        const Value sheet = tryRequire(name);
        if (sheet.isTable()) fillMissing(result, sheet.asTable(), walking);
    };
    for (const std::string& l : chainOf(options).locales) mergeModule(s->config.localesPath + l + "." + modulePath);
    mergeModule(modulePath);
    return result;
}

// The interface language is used only if its root has two characters, the form of a language code
// like "de". For anything else, a language name for instance, the device's locale identifier is
// answered, and "en" when there is no system information.
std::string getSystemLocale() {
    const SystemInfo* info = SystemInfo::current();
    if (!info) return "en";
    const std::string language = info->uiLanguage();
    if (i18n::variants::root(language).size() == 2) return language;
    return info->localeIdentifier();
}

// Built on first use and shared by every caller and loop, including scripts through the module
// table, so an edit to it would change the format for all of them.
const TablePtr& formats() {
    static const TablePtr table = makeFormats();
    return table;
}

// An unknown name gives null, which localizeTable takes as a request for a plain copy.
TablePtr format(const std::string& name) {
    const Value f = formats()->get(name);
    return f.isTable() ? f.asTable() : nullptr;
}

// --- The dynamic interface ---

namespace {

// Argument positions count from 0 in these helpers. A value of another type is treated as if it
// had been left out.
TablePtr tableArg(const Values& args, std::size_t i) {
    const Value& v = arg(args, i);
    return v.isTable() ? v.asTable() : nullptr;
}

// An empty string passes through as given here, unlike in textField.
std::optional<std::string> optionalText(const Values& args, std::size_t i) {
    const Value& v = arg(args, i);
    if (v.isString()) return v.asString();
    return std::nullopt;
}

// A value that is not a string is used in its printed form.
std::string textArg(const Values& args, std::size_t i) {
    const Value& v = arg(args, i);
    return v.stringOr(v.toString());
}

Function fn(std::function<Values(const Values&)> body) { return Function(std::move(body)); }

// Wraps an operation that has no result: the script gets an empty list of answers, not a nil.
Function nothing(std::function<void(const Values&)> body) {
    return Function([body](const Values& a) {
        body(a);
        return Values{};
    });
}

}  // namespace

// Wraps the functions above for scripts, called with a dot. The short names `t`, `li`, `ls` and
// `lt` hold the same function objects as their long forms.
Value makeModule() {
    const Function translateFn = fn([](const Values& a) { return Values{translate(arg(a, 0), tableArg(a, 1))}; });
    const Function imagePathFn =
        fn([](const Values& a) { return Values{localizeImagePath(textArg(a, 0), tableArg(a, 1))}; });
    // Answers two values, the image path and then the descriptor module.
    const Function imageSheetFn = fn([](const Values& a) {
        auto [image, info] = localizeImageSheet(arg(a, 0), textArg(a, 1), textArg(a, 2), tableArg(a, 3));
        return Values{image, info};
    });
    const Function tableFn =
        fn([](const Values& a) { return Values{localizeTable(tableArg(a, 0), tableArg(a, 1), tableArg(a, 2))}; });
    return Value(Table::make({
        {"setup", nothing([](const Values&) { setup(); })},
        {"reset", nothing([](const Values&) { reset(); })},
        {"getLocale", fn([](const Values&) { return Values{getLocale()}; })},
        {"setLocale", nothing([](const Values& a) { setLocale(arg(a, 0)); })},
        {"setFallbackLocale", nothing([](const Values& a) { setFallbackLocale(arg(a, 0)); })},
        {"getAvailableLocales", fn([](const Values&) { return Values{getAvailableLocales()}; })},
        {"getNearestSupportedLocale", fn([](const Values& a) {
             const auto nearest = getNearestSupportedLocale(optionalText(a, 0), optionalText(a, 1));
             return Values{nearest ? Value(*nearest) : Value()};
         })},
        {"fallbackIterator", fn([](const Values& a) {
             // A stateful iterator answering (position, locale) until the chain ends.
             auto chain =
                 std::make_shared<std::vector<std::string>>(fallbackChain(optionalText(a, 0), optionalText(a, 1)));
             // The position lives behind a shared pointer so that it survives between calls of the
             // iterator; each call of fallbackIterator starts a new one. For a chain of two it
             // answers 1 with the first locale, 2 with the second, and then nothing.
             auto position = std::make_shared<std::size_t>(0);
             return Values{fn([chain, position](const Values&) -> Values {
                 if (*position >= chain->size()) return {};
                 const std::size_t i = (*position)++;
                 return {static_cast<double>(i + 1), (*chain)[i]};
             })};
         })},
        {"translate", translateFn},
        {"t", translateFn},
        {"getNode", fn([](const Values& a) { return Values{getNode(arg(a, 0), tableArg(a, 1))}; })},
        {"localizeImagePath", imagePathFn},
        {"li", imagePathFn},
        {"localizeImageSheet", imageSheetFn},
        {"ls", imageSheetFn},
        {"localizeTable", tableFn},
        {"lt", tableFn},
        {"localizeStylesheet",
         fn([](const Values& a) { return Values{localizeStylesheet(textArg(a, 0), tableArg(a, 1))}; })},
        {"getSystemLocale", fn([](const Values&) { return Values{getSystemLocale()}; })},
        {"formats", formats()},
    }));
}

void defineModule(const std::string& libPath) {
    // A name defined already keeps its definition, so a test double registered first stays.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        // Loading comes before the table is handed out, so a script that requires the module finds
        // its strings ready.
        load();
        return makeModule();
    });
}

// Gives the back key listeners their translation function. Without an engine the key is answered
// as it is, and a failing translation is reported and also answers the key, so a text lookup
// cannot raise an error into the key handling.
void installInKernel() {
    QKBackKeyListeners::services().translate = [](const std::string& key) -> std::string {
        if (!Engine::exists()) return key;
        try {
            return text(key);
        } catch (const std::exception& e) {
            QKErrorAnalytics::sendErrorMessage(std::string("QKI18n: could not translate '") + key + "': " + e.what());
            return key;
        }
    };
}

}  // namespace qk::QKI18n
