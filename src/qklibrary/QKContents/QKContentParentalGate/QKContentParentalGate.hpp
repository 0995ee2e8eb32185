#pragma once

// The grown-up check: a standard modal content that asks for the sum of two numbers ("%02d + %02d =
// ", the sum a whole number from 10 to 99 drawn with the engine's shared generator, the first addend
// from 1 to sum - 1), with a keypad of the digits and an erase key, and a close button. Two typed
// digits end it: right calls `onRightAnswerEvent`, wrong `onWrongAnswerEvent`; the close button
// `onCloseEvent`; each after the finish animation. The back key closes it with no callback, and
// does nothing while the box is still scaling in (it is locked by the content until then).
//
// Parameters of `new_` (may be absent): `stylesheet` (default: the default data's, written into the
// params), the three callbacks. Its boxes, texts, images and buttons come from the style factory,
// reached by name ("qklibrary.QKStyle").

#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKContentStack;

class QKContentParentalGate : public Group {
public:
    static constexpr const char* kModulePath = "QKContents.QKContentParentalGate.QKContentParentalGate";

    static std::shared_ptr<QKContentParentalGate> new_(const std::shared_ptr<QKContentStack>& stack,
                                                       const TablePtr& params);
    static Value module();
    static TablePtr stylesheet();
    static TablePtr defaultData();
    static void defineModules(const std::string& libPath);

    std::string typeName() const override { return "QKContentParentalGate"; }

    bool active() const { return active_; }
    int correctAnswer() const { return correctAnswer_; }
    const std::string& question() const { return question_; }
    const std::string& answer() const { return answer_; }
    const GroupPtr& boxGroup() const { return boxGroup_; }
    const DisplayObjectPtr& answerText() const { return answerText_; }
    // The digit keys 0 to 9 by digit, the erase key (null when the style sheet has none) and the
    // close button.
    const DisplayObjectPtr& digitKey(int digit) const { return digitKeys_.at(static_cast<std::size_t>(digit)); }
    const DisplayObjectPtr& eraseKey() const { return eraseKey_; }
    const DisplayObjectPtr& closeButton() const { return closeButton_; }

    void pressDigit(int digit);
    void pressErase();
    void checkAnswer(const std::string& text);
    void deactivate();
    // The standard finish on the content's stack; the callback (may be nil) runs once it has left.
    void finish(const Value& callback);

private:
    QKContentParentalGate() = default;
    void onStart(const std::shared_ptr<QKContentStack>& stack);
    void onStop();
    void playButtonSound() const;
    void showAnswer();
    void unlockBackKey();

    bool active_ = false;
    int correctAnswer_ = 0;
    std::string question_;
    std::string answer_;
    TablePtr params_;
    Value buttonSound_;
    std::weak_ptr<QKContentStack> contentStack_;
    GroupPtr boxGroup_;
    DisplayObjectPtr answerText_, eraseKey_, closeButton_;
    std::vector<DisplayObjectPtr> digitKeys_ = std::vector<DisplayObjectPtr>(10);
    Function backKeyListener_;
};

}  // namespace qk
