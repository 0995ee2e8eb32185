/*
 * Builds groups of buttons in which one button stands for one state, in two separate forms. The
 * older form returns a plain group whose buttons pass visibility on by themselves in their release
 * callbacks, with no record of a current position. The newer form is a group that remembers its
 * buttons, the table of state names and the current position, and changes only through `setState`.
 * Names and positions are both reduced to a position by `positionOf`, so stepping, lookup and
 * switching share one range check. The module functions at the end hand both builders to scripts.
 */
#include "qklibrary/QKStateButton.hpp"

#include <algorithm>
#include <limits>

#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Stage.hpp"
#include "platform/widget/Widget.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKUI.hpp"
#include "qklibrary/widgetLibrary/widget_button.hpp"

namespace qk {

namespace {

// Accepts a ready display object or an image path. A path that fails to load raises, while any
// other value, nil included, gives null, so an image left out is not an error here.
DisplayObjectPtr imageOf(const Value& image) {
    if (auto object = image.as<DisplayObject>()) return object;
    if (image.isString()) {
        if (auto loaded = display::newImage(nullptr, image.asString())) return loaded;
        throw Error("QKStateButton: new - cannot load image " + image.asString());
    }
    return nullptr;
}

}  // namespace

// Works in two passes: the first creates the buttons, the second links each to its successor. The
// last button needs the first one as its successor, so linking waits until all of them exist.
GroupPtr QKStateButton::newLegacy(const TablePtr& options) {
    const TablePtr opts = options ? options : Table::make();
    const Value images = opts->get("buttons");
    const Values list = images.isTable() ? images.asTable()->listValues() : Values{};
    if (list.size() <= 1) throw Error("assertion failed!");
    auto group = std::make_shared<Group>();
    std::vector<QKUI::ButtonPtr> buttons;
    const Value visible = opts->get("defaultVisible");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Value press = opts->get("onPressArray")[static_cast<double>(i + 1)];
        const Value release = opts->get("onReleaseArray")[static_cast<double>(i + 1)];
        auto buttonOptions =
            Table::make({{"defaultSrc", Value(imageOf(list[i]))},
                         {"overSrc", Value(imageOf(opts->get("buttonsOver")[static_cast<double>(i + 1)]))},
                         {"onPress", press}});
        auto button = QKUI::newButton(buttonOptions);
        // Positions count from 1 while `i` counts from 0: `defaultVisible` 2 shows the button at
        // index 1. Without a matching number every button starts hidden.
        button->setVisible(visible == Value(static_cast<double>(i + 1)));
        group->insert(button);
        buttons.push_back(button);
    }
    // A release on a button hides it, shows the next one (wrapping round) and then calls back; the
    // closures hold the buttons weakly, since the group owns them.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const Value release = opts->get("onReleaseArray")[static_cast<double>(i + 1)];
        std::weak_ptr<QKUI::Button> self = buttons[i];
        // With 3 buttons, index 2 gives (2 + 1) % 3 = 0, so the last one leads back to the first.
        std::weak_ptr<QKUI::Button> next = buttons[(i + 1) % buttons.size()];
        // The visibility is switched before the caller's function runs, so that function already
        // finds the next button showing. A button that no longer exists is skipped, and the
        // callback still runs.
        buttons[i]->setOnRelease(Value(Function::fromVoid([self, next, release](const Values& a) {
            if (auto b = self.lock()) b->setVisible(false);
            if (auto n = next.lock()) n->setVisible(true);
            if (release.isFunction()) release.asFunction()({arg(a, 0)});
        })));
    }
    return group;
}

QKStateButton::QKStateButton() { setAnchorChildren(true); }

// Missing options count as an empty table, which gives a group without buttons and without a
// current state.
QKStateButtonPtr QKStateButton::newButton(const TablePtr& options) {
    const TablePtr opts = options ? options : Table::make();
    QKTable::insertDefaultKeys(opts, Table::make({{"initialState", 1}, {"states", Value(Table::make())}}));
    widget_button::install();
    auto group = std::make_shared<QKStateButton>();
    const Value states = opts->get("states");
    group->states_ = states.isTable() ? states.asTable() : Table::make();
    // The list is taken before any name is written into the same table, so the name entries added
    // below do not affect this loop.
    const Values list = group->states_->listValues();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TablePtr params = list[i].isTable() ? list[i].asTable() : Table::make();
        DisplayObjectPtr button = widget::newButton(params);
        // The group owns its buttons; the way back to it must not own the group as well.
        button->setWeakField("stateButton", Value(group));
        group->insert(button);
        group->buttons_.push_back(button);
        const Value name = params->get("state");
        // Numbers are refused as names because `positionOf` reads every number as a position. If
        // the second of three states is named "on", `states_` gets "on" = 2 and `setState` accepts
        // "on" or 2 alike.
        if (!name.isNil() && !name.isNumber()) {
            group->states_->set(name, static_cast<double>(i + 1));
            button->setProperty("state", name);
        }
    }
    group->initialState_ = opts->get("initialState");
    // Runs after all buttons and names are in place, since both are needed to resolve the initial
    // state. If it matches nothing, `currentStateIndex_` stays 0 and the step methods do nothing
    // until a valid state is set.
    group->setState(group->initialState_);
    return group;
}

// Goes by the button's direct parent, not by its `stateButton` field, so a button moved to another
// kind of group, or to none, gives null.
QKStateButtonPtr QKStateButton::stateButtonOf(const DisplayObjectPtr& button) {
    if (!button || !button->parent()) return nullptr;
    return std::dynamic_pointer_cast<QKStateButton>(button->parentPtr());
}

// Answers 0 for whatever names no position: nil, an unknown name or a fraction such as 1.5. The
// result is not checked against the number of buttons, so callers test both ends of the range.
int QKStateButton::positionOf(const Value& nameOrPosition) const {
    if (nameOrPosition.isNumber()) {
        return nameOrPosition.isInteger() ? clampToInt(nameOrPosition.asNumber()) : 0;
    }
    if (nameOrPosition.isNil()) return 0;
    const Value position = states_->get(nameOrPosition);
    return position.isInteger() ? clampToInt(position.asNumber()) : 0;
}

// The range is checked before anything changes, so a rejected state leaves the visibility, the
// name and the index as they were. No callback is called here.
void QKStateButton::setState(const Value& nameOrPosition) {
    const int position = positionOf(nameOrPosition);
    if (position < 1 || position > static_cast<int>(buttons_.size())) return;
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setVisible(static_cast<int>(i) + 1 == position);
    // The name is read from the button, so switching by position also updates it: `setState` with
    // 2 makes `currentState_` "on" if the second state has that name.
    currentState_ = buttons_[position - 1]->getProperty("state");
    currentStateIndex_ = position;
}

void QKStateButton::goToNextState() {
    if (currentStateIndex_ < 1) return;
    const int next = currentStateIndex_ + 1;
    // With 3 buttons, position 3 gives 4, which is past the end and becomes 1.
    setState(next > static_cast<int>(buttons_.size()) ? 1 : next);
}

void QKStateButton::goToPreviousState() {
    if (currentStateIndex_ < 1) return;
    const int previous = currentStateIndex_ - 1;
    // With 3 buttons, position 1 gives 0, which is below the range and becomes 3.
    setState(previous < 1 ? static_cast<int>(buttons_.size()) : previous);
}

DisplayObjectPtr QKStateButton::getButtonForState(const Value& nameOrPosition) const {
    const int position = positionOf(nameOrPosition);
    if (position < 1 || position > static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[position - 1];
}

DisplayObjectPtr QKStateButton::currentStateButton() const { return getButtonForState(Value(currentStateIndex_)); }

void QKStateButton::removeTouchListeners() {
    for (const auto& button : buttons_) {
        for (const char* field : {"onPress", "onDrag", "onRelease"}) button->setProperty(field, Value());
        // The widget keeps the callbacks it was built with against its fields; silence them there.
        if (auto widgetButton = std::dynamic_pointer_cast<WidgetButton>(button)) widgetButton->dropCallbacks();
    }
}

// The button list is a new table on each call, so changing it does not touch the group, whereas
// `states` is the group's own table and changes to it affect name lookup.
Value QKStateButton::getProperty(std::string_view name) const {
    if (name == "buttons") {
        auto list = Table::make();
        for (const auto& b : buttons_) list->append(Value(b));
        return Value(list);
    }
    if (name == "states") return Value(states_);
    if (name == "initialState") return initialState_;
    if (name == "currentState") return currentState_;
    // Before any state is set a reader by name gets nil, unlike `currentStateIndex`, which answers
    // 0.
    if (name == "currentStateIndex") return currentStateIndex_ ? Value(currentStateIndex_) : Value();
    return Group::getProperty(name);
}

namespace QKStateButtonModule {

Value makeModule() {
    auto module = Table::make();
    module->set("newButton", Function::fromValue([](const Values& a) {
                    // An argument that is not a table is passed on as null, which the builders
                    // treat as empty options. `newButton` then returns an empty group, while `new`
                    // raises because it needs at least two images.
                    return Value(QKStateButton::newButton(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(QKStateButton::newLegacy(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + QKStateButton::kModuleName,
                                   [](const std::string&) { return makeModule(); });
}

}  // namespace QKStateButtonModule
}  // namespace qk
