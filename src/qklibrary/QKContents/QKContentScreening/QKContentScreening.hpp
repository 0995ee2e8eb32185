#pragma once

// The screening content: a standard modal content asking for a vote of one to five stars, with a
// later button and a vote button that is enabled once a star is chosen.
//
// Params of `new_` (stack, params; absent counts as empty; defaults: QKContentFeedbackDefaultData):
// `stylesheet` (a table, or a module path that is localised), `title` (a localisation key), `stars`
// (a list of {label, action}: the label a localisation key shown when that star is the vote, the
// action an action record {config, params, passContentStack} or a function). The remote table
// "QKContentScreeningConfig" (read once per run, when the module is first used) may carry `message`
// (wins over `title`) and `starsConfig`, a list of {label, action name} that replaces the stars:
// each entry takes its label, else that of the star in its place; "rateAction" and "thankAction"
// name the module's own actions (whose `params.stylesheet` becomes the rating style sheet of the
// stars given, for every later use too), any other name rates at once (`directRate`), no name keeps
// the action of the star in its place. An entry past the given stars that lacks a label or an action
// is dropped with a warning; a `starsConfig` that is no list is ignored with a warning.
//
// Shown (started by its stack): the back key runs the later action at once, also while the box is
// still scaling in; the stack's touch is locked until the box has scaled in. A touch on a star in
// any phase chooses it (a finger dragged across the stars chooses the one under it at every move).
// Later (button or back key): the delay signals, then the finish. Vote: the accept signals and the
// finish, after which the star's action runs: a function is called without arguments; a record's
// target is pushed and started on the `contentStack` of its `params`, else on this content's stack
// when `passContentStack` is true, else its module (a path is loaded first) is built with `new`
// (`params`). A record whose `config` is a function is not run here (a warning says so).

#include <memory>
#include <string>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKContentStack;
class QKStateButton;
class StateImage;

class QKContentScreening : public Group {
public:
    static constexpr const char* kModulePath = "QKContents.QKContentScreening.QKContentScreening";
    static constexpr const char* kDefaultDataPath = "QKContents.QKContentScreening.QKContentScreeningDefaultData";
    static constexpr const char* kStylesheetPath = "QKContents.QKContentScreening.QKContentScreeningStylesheet";
    static constexpr const char* kConfigTable = "QKContentScreeningConfig";

    static std::shared_ptr<QKContentScreening> new_(const std::shared_ptr<QKContentStack>& stack,
                                                    const TablePtr& params);
    // The module's own actions of this run: `rateAction` and `thankAction` are records shared by
    // every use; `directRate` calls `rateAndNotify` of QKRate.
    static TablePtr rateAction();
    static TablePtr thankAction();
    static Function directRate();
    // The star list that a remote `starsConfig` makes of `base` (answers `base` without one).
    static TablePtr mergedStars(const TablePtr& base);
    static Value module();
    static TablePtr defaultData();
    static void defineModules(const std::string& libPath);

    std::string typeName() const override { return "QKContentScreening"; }

    bool active() const { return active_; }
    int selectedIndex() const { return selectedIndex_; }
    const TablePtr& params() const { return params_; }
    const TablePtr& starsParams() const { return starsParams_; }
    const std::vector<std::shared_ptr<StateImage>>& stars() const { return stars_; }
    const GroupPtr& starsGroup() const { return starsGroup_; }
    const DisplayObjectPtr& titleText() const { return title_; }
    const DisplayObjectPtr& starText() const { return starText_; }
    const DisplayObjectPtr& laterButton() const { return laterButton_; }
    const std::shared_ptr<QKStateButton>& confirmButton() const { return confirmButton_; }
    const DisplayObjectPtr& background() const { return background_; }
    const GroupPtr& boxGroup() const { return boxGroup_; }
    // The styled box of a style sheet with `boxParams`; null when the box is the sheet's image.
    const DisplayObjectPtr& box() const { return box_; }

    // Stars 1 to n on, the rest off; the star text shows star n's label (n = 0 leaves it); the vote
    // button is enabled for n > 0.
    void selectIndex(int n);
    void later();
    void vote();
    void deactivate();
    // The standard finish on the content's stack; the callback (may be nil) runs once it has left.
    void finish(const Value& callback);

private:
    QKContentScreening() = default;
    void onStart(const std::shared_ptr<QKContentStack>& stack);
    void onStop();
    void playButtonSound() const;
    bool touchStar(int index);
    void runAction(const Value& action) const;

    bool active_ = false;
    int selectedIndex_ = 0;
    TablePtr params_;
    TablePtr starsParams_;
    Value buttonSound_;
    std::weak_ptr<QKContentStack> contentStack_;
    std::vector<std::shared_ptr<StateImage>> stars_;
    std::vector<Subscription> starTouches_;
    GroupPtr starsGroup_, boxGroup_;
    DisplayObjectPtr title_, starText_, laterButton_, background_, box_;
    std::shared_ptr<QKStateButton> confirmButton_;
    Function backKeyListener_;
};

}  // namespace qk
