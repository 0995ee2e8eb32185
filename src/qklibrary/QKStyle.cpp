/*
 * Turns style references into style tables and publishes the style functions as one module table.
 * A constructor's reference passes through `getStyleSheet`, which finds the kind table, and then
 * `resolveStyle`, which answers the style itself; `TextStyle::fromTable` and `colorFrom` read
 * values out of the result. The default sheet, the screen metrics and the loaded flag are shared
 * through one state object per loop. `load` must have run before the metrics are read, which
 * `screenAtLoad` and the module's registration see to.
 */
#include "qklibrary/QKStyle.hpp"

#include "platform/Coroutine.hpp"
#include "platform/Log.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKPresentationServices.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKStyle {

namespace {

// What the module keeps for one run: whether it has loaded, the screen metrics of that moment and
// the default sheet.
struct StyleState {
    explicit StyleState(Loop&) {}
    bool loaded = false;
    QKGlobals::ScreenMetrics screen;
    // Turns true once a table has been taken, either configured or from the global; until then
    // `defaultStyleSheet` keeps looking.
    bool hasDefaultSheet = false;
    TablePtr defaultSheet;
};

std::shared_ptr<StyleState> state() { return kernel::perLoop<StyleState>(kernel::loop()); }

// Used for values in messages: the injective form keeps the number 7 and the string "7" apart.
std::string text(const Value& v) { return QKUtil::injectiveToString(v); }

// A module of the load order that is not linked in: asked of the module loader, absent is no error.
Value requireOptional(const std::string& name) {
    return QKRequire::isInstalled() ? QKRequire::globalRequire(name) : QKRequire::optionalRequire(name);
}

// The module table's one computed field: `defaultStyleSheet` reads the default sheet and cannot be
// written; every other field is the table's own.
class ModuleBehaviour final : public TableBehaviour {
public:
    // The sheet is asked for on each read, so a sheet configured after the module table was built
    // is still seen.
    Value get(const Table& self, const Value& key) override {
        if (key == Value("defaultStyleSheet")) return Value(defaultStyleSheet());
        return self.rawGet(key);
    }
    void set(Table& self, const Value& key, Value value) override {
        if (key == Value("defaultStyleSheet")) {
            throw Error("ERROR : QKStyle : defaultStyleSheet is read-only, use configureDefaultStyleSheet");
        }
        self.rawSet(key, std::move(value));
    }
    // A walk shows stored fields only, so `defaultStyleSheet`, which is computed and not stored,
    // does not appear in it.
    std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) override {
        return self.rawNext(key);
    }
    std::size_t length(const Table& self) override { return self.rawLength(); }
};

// Anything but a table becomes null, which `fillDefaults` later treats as a request for a new
// options table.
TablePtr tableArg(const Values& a, std::size_t i) { return arg(a, i).isTable() ? arg(a, i).asTable() : nullptr; }

// Adapts a function of one options table to a callable with one result. Functions that take a
// plain value, such as `newImage`, are wrapped by hand in `makeModule`, because this adapter would
// turn their non-table arguments into null.
template <class F>
Value constructor(F f) {
    return Value(Function::fromValue([f](const Values& a) { return Value(f(tableArg(a, 0))); }));
}

}  // namespace

const QKGlobals::ScreenMetrics& screenAtLoad() {
    load();
    return state()->screen;
}

void load() {
    auto s = state();
    if (s->loaded) return;
    // Set before the modules are asked for, so one that calls back into `load` while it loads
    // returns at once instead of recursing.
    s->loaded = true;
    // Taken before the other modules load, so one that calls `screenAtLoad` during its own loading
    // already finds the metrics filled in.
    s->screen = QKGlobals::screenMetrics();
    const std::string libPath = QKGlobals::libPath();
    QKGlobals::set("widget", requireOptional("widget"));
    // QKParallax and QKText are linked in.
    requireOptional(libPath + "QKStateButton");
    // QKScrollList and QKI18n are linked in; the localisation service sets itself up on first use.
    QKTimer::load(kernel::loop());
    requireOptional(libPath + "QKAudio");
    // QKTransitionImproved is linked in.
}

// A path is loaded here and not on first use, so a bad one fails at the configuring call. The type
// is checked before anything is stored, so a call that raises leaves the previous default sheet in
// force.
void configureDefaultStyleSheet(const Value& sheet) {
    auto s = state();
    if (sheet.isString()) {
        const Value module = QKRequire::globalRequire(sheet.asString());
        if (!module.isTable()) {
            throw Error("ERROR : QKStyle : configureDefaultStyleSheet - module path " + text(sheet) + " returned " +
                        text(module) + " instead of a table");
        }
        s->defaultSheet = module.asTable();
    } else if (sheet.isTable()) {
        s->defaultSheet = sheet.asTable();
    } else {
        throw Error("ERROR : QKStyle : configureDefaultStyleSheet - expected a table or a path, got " + text(sheet) +
                    " instead");
    }
    // From here on the global `configQKStyle` is no longer consulted.
    s->hasDefaultSheet = true;
}

TablePtr defaultStyleSheet() {
    auto s = state();
    // A missing global is not remembered: each call looks again until a table turns up. Once
    // taken, the sheet stays, even if the global is later bound to another table.
    if (!s->hasDefaultSheet) {
        const Value global = QKGlobals::get("configQKStyle");
        if (global.isTable()) {
            s->defaultSheet = global.asTable();
            s->hasDefaultSheet = true;
        }
    }
    return s->defaultSheet;
}

// A sheet given by path or table must have the kind, otherwise this raises. Asking for "box" from
// a sheet with just "text" therefore fails, while the same gap in the default sheet gives null and
// leaves the decision to `resolveStyle`.
TablePtr getStyleSheet(const Value& styleSheet, const std::string& kind) {
    if (styleSheet.isString()) {
        const Value module = QKRequire::globalRequire(styleSheet.asString());
        if (!module.isTable()) {
            throw Error("ERROR : QKStyle : getStyleSheet - module path " + text(styleSheet) + " returned " +
                        text(module) + " instead of a table");
        }
        const Value kindTable = module.asTable()->get(kind);
        if (!kindTable.isTable()) {
            throw Error("ERROR : QKStyle : getStyleSheet - style sheet loaded from module " + text(styleSheet) +
                        " has no field " + text(Value(kind)));
        }
        return kindTable.asTable();
    }
    if (styleSheet.isTable()) {
        const Value kindTable = styleSheet.asTable()->get(kind);
        if (!kindTable.isTable()) {
            throw Error("ERROR : QKStyle : getStyleSheet - style sheet " + text(styleSheet) + " has no field " +
                        text(Value(kind)));
        }
        return kindTable.asTable();
    }
    // Reached for nil and for any other value that is neither a string nor a table, such as a
    // number.
    const TablePtr sheet = defaultStyleSheet();
    if (!sheet) return nullptr;
    const Value kindTable = sheet->get(kind);
    return kindTable.isTable() ? kindTable.asTable() : nullptr;
}

// The order of the tests decides what a reference means: nil, table, builder and coroutine are
// settled first, and whatever remains is an id. `absenceAllowed` excuses a nil reference and an id
// that finds nil; it does not excuse a builder with a wrong answer or an id without a kind table.
TablePtr resolveStyle(const Value& style, const TablePtr& kindTable, const std::string& operation,
                      bool absenceAllowed) {
    const std::string prefix = "ERROR : QKStyle : " + operation + " - ";
    if (style.isNil()) {
        if (absenceAllowed) return nullptr;
        throw Error(prefix + "Trying to apply a style with ID nil");
    }
    // The same table is handed back, not a copy, so defaults filled into the result later are
    // written into the caller's own style.
    if (style.isTable()) return style.asTable();
    if (style.isFunction()) {
        const Values results = style.asFunction()({});
        // Just the first result counts; further ones are ignored.
        const Value result = arg(results, 0);
        if (!result.isTable()) {
            throw Error(prefix + "Style builder " + text(style) + " returned " + text(result) + " instead of a table!");
        }
        return result.asTable();
    }
    // Tested before the id lookup, since a coroutine would otherwise be used as a key and reported
    // as an unknown id.
    if (style.as<Coroutine>()) {
        throw Error(prefix + "Thread-typed style builders are not implemented. (Style builder : " + text(style) + ")");
    }
    // An id: it needs a sheet to be looked up in.
    if (!kindTable) {
        throw Error(prefix + "Style ID " + text(style) + " has no style sheet to be looked up in");
    }
    const Value found = kindTable->get(style);
    // With absence allowed, an unknown id 7 logs a warning and gives null. An entry that exists
    // but is no table, such as false or a number, still raises below.
    if (found.isNil() && absenceAllowed) {
        logWarning("WARNING : QKStyle : " + operation + " - Style Id " + text(style) +
                   " gave rise to non-table style nil");
        return nullptr;
    }
    if (!found.isTable()) {
        throw Error(prefix + "Style ID " + text(style) + " gave rise to non-table style " + text(found));
    }
    return found.asTable();
}

// The answer is the caller's own table when one was given: options {width = 10} with defaults
// {width = 5, height = 3} become {width = 10, height = 3}.
TablePtr fillDefaults(TablePtr options, const TablePtr& defaults) {
    return QKTable::insertDefaultKeys(options ? std::move(options) : Table::make(), defaults);
}

// Components are read by position from 1. {1, 0, 0} gives opaque red because a nil alpha becomes
// 1, while {1, 0, 0, "x"} gives nullopt, since an alpha that is present must be a number.
std::optional<Color> colorFrom(const Value& value) {
    if (!value.isTable()) return std::nullopt;
    const TablePtr& t = value.asTable();
    const Value r = t->get(1), g = t->get(2), b = t->get(3), a = t->get(4);
    if (!r.isNumber() || !g.isNumber() || !b.isNumber() || !(a.isNil() || a.isNumber())) return std::nullopt;
    return Color{r.asNumber(), g.asNumber(), b.asNumber(), a.numberOr(1)};
}

// `style` must not be null, so a caller that lets `resolveStyle` answer null has to test for that
// first. Font and size are passed on as found, nil included; colour is the one field that is
// checked.
TextStyle TextStyle::fromTable(const TablePtr& style, const std::string& operation) {
    TextStyle out;
    out.font = style->get("font");
    out.size = style->get("size");
    const auto color = colorFrom(style->get("color"));
    if (!color) {
        throw Error("ERROR : QKStyle : " + operation + " - the text style has no color {r, g, b, a}, got " +
                    text(style->get("color")));
    }
    out.color = *color;
    return out;
}

Value makeModule() {
    // Assignments below pass through `ModuleBehaviour::set`, which stores each name except the
    // read-only one.
    auto module = Table::withBehaviour(std::make_shared<ModuleBehaviour>());
    auto set = [&](const char* name, Value value) { module->set(name, std::move(value)); };
    set("configureDefaultStyleSheet",
        Value(Function::fromVoid([](const Values& a) { configureDefaultStyleSheet(arg(a, 0)); })));
    set("getStyleSheet", Value(Function::fromValue(
                             [](const Values& a) { return Value(getStyleSheet(arg(a, 0), arg(a, 1).stringOr(""))); })));
    set("resolveStyle", Value(Function::fromValue([](const Values& a) {
            // The operation name goes into the error texts, and a fourth argument that is not
            // truthy makes an absent style raise.
            return Value(resolveStyle(arg(a, 0), tableArg(a, 1), arg(a, 2).stringOr(""), arg(a, 3).truthy()));
        })));
    // Texts.
    set("newText", constructor(newText));
    set("newMultilineText", constructor(newMultilineText));
    set("newAlignedText", constructor(newAlignedText));
    set("newUpdatableText", constructor(newUpdatableText));
    set("newLineSpacedText", constructor(newLineSpacedText));
    // Images.
    set("getImageSize", Value(Function([](const Values& a) -> Values {
            // Width and height come back as two separate results, and an unknown size as no result
            // at all, which the single-result wrapper could not express.
            const auto size = getImageSize(arg(a, 0));
            if (!size) return {};
            return {Value(size->first), Value(size->second)};
        })));
    set("newImage", Value(Function::fromValue([](const Values& a) { return newImage(arg(a, 0)); })));
    set("newBackgroundImage",
        Value(Function::fromValue([](const Values& a) { return newBackgroundImage(arg(a, 0)); })));
    set("newTiledImage", constructor(newTiledImage));
    set("newTiledSprite", constructor(newTiledSprite));
    set("newTiledTexturedImage", constructor(newTiledTexturedImage));
    set("newGradient", constructor(newGradient));
    set("newBackground", Value(Function::fromValue([](const Values& a) { return newBackground(tableArg(a, 0)); })));
    set("newParallax", constructor(newParallax));
    set("newStateImage", constructor(newStateImage));
    // Lists.
    set("newTableView", constructor(newTableView));
    // Buttons, boxes, borders and panels.
    QKPresentationServices::addStyleConstructors(module);
    return Value(module);
}

// `load` runs inside the builder, so registering the name alone loads nothing; the companion
// modules are in place before the table is handed out.
void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        load();
        return makeModule();
    });
}

}  // namespace qk::QKStyle
