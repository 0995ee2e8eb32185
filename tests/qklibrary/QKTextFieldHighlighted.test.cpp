/*
 * Edits a field that moves into a popup on a content stack for as long as it is being edited. A
 * tap puts the field into the popup and locks input during the fly-in; on arrival the lock is
 * lifted and the native input opens, and return submits the text and hands the field back to its
 * group. The tests run the loop by hand to look at the states between these steps, and check that
 * neither a completed nor an interrupted flight leaves a lock behind.
 */
#include "qklibrary/QKTextFieldHighlighted.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/Engine.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKTextFieldInputHighlightPopup.hpp"
#include "qklibrary/QKTouchLocker.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

class QKTextFieldHighlightedTest : public ::testing::Test {
protected:
    // The content stack is made and started before the field, since the highlight parameters hand
    // it over at construction. The field belongs to a group on the stage, so its return to that
    // group can be checked.
    QKTextFieldHighlightedTest() {
        static std::atomic<int> counter{0};
        dataDir = test::processTempDir("qk-textfield-hl-" + std::to_string(counter++));
        EngineOptions options;
        options.dataDir = dataDir.string();
        engine = std::make_unique<Engine>(options);
        stack = QKContentStack::new_();
        QKGameObject::of(Value(std::static_pointer_cast<Group>(stack)))->start();
        parent = std::make_shared<Group>();
        engine->stage().insert(parent);
        QKTextFieldOptions o;
        o.x = 40;
        o.y = 400;
        o.group = parent;
        o.onSubmitCallback = [this](QKTextField&, const std::string& text) { submitted.push_back(text); };
        HighlightTextFieldParams highlight;
        highlight.contentStack = stack;
        field = QKTextFieldHighlighted::new_(o, highlight);
        QKGameObject::of(Value(std::static_pointer_cast<Group>(field)))->start();
    }
    // The field and the stack are released while the engine still exists, and the directory goes
    // last.
    ~QKTextFieldHighlightedTest() override {
        field.reset();
        stack.reset();
        engine.reset();
        std::filesystem::remove_all(dataDir);
    }
    TextInputs& inputs() { return engine->native().textInputs(); }
    bool back() { return engine->runtime().dispatchKey("back", "up"); }
    // Covers two separate locks, so false proves that both are released, while true proves only
    // that at least one is held.
    bool locked() const {
        return QKTouchLocker::touchLock(stack) != nullptr || QKBackKeyListeners::getSharedInstance()->isLocked();
    }

    std::filesystem::path dataDir;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<QKContentStack> stack;
    GroupPtr parent;
    std::shared_ptr<QKTextField> field;
    std::vector<std::string> submitted;
};

TEST_F(QKTextFieldHighlightedTest, TheFieldFliesUpIsEditedAndFliesBack) {
    field->tap();
    auto popup = QKTextFieldHighlighted::textFieldInputHolder(*field);
    ASSERT_TRUE(popup);
    EXPECT_EQ(stack->getAmountContents(), 1);
    EXPECT_EQ(field->parent(), popup.get());
    EXPECT_TRUE(locked()) << "the fly-in locks touch and the back key";
    EXPECT_EQ(field->nativeTextField(), nullptr) << "the input opens on arrival";
    // The back key during the fly-in does nothing.
    back();
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(submitted.empty());
    // 200 ms are enough for the fly-in to finish; the other test shows it still locked after 50.
    engine->loop().runFor(200);
    EXPECT_FALSE(locked());
    EXPECT_EQ(popup->getProperty("active"), Value(true));
    EXPECT_EQ(popup->getProperty("textField"), Value(std::static_pointer_cast<Group>(field)));
    EXPECT_EQ(popup->getProperty("contentStack"), Value(std::static_pointer_cast<Group>(stack)));
    EXPECT_TRUE(popup->getProperty("finish").isFunction());
    EXPECT_NEAR(popup->background()->getProperty("alpha").asNumber(), 0.8, 1e-9);
    ASSERT_TRUE(field->nativeTextField());
    inputs().typeText("me");
    inputs().pressReturn();
    EXPECT_EQ(submitted, std::vector<std::string>{"me"});
    // The field is back in its group as soon as return is pressed, before the loop runs on to
    // empty the stack.
    EXPECT_EQ(field->parent(), parent.get());
    EXPECT_FALSE(field->isEditing());
    engine->loop().runFor(300);
    EXPECT_TRUE(stack->isEmpty());
    EXPECT_FALSE(locked());
    // The position is relative to the parent group, so these are the values given in the fixture,
    // reached again after the flight.
    EXPECT_NEAR(field->x(), 40, 1e-6);
    EXPECT_NEAR(field->y(), 400, 1e-6);
    // Back in its parent after the edit, the field goes with the parent: neither the popup nor the
    // field's own callbacks keep it.
    const std::weak_ptr<QKTextField> weakField = field;
    const std::weak_ptr<QKTextFieldInputHighlightPopup> weakPopup = popup;
    // The test's own strong pointers must go first, and the group must leave the stage, which
    // would otherwise keep it and the field alive.
    popup.reset();
    field.reset();
    parent->removeSelf();
    parent.reset();
    EXPECT_TRUE(weakPopup.expired());
    EXPECT_TRUE(weakField.expired());
}

TEST_F(QKTextFieldHighlightedTest, APopupStoppedInItsFlyInLeavesNothingLocked) {
    field->tap();
    auto popup = QKTextFieldHighlighted::textFieldInputHolder(*field);
    ASSERT_TRUE(popup);
    engine->loop().runFor(50);
    ASSERT_TRUE(locked());
    // Takes the popup off mid-flight. The locks must be released by the stop itself, because the
    // arrival that normally lifts them will not come.
    static_cast<void>(stack->popOrStopContent(popup));
    EXPECT_FALSE(locked());
    // Runs well past the time of the whole fly-in, so a late completion that locked again or
    // opened the input would show up.
    engine->loop().runFor(300);
    EXPECT_FALSE(locked());
    EXPECT_EQ(field->nativeTextField(), nullptr) << "a stopped popup opens no input";
}

}  // namespace
}  // namespace qk
