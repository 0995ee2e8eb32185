#pragma once

// A row of two-state buttons of which one is selected. Each entry of `buttonsParams` is a pair of
// state-button state options, the selected look first and the deselected look second; button i is
// a state button of the style factory at ((i - 1) x `buttonOffset`.x, (i - 1) x `buttonOffset`.y)
// (offset {x 100, y 0}), in state 1 (selected) when i is `initialIndex` [1], else state 2. The
// release handlers of the looks are wrapped in place: the selected look's first tries to deselect
// its button (which never leaves no button selected), the deselected look's first selects its
// button, each then calls the caller's handler. `onSelectButton` and `onDeselectButton` get the
// button and its index; nothing is called at creation.

#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKStateButton.hpp"

namespace qk {

class QKRadioButtons;
using QKRadioButtonsPtr = std::shared_ptr<QKRadioButtons>;

class QKRadioButtons : public Group {
public:
    static constexpr const char* kModuleName = "QKRadioButtons";

    static QKRadioButtonsPtr new_(const TablePtr& options);

    std::string typeName() const override { return "GroupObject"; }
    const std::vector<QKStateButtonPtr>& buttons() const { return buttons_; }

    // A button is given as its index (from 1) or as the button itself; anything else does nothing.
    void selectButton(const Value& buttonOrIndex);
    void deselectButton(const Value& buttonOrIndex, bool force = false);
    void deselectAllButtons();
    int selectedButtonsCount() const;

private:
    int indexOf(const Value& buttonOrIndex) const;

    std::vector<QKStateButtonPtr> buttons_;
    Function onSelect_, onDeselect_;
};

namespace QKRadioButtonsModule {
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace QKRadioButtonsModule

}  // namespace qk
