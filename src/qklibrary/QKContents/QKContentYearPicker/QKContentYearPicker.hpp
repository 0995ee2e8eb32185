#pragma once

// The birth-year question: a standard modal content with a wheel of years, a separator line at a
// target age, a Confirm button and the privacy-policy and terms-of-service links under the box.
// Confirm with a year in focus plays the button sound, calls `onConfirm` (year) at once and then
// closes the content; with the separator in focus it does nothing at all. Nothing else closes it:
// while it is shown the back key asks whether to leave the app (the exit confirmation of the
// back-key stack goes on top when it starts and leaves when it is deactivated). The back key is
// locked, the content its token, until the box has scaled in.
//
// The wheel lists the years Y - 100 to Y of the local calendar's current year Y, ascending, with
// the separator "----" directly before Y - `targetAge` (102 entries). It rests on the separator
// at first. The arrows above and below it focus the entry before or after the focused one; at
// the ends they keep the focus where it is, and a press while the wheel is snapping is ignored.
//
// Parameters of `new_` (may be absent): `stylesheet` (default: the default data's, written into
// the params), `targetAge` (15; a whole number from 0 to 100, else "QKContentYearPicker:
// `targetAge` must be a whole number from 0 to 100, got <value>"), `onConfirm`.
//
// The subtitle (the question) stays one line inside the box: a longer text is shrunk to the box's
// width less 16 units on each side.
//
// Ownership: the content owns its wheel group, the wheel's paged scroll container (running from
// `new_` on; the content's stop stops it) and its buttons; every callback holds it weakly.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKContentStack;
class ScrollPages;
class LineMosaicSnapScroll;

class QKContentYearPicker : public Group {
public:
    static constexpr const char* kModulePath = "QKContents.QKContentYearPicker.QKContentYearPicker";
    static constexpr const char* kSeparator = "----";
    static constexpr int kDefaultTargetAge = 15;

    static std::shared_ptr<QKContentYearPicker> new_(const std::shared_ptr<QKContentStack>& stack,
                                                     const TablePtr& params);
    static Value module();
    static TablePtr stylesheet();
    static TablePtr defaultData();
    static void defineModules(const std::string& libPath);

    // The wheel's entries for a current year and a target age: the years as numbers and the
    // separator text at position 101 - targetAge (counted from 1). Raises as `new_` does for a
    // target age outside 0 to 100.
    static std::vector<Value> yearList(int currentYear, int targetAge);

    std::string typeName() const override { return "QKContentYearPicker"; }

    bool active() const { return active_; }
    const TablePtr& params() const { return params_; }
    const TablePtr& sheet() const { return stylesheet_; }
    const GroupPtr& boxGroup() const { return boxGroup_; }
    // The wheel group (its fields `ageScroll` and `getYear` serve the dynamic face), its scroll
    // container and that container's snapping controller.
    const GroupPtr& yearPicker() const { return yearPicker_; }
    const std::shared_ptr<ScrollPages>& ageScroll() const { return ageScroll_; }
    std::shared_ptr<LineMosaicSnapScroll> controller() const;
    const DisplayObjectPtr& subTitle() const { return subTitle_; }
    const GroupPtr& confirmButton() const { return confirmButton_; }
    const GroupPtr& upArrow() const { return upArrow_; }
    const GroupPtr& downArrow() const { return downArrow_; }
    const GroupPtr& legalLinks() const { return legalLinks_; }

    // The year in focus, or nothing while the separator is.
    std::optional<int> getYear() const;
    // The Confirm button's and the arrows' actions.
    void confirm();
    void focusPrevious();
    void focusNext();

    void deactivate();
    // The standard finish on the content's stack; the callback (may be nil) runs once it has left.
    void finish(const Value& callback);

private:
    QKContentYearPicker() = default;
    void buildWheel(const std::vector<Value>& years);
    void onStart(const std::shared_ptr<QKContentStack>& stack);
    void onStop();
    void playButtonSound() const;
    void unlockBackKey();

    bool active_ = false;
    bool confirmExitShown_ = false;
    TablePtr params_;
    TablePtr stylesheet_;
    Value buttonSound_;
    std::weak_ptr<QKContentStack> contentStack_;
    GroupPtr boxGroup_;
    GroupPtr yearPicker_;
    std::shared_ptr<ScrollPages> ageScroll_;
    std::vector<TablePtr> builders_;
    DisplayObjectPtr subTitle_;
    GroupPtr confirmButton_, upArrow_, downArrow_, legalLinks_;
};

}  // namespace qk
