#pragma once

// The update-required screen: a box with a title, an Update button that opens the app's store page
// and, when the content may be closed, a Later button. A standard modal content: a touch lock over
// the screen plus 8 units, a fade and an "outBack" scale of its box on the way in, a scale to 0.001
// and a fade on the way out. While it is shown it keeps its content stack in front of everything
// beside it (every 150 ms), and its Later action is the top back-key listener: the back key closes
// it only when it may be closed, and otherwise just plays the button sound.
//
// Parameters of `new_`: `callback` (result "later" or "update", after the finish animation),
// `finishStack` (the finish also stops the stack and removes it from the display), `canClose`
// (absent counts as false), `title`, `stylesheet`; defaults from the game's
// `QKContentBlockedVersionConfig` over the content's default data.
//
// Its boxes, texts and buttons come from the style factory, reached by name ("qklibrary.QKStyle").

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKContentStack;

class QKContentBlockedVersion : public Group {
public:
    static std::shared_ptr<QKContentBlockedVersion> new_(const std::shared_ptr<QKContentStack>& stack,
                                                         const TablePtr& params);
    // The module table {new}.
    static Value module();
    // The style sheet and the default data, as their modules answer them.
    static TablePtr stylesheet();
    static TablePtr defaultData();
    // Registers the content and its two sibling modules under the library path.
    static void defineModules(const std::string& libPath);

    std::string typeName() const override { return "QKContentBlockedVersion"; }

    bool active() const { return active_; }
    bool canClose() const { return canClose_; }
    const GroupPtr& boxGroup() const { return boxGroup_; }
    const DisplayObjectPtr& confirmButton() const { return confirmButton_; }
    const DisplayObjectPtr& laterButton() const { return laterButton_; }
    const DisplayObjectPtr& title() const { return title_; }

    void later();
    void update();
    void deactivate();
    void finish(const std::shared_ptr<QKContentStack>& stack, const std::string& result);

private:
    QKContentBlockedVersion() = default;
    void onStart(const std::shared_ptr<QKContentStack>& stack);
    void onStop();
    void playButtonSound() const;

    bool active_ = false;
    bool canClose_ = false;
    bool finishStack_ = false;
    Value callback_;
    Value buttonSound_;
    std::weak_ptr<QKContentStack> contentStack_;
    GroupPtr boxGroup_;
    DisplayObjectPtr title_, laterButton_, confirmButton_;
    Function backKeyListener_;
};

}  // namespace qk
