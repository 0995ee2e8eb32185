#pragma once

// The localisation service, through which every screen, alert and share text is localised. Loading
// it (first use in a run) sets it up: it chooses the locale (the saved choice, else `currentLocale`
// of the configuration, else the system's), restricts it to the supported locales ("en" when none
// fits) and loads the string tables of the app and of the library along the fallback chain into the
// translation store, the library's text winning for a key that both tables of a locale hold.
//
// `t` answers the text of a key, or `default` of the options, or the key itself with its "%{name}"
// placeholders filled. Image paths, image sheets, whole tables (`lt` by a named format of `formats`)
// and style sheets are localised by probing per-locale resources along the chain; image-path and
// sheet answers are cached for the run. The user's choice is kept in "QKI18n.json" of the documents
// directory, read and written through the JSON-file store, and changed only by `setLocale` and
// `setFallbackLocale`, which set the service up again.
//
// Configuration: the optional module libConfigPath .. "QKI18nConfig" {backend, localesFolder,
// localesPath, supportedLocales, currentLocale, fallbackLocale}; an absent module is an empty table.
// One service per run (per engine). Registered under libPath .. "QKI18n" (with the translation store's
// modules and QKI18nJsonBackend); a name defined already keeps its definition.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"

namespace qk::QKI18n {

inline constexpr const char* kModuleName = "QKI18n";
inline constexpr const char* kConfigModule = "QKI18nConfig";  // under libConfigPath
inline constexpr const char* kSavedChoiceFile = "QKI18n.json";
inline constexpr const char* kChangeLocaleEvent = "qk_change_locale";
inline constexpr const char* kDefaultLocalesFolder = "localization/";
inline constexpr const char* kDefaultLocalesPath = "localization.";

// The configuration as read once per run, defaults filled in.
struct Config {
    std::string backend;  // module path; empty: the library's QKI18nJsonBackend
    std::string localesFolder = kDefaultLocalesFolder;
    std::string localesPath = kDefaultLocalesPath;
    TablePtr supportedLocales;  // code -> true; never null
    std::optional<std::string> currentLocale;
    std::optional<std::string> fallbackLocale;

    static Config fromValue(const Value& module);
};

// Sets the service up for this run when it is not yet (what loading the module does).
void load();
const Config& config();

// `setup`: the locale, the fallback and the string tables, afresh. `reset`: empties the cache and
// the translation store.
void setup();
void reset();

std::string getLocale();
std::string getFallbackLocale();
// Saves the choice, logs "qk_change_locale" {qk_locale}, writes "QKI18n.json" and sets up again; an
// unsupported choice stays saved while the nearest supported locale takes effect. Raises the store's
// message for a locale that is no non-empty text.
void setLocale(const Value& locale);
void setFallbackLocale(const Value& locale);
// The `supportedLocales` set (an empty table without one).
TablePtr getAvailableLocales();
// The first supported locale of the chain of (locale, fallback), each defaulting to the current one.
std::optional<std::string> getNearestSupportedLocale(const std::optional<std::string>& locale = std::nullopt,
                                                     const std::optional<std::string>& fallback = std::nullopt);
// The chain `fallbackIterator` walks.
std::vector<std::string> fallbackChain(const std::optional<std::string>& locale = std::nullopt,
                                       const std::optional<std::string>& fallback = std::nullopt);

// `translate` / `t`: the store's answer (a text, or a table for an inner node), else the key
// interpolated with the options. Raises the store's message for a key that is no non-empty text.
Value translate(const Value& key, const TablePtr& options = nullptr);
inline Value t(const Value& key, const TablePtr& options = nullptr) { return translate(key, options); }
// The text of a key for typed callers: the translation, or the key (interpolated) when the key names
// no text.
std::string text(const std::string& key, const TablePtr& options = nullptr);
Value getNode(const Value& key, const TablePtr& options = nullptr);

// `localizeImagePath` / `li`: localesFolder .. L .. "/" .. path for the first locale L of the chain
// where that image exists, else the path itself. Options {locale, fallbackLocale}.
std::string localizeImagePath(const std::string& path, const TablePtr& options = nullptr);
// `localizeImageSheet` / `ls`: the image path and descriptor module of the first locale whose
// descriptor (localesPath .. L .. "." .. module) loads and holds every frame name, else the pair given.
std::pair<std::string, std::string> localizeImageSheet(const Value& frameNames, const std::string& imagePath,
                                                       const std::string& descriptorModule,
                                                       const TablePtr& options = nullptr);
// `localizeTable` / `lt`: a localised deep copy of the table by a format of `formats` (the caller's
// table is never changed).
TablePtr localizeTable(const TablePtr& format, const TablePtr& table, const TablePtr& options = nullptr);
// `localizeStylesheet`: the per-locale style sheets along the chain, then the base one, merged so
// that the most specific value wins; a new table.
TablePtr localizeStylesheet(const std::string& modulePath, const TablePtr& options = nullptr);

// The platform's user-interface language, or its locale identifier when the language's root is not
// two characters long.
std::string getSystemLocale();

// The named formats of `lt`: ButtonStyle, Image, StateImage, FacebookShare, QKShare,
// LocalNotifications, TwitterShare, Text (field name -> {type, text, remove}).
const TablePtr& formats();
TablePtr format(const std::string& name);

// The module table (plain functions, with the aliases t, li, ls, lt, and `formats`).
Value makeModule();
// Registers the module under libPath .. "QKI18n"; a name defined already keeps its definition.
void defineModule(const std::string& libPath);

// Installs the service where the kernel waits for it: the texts of the back-key listeners' exit
// alert. The service itself loads on the first text asked for.
void installInKernel();

}  // namespace qk::QKI18n
