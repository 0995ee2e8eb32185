#pragma once

// The rating content: a standard modal content with one message and up to three buttons, rate now
// ("rateButton"), later ("rateLaterButton") and never ("rateCancelButton").
//
// Params of `new_` (stack, params; absent counts as empty; missing keys are filled from
// QKContentRatingDefaultData): `stylesheet` (a table, or a module path that is localised) and
// `rateAlert` (texts by key: "message" and one per button id; by default the game's
// QKRatingConfig).
//
// The remote table "QKContentRatingConfig" is read once per run, when the module is first used:
// `buttonsOrder` (the ids from left to right, ids left out are not shown; a value that is no list is
// ignored with a warning, an entry that names no button is skipped with a warning), `backKeyClosure`
// (the id whose action the back key runs; anything else means later) and `texts`. The texts shown
// are the remote ones, each key missing there taken from the `rateAlert` of the first content made
// in the run that has it (the merged record lives for the run). A button whose text is missing is
// left out without a gap; a missing message shows an empty title. Texts are localisation keys.
//
// Shown (started by its stack): the stack's touch and the back key are locked until the box has
// scaled in. Each button plays the click, runs its rate call and hit (QKContentRatingLib) and
// finishes the content; the back key does what its button does. Stopped from outside, it only
// deactivates and sends the stop signal.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKContentStack;

class QKContentRating : public Group {
public:
    static constexpr const char* kModulePath = "QKContents.QKContentRating.QKContentRating";
    static constexpr const char* kDefaultDataPath = "QKContents.QKContentRating.QKContentRatingDefaultData";
    static constexpr const char* kStylesheetPath = "QKContents.QKContentRating.QKContentRatingStylesheet";
    static constexpr const char* kConfigTable = "QKContentRatingConfig";
    static constexpr const char* kRateButton = "rateButton";
    static constexpr const char* kLaterButton = "rateLaterButton";
    static constexpr const char* kNeverButton = "rateCancelButton";

    static std::shared_ptr<QKContentRating> new_(const std::shared_ptr<QKContentStack>& stack, const TablePtr& params);
    static Value module();
    static TablePtr stylesheet();
    static TablePtr defaultData();
    // The texts of this run as merged so far.
    static TablePtr texts();
    static void defineModules(const std::string& libPath);

    std::string typeName() const override { return "QKContentRating"; }

    bool active() const { return active_; }
    const TablePtr& params() const { return params_; }
    const DisplayObjectPtr& background() const { return background_; }
    const GroupPtr& boxGroup() const { return boxGroup_; }
    const DisplayObjectPtr& messageText() const { return message_; }
    const GroupPtr& buttonsGroup() const { return buttonsGroup_; }
    // The buttons shown, left to right, with their ids.
    const std::vector<std::pair<std::string, GroupPtr>>& buttons() const { return buttons_; }
    // The button of an id, or null when it is not shown.
    GroupPtr button(const std::string& id) const;
    // The id whose action the back key runs.
    const std::string& backKeyButton() const { return backKeyButton_; }

    // The action of a button id (rate, later or never), as a release of that button runs it.
    void press(const std::string& id);
    void deactivate();
    // The standard finish on the content's stack; the callback (may be nil) runs once it has left.
    void finish(const Value& callback);

private:
    QKContentRating() = default;
    void onStart(const std::shared_ptr<QKContentStack>& stack);
    void onStop();
    void unlockBackKey();

    bool active_ = false;
    TablePtr params_;
    Value buttonSound_;
    std::weak_ptr<QKContentStack> contentStack_;
    DisplayObjectPtr background_, message_;
    GroupPtr boxGroup_, buttonsGroup_;
    std::vector<std::pair<std::string, GroupPtr>> buttons_;
    std::string backKeyButton_;
    Function backKeyListener_;
};

}  // namespace qk
