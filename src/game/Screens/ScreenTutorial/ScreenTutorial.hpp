#pragma once

// The tutorial, the modal overlay scene "Screens.ScreenTutorial.ScreenTutorial" (the global
// `tutorialScreenQuillFile` names it): the instruction pages of the general style sheet's
// `tutorial` list, one at a time in a 300 x 400 box over the dimmer, with the counter "i/N" (text
// style 3) 46 units above the box's lower edge.
//
// States 1 to N show page i (its image at the box's centre; the old page is removed before the next
// is made); the input "next" leads from i to i + 1. State N + 1 stores "didShowTutorial" = true and
// calls the show parameters' `callback` when there is one (the tutorial then stays, with no page),
// else closes. Every input is ignored there. An input fed while a state is being entered waits until
// that has finished.
//
// - create: reads `callback`, builds the view and enters page 1.
// - will-enter hides the banner; enter adds the touch listener and the back-key entry; exit takes
//   them off and shows the banner again at the bottom centre.
// - a touch acts on "began" only: the click sound and "next"; the touch is taken. Other phases pass.
// - the back key (and the end without a callback): touches swallowed from then on, the click sound,
//   and the overlay hides with "crossFade" over 500 ms. "didShowTutorial" is written only by the end.
// Loading the module loads the general sound group and sets `kInputNext` = "next" and
// `kInputPrevious` = "previous".

#include <deque>
#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/scene/SceneManager.hpp"

namespace qk::game {

class ScreenTutorial : public Scene {
public:
    static constexpr const char* kModuleName = "Screens.ScreenTutorial.ScreenTutorial";
    static constexpr const char* kDidShowTutorialKey = "didShowTutorial";
    static constexpr const char* kInputNext = "next";
    static constexpr const char* kInputPrevious = "previous";
    static constexpr double kBoxWidth = 300;
    static constexpr double kBoxHeight = 400;
    static constexpr double kCloseTime = 500;

    static std::shared_ptr<ScreenTutorial> create();
    static void defineModule();

    std::string typeName() const override { return "ScreenTutorial"; }

    // The touch handler: true when the touch was taken.
    bool touchEvent(const Value& event);
    void backButtonEvent();
    void enableUI();
    void disableUI();
    // Feeds an input to the state machine.
    void input(const std::string& name);

    int pageCount() const { return pages_; }
    // 1 to N for a page, N + 1 at the end.
    int state() const { return state_; }
    const DisplayObjectPtr& box() const { return box_; }
    const DisplayObjectPtr& label() const { return label_; }
    const DisplayObjectPtr& currentTutorial() const { return currentTutorial_; }
    const DisplayObjectPtr& touchSwallower() const { return touchSwallower_; }

protected:
    void createScene(const TablePtr& event) override;
    void willEnterScene(const TablePtr& event) override;
    void enterScene(const TablePtr& event) override;
    void exitScene(const TablePtr& event) override;

private:
    ScreenTutorial() = default;
    void enterState(int state);
    void exitState(int state);
    void drainInputs();

    int pages_ = 0;
    int state_ = 0;
    bool entering_ = false;
    std::deque<std::string> inputs_;
    TablePtr pageStyles_;
    Value callback_;
    DisplayObjectPtr box_, label_, currentTutorial_, touchSwallower_;
    Function touchEventClosure_, backButtonEventClosure_;
    Subscription touch_, backKey_;
};

}  // namespace qk::game
