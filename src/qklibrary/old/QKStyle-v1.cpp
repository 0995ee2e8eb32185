#include "qklibrary/old/QKStyle-v1.hpp"

#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk::QKStyleV1 {

namespace {

constexpr const char* kCentre = "CenterReferencePoint";

// Fills the defaults into the caller's params (a new table for none) and answers them. The defaults
// are built by the caller on every call, so nothing filled in is shared between two calls.
TablePtr fill(const TablePtr& params, const TablePtr& freshDefaults) {
    return QKTable::insertDefaultKeys(params ? params : Table::make(), freshDefaults);
}

TablePtr textDefaults() {
    return Table::make({{"style", 1}, {"label", ""}, {"x", 0}, {"y", 0}, {"referencePoint", kCentre}});
}

// What the current factory receives: a copy of the filled params, so that its own bookkeeping keys
// stay out of the caller's table.
TablePtr handOver(const TablePtr& params) { return params->shallowcopy(); }

TablePtr tableArg(const Values& a, std::size_t i) { return arg(a, i).isTable() ? arg(a, i).asTable() : nullptr; }

template <class F>
Value constructor(F f) {
    return Value(Function::fromValue([f](const Values& a) { return Value(f(tableArg(a, 0))); }));
}

// The module table: `defaultStyleSheet` reads the default sheet; every other field is the table's.
class ModuleBehaviour final : public TableBehaviour {
public:
    Value get(const Table& self, const Value& key) override {
        if (key == Value("defaultStyleSheet")) return Value(QKStyle::defaultStyleSheet());
        return self.rawGet(key);
    }
    void set(Table& self, const Value& key, Value value) override { self.rawSet(key, std::move(value)); }
    std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) override {
        return self.rawNext(key);
    }
    std::size_t length(const Table& self) override { return self.rawLength(); }
};

}  // namespace

void load() { QKStyle::load(); }

// --- Texts ---

DisplayObjectPtr newText(const TablePtr& given) {
    load();
    TablePtr defaults = textDefaults();
    if (!given || given->get("align").isNil()) defaults->set("align", "left");
    const TablePtr params = fill(given, defaults);
    return QKStyle::newText(handOver(params));
}

DisplayObjectPtr newMultilineText(const TablePtr& given) {
    load();
    const TablePtr params = fill(given, textDefaults());
    TablePtr options = handOver(params);
    options->set("align", Value());  // the older multi-line text is never aligned
    return QKStyle::newMultilineText(options);
}

DisplayObjectPtr newAlignedText(const TablePtr& given) {
    load();
    const TablePtr params = fill(given, textDefaults());
    TablePtr options = handOver(params);
    for (const char* key : {"align", "shadowStyle", "shadowOffset"}) options->set(key, Value());
    return QKStyle::newAlignedText(options);
}

DisplayObjectPtr newUpdatableText(const TablePtr& given) {
    load();
    TablePtr defaults = textDefaults();
    defaults->set("value", 0);
    defaults->set("stringFormat", "%d");
    const TablePtr params = fill(given, defaults);
    TablePtr options = handOver(params);
    options->set("align", Value());
    // The style is resolved once here (a builder runs once) so that a shadow without an offset can
    // be given the older default offset {0, 0}.
    const TablePtr kind = QKStyle::getStyleSheet(params->get("styleSheet"), "text");
    const TablePtr style = QKStyle::resolveStyle(params->get("style"), kind, "newUpdatableText");
    options->set("style", Value(style));
    if (params->get("shadowOffset").isNil() && style->get("shadowOffset").isNil()) {
        options->set("shadowOffset", Value(Table::make({{"x", 0}, {"y", 0}})));
    }
    return QKStyle::newUpdatableText(options);
}

// --- Images ---

Value newImage(const Value& descriptor) {
    load();
    return QKStyle::newImage(descriptor);
}

Value newBackgroundImage(const Value& descriptor) {
    load();
    return QKStyle::newBackgroundImage(descriptor);
}

DisplayObjectPtr newStateImage(const TablePtr& descriptor) {
    load();
    return QKStyle::newStateImage(descriptor ? descriptor : Table::make());
}

// --- The module ---

Value makeModule() {
    load();
    auto module = Table::withBehaviour(std::make_shared<ModuleBehaviour>());
    auto set = [&](const char* name, Value value) { module->set(name, std::move(value)); };
    set("configureDefaultStyleSheet",
        Value(Function::fromVoid([](const Values& a) { QKStyle::configureDefaultStyleSheet(arg(a, 0)); })));
    set("newText", constructor(newText));
    set("newMultilineText", constructor(newMultilineText));
    set("newAlignedText", constructor(newAlignedText));
    set("newUpdatableText", constructor(newUpdatableText));
    set("getImageSize", Value(Function([](const Values& a) -> Values {
            const auto size = QKStyle::getImageSize(arg(a, 0));
            if (!size) return {};
            return {Value(size->first), Value(size->second)};
        })));
    set("newImage", Value(Function::fromValue([](const Values& a) { return newImage(arg(a, 0)); })));
    set("newBackgroundImage",
        Value(Function::fromValue([](const Values& a) { return newBackgroundImage(arg(a, 0)); })));
    set("newStateImage", constructor(newStateImage));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKStyleV1
