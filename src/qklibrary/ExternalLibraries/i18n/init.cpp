/*
 * Keeps translated texts in one tree whose first level is the locale, and answers a lookup by
 * trying a chain of locales until one holds a node. Loading narrows down to `set`: `loadFile`
 * decodes JSON for `load`, which walks nested tables and stores them text by text. `translate`
 * picks a text or plural form and passes it through `interpolate`, while `getNode` returns the raw
 * node. The second half wraps these operations for dynamic callers; the wrappers ask `store()`
 * anew on each call, so they act on the store of the current run.
 */
#include "qklibrary/ExternalLibraries/i18n/init.hpp"

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/system/Files.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::i18n {

namespace {

// `shape` becomes part of the pattern before formatting, so it must hold no "%" directive; the
// other parts go in as arguments. Shape "a table", operation "load" and param "data" give
// "i18n.load requires a table on its data."
[[noreturn]] void fail(const char* shape, const std::string& operation, const std::string& param, const Value& got) {
    throw Error(formatArgs(std::string("i18n.%s requires ") + shape + " on its %s. Got %s (a %s value).", operation,
                           param, got.toString(), got.typeName()));
}

bool isNonEmptyText(const Value& v) { return v.isString() && !v.asString().empty(); }

// The result refers to the text inside `v`, so it must be used or copied while that value lives.
const std::string& checkedText(const Value& v, const char* operation, const char* param) {
    if (!isNonEmptyText(v)) fail("a non-empty string", operation, param, v);
    return v.asString();
}

std::vector<std::string> segmentsOf(const std::string& key) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The index runs one past the last character so that the end closes a segment as a dot does.
    // 'a..b' gives "a" at index 1, nothing at 2 and "b" at 4.
    for (std::size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || key[i] == '.') {
            if (i > start) out.push_back(key.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// Only "other" is tested because `translate` falls back on it; a table with just "one" counts as
// an ordinary table.
bool isPluralForm(const Value& node) { return node.isTable() && node.asTable()->get("other").isString(); }

// The locale a call names in its options, else the current one.
std::string localeOf(const TablePtr& options, const std::string& current) {
    // A `locale` option that is no non-empty text is passed over without an error.
    const Value locale = options ? options->get("locale") : Value();
    return isNonEmptyText(locale) ? locale.asString() : current;
}

struct StoreState {
    explicit StoreState(Loop&) {}
    Store store;
};

}  // namespace

// The default locale's initialiser has run by now, so `reset` starts both locales as "en".
Store::Store() { reset(); }

Value Store::nodeAt(const std::string& locale, const std::vector<std::string>& segments) const {
    // The locale is looked up whole, as one key, and only the rest goes segment by segment. A text
    // reached with segments still left gives nil, which sends the caller on to the next locale.
    Value node = tree_->get(locale);
    for (const std::string& segment : segments) {
        if (!node.isTable()) return {};
        node = node.asTable()->get(segment);
    }
    return node;
}

Value Store::translate(const Value& key, const TablePtr& given) {
    const std::vector<std::string> segments = segmentsOf(checkedText(key, "translate", "key"));
    // An empty table stands in for absent data, so the lookups of `count` and `default` below need
    // no null check.
    const TablePtr data = given ? given : Table::make();
    for (const std::string& locale : variants::fallbacks(localeOf(data, locale_), fallbackLocale_)) {
        const Value node = nodeAt(locale, segments);
        if (node.isString()) return interpolate(node.asString(), data);
        if (isPluralForm(node)) {
            Value count = data->get("count");
            if (count.isNil()) count = 1;
            // A function given to `setLocale` goes before the built-in rules. Both get the locale
            // where the node was found, not the one asked for, since a fallback's forms follow its
            // own language; the built-in rules take only its root.
            const std::string form =
                pluralize_ ? pluralize_(count, locale) : plural_.get(Value(variants::root(locale)), count);
            Value text = node.asTable()->get(form);
            // `isPluralForm` has shown that "other" is a text, so `asString` below holds. With
            // forms "one" and "other", a count that selects "few" ends up here.
            if (!text.isString()) text = node.asTable()->get("other");
            return interpolate(text.asString(), data);
        }
        // A plain table ends the search too, so it hides a text that a later locale has at the
        // same key.
        if (!node.isNil()) return node;
    }
    // The default is returned as given, without interpolation, and is nil when absent.
    return data->get("default");
}

// Walks the same chain as `translate` and stops at the same node, but picks no plural form and
// fills in no values.
Value Store::getNode(const Value& key, const TablePtr& options) const {
    const std::vector<std::string> segments = segmentsOf(checkedText(key, "getNode", "key"));
    for (const std::string& locale : variants::fallbacks(localeOf(options, locale_), fallbackLocale_)) {
        Value node = nodeAt(locale, segments);
        if (!node.isNil()) return node;
    }
    return {};
}

void Store::set(const Value& key, const Value& value) {
    const std::vector<std::string> segments = segmentsOf(checkedText(key, "set", "key"));
    // The value is checked before the tree is touched, so a rejected one leaves no half-made path
    // behind.
    if (!isNonEmptyText(value) && !isPluralForm(value)) {
        fail("a non-empty string or plural-form table", "set", "value", value);
    }
    TablePtr node = tree_;
    // Stops before the last segment: for 'en.menu.title' it walks "en" and "menu", then the text
    // is set as "title". A new table is linked to its parent before the walk enters it, so the
    // later write shows in the tree.
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        Value next = node->get(segments[i]);
        if (!next.isTable()) {
            next = Table::make();
            node->set(segments[i], next);
        }
        node = next.asTable();
    }
    node->set(segments.back(), value);
}

// Nothing is rolled back: entries stored before a bad one stay. A key that itself holds dots is
// split further by `set`, so "menu.title" under "en" lands where the nested tables would put it.
void Store::loadInto(const std::string& prefix, const Value& data) {
    if (!data.isTable()) fail("a table", "load", prefix.empty() ? "data" : prefix, data);
    for (const auto& [k, v] : data.asTable()->entries()) {
        // Built before the key is checked, so that the error can name the path to a bad key, such
        // as an array index.
        const std::string fullKey = prefix.empty() ? k.toString() : prefix + "." + k.toString();
        if (!isNonEmptyText(k)) fail("a non-empty string", "load", fullKey, k);
        if (v.isTable()) {
            loadInto(fullKey, v);
        } else if (isNonEmptyText(v)) {
            set(fullKey, v);
        } else {
            fail("a non-empty string or table", "load", fullKey, v);
        }
    }
}

void Store::load(const Value& data) { loadInto("", data); }

// Context 'en.menu' with a "title" entry stores 'en.menu.title'; the context therefore has to
// begin with the locale.
void Store::loadContext(const Value& context, const Value& data) {
    loadInto(checkedText(context, "loadContext", "context"), data);
}

// The store changes only in the last step, so a failed read or decode leaves it as it was. The
// table check is made here, ahead of the one in `loadInto`, so that the error names the path.
void Store::loadFile(const std::string& path) {
    if (!Engine::exists()) throw Error("i18n.loadFile: no engine to read '" + path + "' with");
    const auto bytes = Engine::current().files().read(path, BaseDirectory::Resource);
    if (!bytes) throw Error("i18n.loadFile: could not read '" + path + "': " + bytes.message);
    std::string error;
    const auto data = json::decode(*bytes, &error);
    if (!data) throw Error("i18n.loadFile: '" + path + "' is not JSON: " + error);
    if (!data->isTable()) throw Error("i18n.loadFile: '" + path + "' does not hold a table");
    load(*data);
}

// Leaving out `pluralize` drops the function set earlier. A bad locale raises first and changes
// neither.
void Store::setLocale(const Value& locale, Pluralize pluralize) {
    locale_ = checkedText(locale, "setLocale", "newLocale");
    pluralize_ = std::move(pluralize);
}

void Store::setLocale(const Value& locale, const Value& pluralize) {
    if (!pluralize.isNil() && !pluralize.isFunction()) {
        throw Error(formatArgs("i18n.%s requires a function (or nil) on param %s. Got %s (a %s value).", "setLocale",
                               "newPluralizeFunction", pluralize.toString(), pluralize.typeName()));
    }
    Pluralize typed;
    if (pluralize.isFunction()) {
        // The wrapper holds its own handle to the function. An empty answer, or one that is no
        // text, counts as "other".
        typed = [f = pluralize.asFunction()](const Value& count, const std::string& l) {
            const Values answer = f(Values{count, Value(l)});
            return answer.empty() ? std::string("other") : answer[0].stringOr("other");
        };
    }
    setLocale(locale, std::move(typed));
}

void Store::setFallbackLocale(const Value& locale) {
    fallbackLocale_ = checkedText(locale, "setFallbackLocale", "newFallbackLocale");
}

// Takes effect at the next `reset`; the current and fallback locales stay as they are.
void Store::setDefaultLocale(const Value& locale) {
    defaultLocale_ = checkedText(locale, "setDefaultLocale", "newDefaultLocale");
}

// The default locale survives: after `setDefaultLocale("fr")`, a reset starts both locales as
// "fr". The tree is replaced, not emptied, so a table obtained earlier from `getNode` keeps its
// contents.
void Store::reset() {
    tree_ = Table::make();
    plural_.reset();
    locale_ = defaultLocale_;
    fallbackLocale_ = defaultLocale_;
}

// Texts loaded before an engine exists go to the process store and are not seen by a run's own
// store, so callers should not hold the reference across that change.
Store& store() {
    if (!Engine::exists()) {
        static Store processStore;
        return processStore;
    }
    return kernel::perLoop<StoreState>(kernel::loop())->store;
}

// --- The dynamic interface ---

namespace {

// An argument that is no table becomes null, which the callers treat as no data or options.
TablePtr tableArg(const Values& args, std::size_t i) {
    const Value& v = arg(args, i);
    return v.isTable() ? v.asTable() : nullptr;
}

Function fn(std::function<Values(const Values&)> body) { return Function(std::move(body)); }

Value pluralModule() {
    return Value(Table::make({
        {"get", fn([](const Values& a) { return Values{store().plural().get(arg(a, 0), arg(a, 1))}; })},
        {"setDefaultFunction", fn([](const Values& a) {
             const Value& f = arg(a, 0);
             // Stays empty when the argument is no function, which removes any default function
             // set before.
             plural::Rule rule;
             if (f.isFunction()) {
                 rule = [g = f.asFunction()](double n) {
                     const Values answer = g(Values{n});
                     return answer.empty() ? std::string("other") : answer[0].stringOr("other");
                 };
             }
             store().plural().setDefaultFunction(std::move(rule));
             return Values{};
         })},
        {"reset", fn([](const Values&) {
             store().plural().reset();
             return Values{};
         })},
    }));
}

TablePtr listOf(const std::vector<std::string>& texts) {
    const TablePtr list = Table::make();
    for (const auto& t : texts) list->append(t);
    return list;
}

// Takes any value by its text form, so unlike `checkedText` it does not reject an argument of the
// wrong kind.
std::string textArg(const Values& args, std::size_t i) { return arg(args, i).stringOr(arg(args, i).toString()); }

Value variantsModule() {
    return Value(Table::make({
        {"root", fn([](const Values& a) { return Values{variants::root(textArg(a, 0))}; })},
        {"ancestry", fn([](const Values& a) {
             // The length goes along as a second result.
             const auto chain = variants::ancestry(textArg(a, 0));
             return Values{listOf(chain), static_cast<double>(chain.size())};
         })},
        {"isParent", fn([](const Values& a) { return Values{variants::isParent(textArg(a, 0), textArg(a, 1))}; })},
        {"fallbacks",
         fn([](const Values& a) { return Values{listOf(variants::fallbacks(textArg(a, 0), textArg(a, 1)))}; })},
    }));
}

Value interpolateFunction() {
    return Value(fn([](const Values& a) {
        const Value& pattern = arg(a, 0);
        return Values{interpolate(pattern.stringOr(pattern.toString()), tableArg(a, 1))};
    }));
}

}  // namespace

// Each call builds new tables, yet they all work on the same `store()`.
Value makeModule() {
    auto done = [](const std::function<void()>& body) {
        return Function([body](const Values&) {
            body();
            return Values{};
        });
    };
    return Value(Table::make({
        {"translate", fn([](const Values& a) { return Values{store().translate(arg(a, 0), tableArg(a, 1))}; })},
        {"getNode", fn([](const Values& a) { return Values{store().getNode(arg(a, 0), tableArg(a, 1))}; })},
        {"set", fn([](const Values& a) {
             store().set(arg(a, 0), arg(a, 1));
             return Values{};
         })},
        {"load", fn([](const Values& a) {
             store().load(arg(a, 0));
             return Values{};
         })},
        {"loadContext", fn([](const Values& a) {
             store().loadContext(arg(a, 0), arg(a, 1));
             return Values{};
         })},
        {"loadFile", fn([](const Values& a) {
             store().loadFile(textArg(a, 0));
             return Values{};
         })},
        {"setLocale", fn([](const Values& a) {
             store().setLocale(arg(a, 0), arg(a, 1));
             return Values{};
         })},
        {"getLocale", fn([](const Values&) { return Values{store().getLocale()}; })},
        {"getFallbackLocale", fn([](const Values&) { return Values{store().getFallbackLocale()}; })},
        {"setFallbackLocale", fn([](const Values& a) {
             store().setFallbackLocale(arg(a, 0));
             return Values{};
         })},
        {"setDefaultLocale", fn([](const Values& a) {
             store().setDefaultLocale(arg(a, 0));
             return Values{};
         })},
        {"reset", done([] { store().reset(); })},
        {"interpolate", interpolateFunction()},
        {"plural", pluralModule()},
        {"variants", variantsModule()},
        {"version", kVersion},
        {"_VERSION", kVersion},
    }));
}

void defineModules(const std::string& libPath) {
    const std::string folder = libPath + kPackagePath;
    // A name defined already keeps its definition, so a test double registered first stays.
    const auto define = [&folder](const char* name, QKRequire::Body body) {
        QKRequire::defineUnlessDefined(folder + name, std::move(body));
    };
    // The package finds its siblings from its own name, without the ending ".init".
    define("init", [](const std::string& name) -> Value {
        // Only "init" is cut and the dot stays: 'ExternalLibraries.i18n.init' gives
        // 'ExternalLibraries.i18n.', ready for a sibling's name.
        const std::string siblings = name.substr(0, name.size() - std::string("init").size());
        const Value package = makeModule();
        for (const char* sibling : {"plural", "variants", "interpolate", "version"}) {
            // Replaces the submodules `makeModule` put in with those the loader holds, so a double
            // shows up in the package. `Store::translate` still calls the C++ `interpolate`
            // directly. `version` is loaded too, but the field keeps kVersion.
            const Value module = QKRequire::oldRequire(siblings + sibling);
            if (std::string(sibling) != "version") package.asTable()->set(sibling, module);
        }
        return package;
    });
    define("interpolate", [](const std::string&) { return interpolateFunction(); });
    define("plural", [](const std::string&) { return pluralModule(); });
    define("variants", [](const std::string&) { return variantsModule(); });
    define("version", [](const std::string&) { return Value(kVersion); });
}

}  // namespace qk::i18n
