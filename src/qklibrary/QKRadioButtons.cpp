/*
 * Builds a group of state buttons and keeps their states in step, where state 1 means selected and
 * state 2 deselected. No selected index is stored: the current choice is read from the buttons
 * themselves. A release runs the wrapped handler of the look, which calls `selectButton` or
 * `deselectButton` on the group and then the caller's handler. Selecting first clears the whole
 * group, then switches one button on.
 */
#include "qklibrary/QKRadioButtons.hpp"

#include "platform/OptionReader.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk {

namespace {

// The look's release handler, wrapped to run `first` on the radio group before the caller's own.
void wrapRelease(const TablePtr& look, const std::weak_ptr<QKRadioButtons>& group, int index, bool select) {
    // Read before the field is overwritten, since the wrapper replaces it in the caller's own
    // table. A look table used for two buttons would therefore be wrapped twice and act on both,
    // so each button needs its own tables.
    const Value callers = look->get("onRelease");
    // The group is captured weakly because it owns the buttons built from these looks; a strong
    // capture could form a cycle that keeps the group alive. Once the group is gone, only the
    // caller's handler runs.
    look->set("onRelease", Function([group, index, select, callers](const Values& a) -> Values {
                  if (auto g = group.lock()) {
                      if (select) g->selectButton(Value(index));
                      else g->deselectButton(Value(index));
                  }
                  if (callers.isFunction()) return callers.asFunction()(a);
                  return {};
              }));
}

}  // namespace

QKRadioButtonsPtr QKRadioButtons::new_(const TablePtr& options) {
    const TablePtr opts =
        QKStyle::fillDefaults(options, Table::make({{"buttonsParams", Value(Table::make())},
                                                    {"buttonOffset", Value(Table::make({{"x", 100}, {"y", 0}}))},
                                                    {"initialIndex", 1}}));
    auto group = std::make_shared<QKRadioButtons>();
    // Anything but a function becomes an empty Function, which the select and deselect methods
    // test before calling.
    group->onSelect_ = opts->get("onSelectButton").isFunction() ? opts->get("onSelectButton").asFunction() : Function();
    group->onDeselect_ =
        opts->get("onDeselectButton").isFunction() ? opts->get("onDeselectButton").asFunction() : Function();
    const double ox = opts->get("buttonOffset")["x"].numberOr(100), oy = opts->get("buttonOffset")["y"].numberOr(0);
    const Value initial = opts->get("initialIndex");
    const Value params = opts->get("buttonsParams");
    const Values pairs = params.isTable() ? params.asTable()->listValues() : Values{};
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        // Positions count from 1 for callers while `k` counts from 0, so `buttons_[i - 1]` is
        // button i throughout.
        const int i = static_cast<int>(k) + 1;
        const Value selected = pairs[k][1], deselected = pairs[k][2];
        if (!selected.isTable() || !deselected.isTable())
            throw Error("QKRadioButtons: buttonsParams[" + std::to_string(i) +
                        "] must hold the selected and the deselected button options");
        wrapRelease(selected.asTable(), group, i, false);
        wrapRelease(deselected.asTable(), group, i, true);
        // With three pairs, `initialIndex` 2 and the default offset, the states are 2, 1, 2 and
        // the x positions 0, 100, 200. An `initialIndex` that matches no position leaves every
        // button deselected at the start.
        auto button = QKStyle::newStateButton(Table::make({{"states", Value(Table::list({selected, deselected}))},
                                                           {"initialState", initial == Value(i) ? 1 : 2},
                                                           {"x", (i - 1) * ox},
                                                           {"y", (i - 1) * oy}}));
        group->insert(button);
        group->buttons_.push_back(button);
    }
    return group;
}

// Answers a position from 1, or 0 for no match, which callers must test before using `i - 1`.
int QKRadioButtons::indexOf(const Value& buttonOrIndex) const {
    if (const auto number = numberIn(buttonOrIndex)) {
        // Fractions are cut off before the range check: with three buttons, 2.9 gives 2, while 0.5
        // and 4 both give 0.
        const std::optional<int> i = asWhole(*number, Whole::Truncate);
        return i && *i >= 1 && static_cast<std::size_t>(*i) <= buttons_.size() ? *i : 0;
    }
    const auto button = buttonOrIndex.as<QKStateButton>();
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i] == button) return static_cast<int>(i) + 1;
    return 0;
}

void QKRadioButtons::selectButton(const Value& buttonOrIndex) {
    const int i = indexOf(buttonOrIndex);
    if (i == 0) return;
    // This also clears button i when it is already selected, so selecting it again fires
    // `onDeselect_` and then `onSelect_`. While `onDeselect_` runs from here, no button is
    // selected.
    deselectAllButtons();
    buttons_[i - 1]->setState(Value(1));
    if (onSelect_) onSelect_({Value(buttons_[i - 1]), Value(i)});
}

void QKRadioButtons::deselectButton(const Value& buttonOrIndex, bool force) {
    const int i = indexOf(buttonOrIndex);
    if (i == 0) return;
    const auto& button = buttons_[i - 1];
    if (button->currentStateIndex() == 2) return;
    // The button is known to be selected by now, so a count of 1 means it is the last one and it
    // stays on unless forced.
    if (!force && selectedButtonsCount() <= 1) return;
    button->setState(Value(2));
    if (onDeselect_) onDeselect_({Value(button), Value(i)});
}

void QKRadioButtons::deselectAllButtons() {
    // Forced, because otherwise the last selected button would stay on: from states 1, 2, 2,
    // selecting button 3 would end in 1, 2, 1.
    for (std::size_t i = 0; i < buttons_.size(); ++i) deselectButton(Value(static_cast<int>(i) + 1), true);
}

int QKRadioButtons::selectedButtonsCount() const {
    int n = 0;
    for (const auto& b : buttons_) n += b->currentStateIndex() == 1 ? 1 : 0;
    return n;
}

namespace QKRadioButtonsModule {

Value makeModule() {
    auto module = Table::make();
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(QKRadioButtons::new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + QKRadioButtons::kModuleName,
                                   [](const std::string&) { return makeModule(); });
}

}  // namespace QKRadioButtonsModule
}  // namespace qk
