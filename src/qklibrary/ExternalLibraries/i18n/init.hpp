#pragma once

// The translation store: one tree of texts per run, keyed by locale and dotted key ('en.menu.title'),
// looked up along a chain of fallback locales, with plural forms picked by the rules of the language
// where the text was found and values filled in by `interpolate`. It knows nothing of files but the
// one data file `loadFile` reads; the localisation service (QKI18n) fills it from the string tables.
//
// Keys are non-empty texts whose segments are the runs between "." signs (empty segments are
// dropped: 'a..b' is "a.b"); a stored key begins with its locale. A leaf is a non-empty text; a
// plural-form table is a node whose "other" is a text, with optional "zero", "one", "two", "few" and
// "many". Misuse (a key that is no non-empty text, a value of the wrong kind, a pluralize function
// that is no function) raises qk::Error with the package's messages; a key that no locale holds is
// no fault.
//
// Registered with the module loader as libPath .. "ExternalLibraries.i18n." .. "init",
// "interpolate", "plural", "variants" and "version"; a name defined already keeps its definition.

#include <functional>
#include <string>

#include "platform/Value.hpp"
#include "qklibrary/ExternalLibraries/i18n/interpolate.hpp"
#include "qklibrary/ExternalLibraries/i18n/plural.hpp"
#include "qklibrary/ExternalLibraries/i18n/variants.hpp"
#include "qklibrary/ExternalLibraries/i18n/version.hpp"

namespace qk::i18n {

// The folder of the package's modules below libPath.
inline constexpr const char* kPackagePath = "ExternalLibraries.i18n.";

// A pluralize function: the form name for a count found in a locale.
using Pluralize = std::function<std::string(const Value& count, const std::string& locale)>;

class Store {
public:
    // A store as the package loads it: `reset` has run.
    Store();

    // The text of the key along the chain fallbacks(locale of data or the current one, the fallback
    // locale): a text interpolated with data, a plural-form table's form for `count` of data (1 when
    // absent) interpolated with data, any other table as it is; `default` of data when no locale has
    // the key. A plural-form table without the chosen form answers its "other" form.
    Value translate(const Value& key, const TablePtr& data = nullptr);
    // The raw node at the key in the first locale of the chain that has one (`locale` of options or
    // the current locale); nil when none has.
    Value getNode(const Value& key, const TablePtr& options = nullptr) const;
    // Stores a non-empty text or a plural-form table at a key that begins with its locale; tables on
    // the way are made (a text in the way is replaced by one).
    void set(const Value& key, const Value& value);
    // Loads a table keyed by locale: texts are set at their dotted keys, nested tables give further
    // segments (plural-form tables thus arrive form by form). Keys must be non-empty texts, values
    // non-empty texts or tables: a string table holding an array fails on its first index.
    void load(const Value& data);
    // `load` with every key prefixed by the context and ".".
    void loadContext(const Value& context, const Value& data);
    // Loads the JSON table of a resource file; raises when it cannot be read or is no JSON table.
    void loadFile(const std::string& path);

    void setLocale(const Value& locale, Pluralize pluralize = {});
    // The dynamic form: the pluralize function must be a function or nil.
    void setLocale(const Value& locale, const Value& pluralize);
    const std::string& getLocale() const { return locale_; }
    const std::string& getFallbackLocale() const { return fallbackLocale_; }
    void setFallbackLocale(const Value& locale);
    void setDefaultLocale(const Value& locale);
    // Empties the store, puts back the default plural rule and sets both locales to the default one.
    void reset();

    plural::Plural& plural() { return plural_; }
    const plural::Plural& plural() const { return plural_; }

private:
    Value nodeAt(const std::string& locale, const std::vector<std::string>& segments) const;
    void loadInto(const std::string& prefix, const Value& data);

    TablePtr tree_;
    std::string locale_;
    std::string fallbackLocale_;
    std::string defaultLocale_ = "en";
    Pluralize pluralize_;
    plural::Plural plural_;
};

// The store of the running engine's run (one per process without an engine).
Store& store();

// The package table (`init`): the operations on `store()`, the submodule tables `plural` and
// `variants`, the function `interpolate`, `version` and `_VERSION`.
Value makeModule();
void defineModules(const std::string& libPath);

}  // namespace qk::i18n
