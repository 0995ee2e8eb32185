/*
 * Keeps a theme and a button builder for each run and offers them to C++ callers and, as a table
 * of functions, to scripts. Each service looks up the state of the current engine's loop when
 * called, so nothing here is global. newButton joins the two: it fetches the theme's button entry,
 * checks it and passes it to the registered builder. The scoped guards swap one of the two and put
 * it back, and WidgetGroup with its helpers gives widgets their identity, placing and clean-up.
 */
#include "platform/widget/Widget.hpp"

#include <limits>
#include <utility>

#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "platform/system/PerLoop.hpp"
#include "platform/widget/ScrollView.hpp"

namespace qk::widget {

namespace {

// A new table on each call, so changes made to one run's entries do not show up in another's. The
// button entry is empty but present, which is what checkOptions asks for.
TablePtr defaultEntries() { return Table::make({{"button", Value(Table::make())}}); }

}  // namespace

// The toolkit of one run: a run's theme and the button widget the library registered in it never
// reach the next run.
struct ToolkitState {
    explicit ToolkitState(Loop&) {}
    std::string name = kDefaultTheme;
    TablePtr entries = defaultEntries();
    ButtonBuilder builder;
};

namespace {

std::shared_ptr<ToolkitState> toolkit() { return perLoop<ToolkitState>(Engine::current().loop()); }

ToolkitState& theme() { return *toolkit(); }

ButtonBuilder& builder() { return toolkit()->builder; }

}  // namespace

void setTheme(const std::string& name, const TablePtr& entries) {
    theme().name = name;
    theme().entries = entries;
}

const std::string& themeName() { return theme().name; }

// A missing entry, one that is not a table and a theme without entries all give null.
TablePtr themeEntry(const std::string& widgetKind) {
    if (!theme().entries) return nullptr;
    const Value entry = theme().entries->get(widgetKind);
    return entry.isTable() ? entry.asTable() : nullptr;
}

bool isSevenStyleTheme() { return theme().name == kSevenStyleTheme; }

// The old name and entries are saved in the initialisers, before the body replaces them. Guards
// have to end in the reverse order of their making, or an older theme overwrites a newer one.
ScopedTheme::ScopedTheme(const std::string& name, const TablePtr& entries)
    : toolkit_(toolkit()), name_(theme().name), entries_(theme().entries) {
    setTheme(name, entries);
}

ScopedTheme::~ScopedTheme() {
    // Restores through the remembered state, not through the current engine, which may belong to
    // another run by now. If the state is gone there is nothing to restore.
    if (std::shared_ptr<ToolkitState> state = toolkit_.lock()) {
        state->name = std::move(name_);
        state->entries = std::move(entries_);
    }
}

ScopedButtonBuilder::ScopedButtonBuilder(ButtonBuilder installed)
    : toolkit_(toolkit()), previous_(std::exchange(builder(), std::move(installed))) {}

ScopedButtonBuilder::~ScopedButtonBuilder() {
    if (std::shared_ptr<ToolkitState> state = toolkit_.lock()) state->builder = std::move(previous_);
}

void checkOptions(const TablePtr&, const TablePtr& entry, const std::string& widgetName, const std::string& kind) {
    if (!entry) {
        throw Error("ERROR: widget." + widgetName + ": the current theme " + theme().name + " has no " + kind +
                    " entry");
    }
}

std::optional<int> themeFrameIndex(const TablePtr& entry, const Value& frameName) {
    if (!entry || !frameName.isString()) return std::nullopt;
    const Value data = entry->get("data");
    const std::optional<double> number = numberIn(data["frameIndex"][frameName]);
    const std::optional<int> index = number ? asWhole(*number, Whole::Exact) : std::nullopt;
    // Frame indices start at 1, so 0 or a negative number counts as no frame.
    if (index && *index >= 1) return index;
    return std::nullopt;
}

ImageSheetPtr themeSheet(const TablePtr& entry) {
    if (!entry) return nullptr;
    const Value file = entry->get("sheet");
    const Value data = entry->get("data");
    if (!file.isString() || !data.isTable()) return nullptr;
    Value sheetOptions = data["sheet"];
    // A getSheet function wins over a plain sheet table. It receives the data table, and if its
    // answer is not a table the result is null, with no return to the plain one.
    if (const Value getSheet = data["getSheet"]; getSheet.isFunction()) {
        const Values answer = getSheet.asFunction()({data});
        sheetOptions = arg(answer, 0);
    }
    if (!sheetOptions.isTable()) return nullptr;
    return display::newImageSheet(file.asString(), sheetOptions.asTable());
}

WidgetGroup::WidgetGroup(WidgetGroupParams params) : params_(std::move(params)) { setAnchorChildren(true); }

Value WidgetGroup::getProperty(std::string_view name) const {
    if (name == "id") return Value(params_.id);
    if (name == "_widgetType") return Value(params_.widgetType);
    return Group::getProperty(name);
}

// The base class goes first, so finalizeWidget finds the subtree already finished. The check at
// the top keeps a second removal from running it again.
void WidgetGroup::finalizeTree() {
    if (isFinalized()) return;
    Group::finalizeTree();
    finalizeWidget();
}

// Call it once the children are in, since the size comes from their bounds. With left 10, width
// 100 and an anchor of 0.5 the x set is 60. One coordinate alone is ignored and left and top are
// used.
void applyPosition(WidgetGroup& widget, std::optional<double> x, std::optional<double> y) {
    if (x && y) {
        widget.setPosition(*x, *y);
        return;
    }
    const Bounds box = widget.localBounds();
    widget.setPosition(widget.left() + box.width() * widget.anchorX(), widget.top() + box.height() * widget.anchorY());
}

bool withinBounds(const DisplayObject& object, Point content) {
    const Bounds b = object.contentBounds();
    return content.x >= b.xMin && content.x <= b.xMax && content.y >= b.yMin && content.y <= b.yMax;
}

void setButtonBuilder(ButtonBuilder b) { builder() = std::move(b); }

bool hasButtonBuilder() { return static_cast<bool>(builder()); }

// A missing builder is reported before a missing theme entry. The entry is looked up at each call,
// so a theme change affects the buttons made after it.
DisplayObjectPtr newButton(const TablePtr& options) {
    if (!builder()) throw Error("ERROR: widget.newButton: no button widget is installed");
    const TablePtr entry = themeEntry("button");
    const TablePtr opts = options ? options : Table::make();
    checkOptions(opts, entry, "newButton", "button");
    return builder()(opts, entry);
}

// Arguments of the wrong type are treated as absent, except the theme name, which raises. A script
// that names a theme without entries gets the default ones, so newButton keeps working, whereas a
// null passed to the C++ setTheme leaves no entries.
TablePtr makeToolkitTable() {
    auto toolkit = Table::make();
    toolkit->set("newButton", Function::fromValue([](const Values& a) {
                     return Value(newButton(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                 }));
    toolkit->set("newScrollView", Function::fromValue([](const Values& a) {
                     return Value(ScrollView::newScrollView(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                 }));
    toolkit->set("setTheme", Function::fromVoid([](const Values& a) {
                     if (!arg(a, 0).isString()) throw Error("ERROR: widget.setTheme: a theme name expected");
                     setTheme(arg(a, 0).asString(), arg(a, 1).isTable() ? arg(a, 1).asTable() : defaultEntries());
                 }));
    toolkit->set("getTheme", Function::fromValue([](const Values&) { return Value(themeName()); }));
    return toolkit;
}

}  // namespace qk::widget
