/*
 * Drives a text field on an engine that has its own temporary data directory, through direct
 * calls, touches on the stage and text fed to the engine's inputs. The fixture's make places a
 * field on the stage and collects in submitted what its submit callback receives; a test then
 * starts it, opens an edit by a tap and ends it in one of several ways. Return, a line break, the
 * back key, lost focus and a cancel call all submit, while stop ends the edit silently. The same
 * operations are also reached by property name and through the module's options table.
 */
#include "qklibrary/QKTextField.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/Engine.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/Error.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

class QKTextFieldTest : public ::testing::Test {
protected:
    // The static counter gives each fixture in this process a directory of its own. The options
    // carry the path into the engine, so the directory is chosen before the engine is made.
    QKTextFieldTest() {
        static std::atomic<int> counter{0};
        dataDir = test::processTempDir("qk-textfield-" + std::to_string(counter++));
        EngineOptions options;
        options.dataDir = dataDir.string();
        engine = std::make_unique<Engine>(options);
    }
    // The order matters: the field goes while its engine still exists, and the directory is
    // removed only once the engine is gone. Leaving the resets to the members would destroy the
    // engine after this body, and so after remove_all.
    ~QKTextFieldTest() override {
        field.reset();
        engine.reset();
        std::filesystem::remove_all(dataDir);
    }
    TextInputs& inputs() { return engine->native().textInputs(); }
    // Overwrites the position and the submit callback of the given options. A second call replaces
    // only the fixture's pointer and does not take the earlier field off the stage, and all fields
    // made here append to the same submitted list.
    void make(QKTextFieldOptions o) {
        o.x = 160;
        o.y = 200;
        o.onSubmitCallback = [this](QKTextField&, const std::string& text) { submitted.push_back(text); };
        field = QKTextField::new_(std::move(o));
        engine->stage().insert(field);
    }
    // Both phases carry touch id 1 and the same point, so they count as one touch that never
    // moved.
    void tapAt(Point p) {
        engine->stage().touch({1, "began", p.x, p.y, 0});
        engine->stage().touch({1, "ended", p.x, p.y, 0});
    }
    // make leaves the field unstarted. Starting goes through the game object found for the field,
    // which is looked up by a value holding it as a Group.
    void start() { QKGameObject::of(Value(std::static_pointer_cast<Group>(field)))->start(); }
    void stop() { QKGameObject::of(Value(std::static_pointer_cast<Group>(field)))->stop(); }

    std::filesystem::path dataDir;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<QKTextField> field;
    std::vector<std::string> submitted;
};

TEST_F(QKTextFieldTest, TheDrawnTextTakesTapsBeforeTheStartTheTouchAreaOnlyAfter) {
    QKTextFieldOptions o;
    o.text = "name";
    o.yOffset = 30;  // the drawn text lies below the touch area
    make(o);
    // The centre of the drawn text is taken from its bounds on the stage rather than computed from
    // the options, so it does not depend on the font's size.
    const Bounds b = field->textArea()->contentBounds();
    const Point onText{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    // The field's own origin lies on the touch area, and the yOffset of 30 keeps it off the drawn
    // text, so each point hits one target only.
    const Point onArea = field->localToContent({0, 0});
    tapAt(onArea);
    EXPECT_FALSE(field->isEditing()) << "the touch area is dead before the start";
    tapAt(onText);
    EXPECT_TRUE(field->isEditing());
    ASSERT_TRUE(field->nativeTextField());
    EXPECT_EQ(field->nativeTextField()->kind(), TextInputKind::Field);
    // Cancelling closes the input but still submits the current text, here the untouched "name".
    field->cancelInputTextClosure();
    EXPECT_EQ(submitted, std::vector<std::string>{"name"});
    start();
    tapAt(onArea);
    EXPECT_TRUE(field->isEditing());
    // Stopping ends the input without the submit callback and kills every touch.
    stop();
    EXPECT_EQ(field->nativeTextField(), nullptr);
    EXPECT_EQ(inputs().focused(), nullptr);
    // The single entry is still the one from the cancelled first edit; stop added none.
    EXPECT_EQ(submitted.size(), 1u);
}

// Each case types its pieces one by one into a new field, because trimming and cutting happen on
// every piece and not just at the end.
TEST_F(QKTextFieldTest, TypedTextIsTrimmedCutAndEndedByALineBreak) {
    struct Case {
        const char* label;
        bool trim;
        std::optional<std::size_t> maxLength;
        std::vector<std::string> typing;
        std::string shown;      // the text once typed
        std::string submitted;  // what the submit callback gets
        std::string stored;     // the text after the edit
    };
    // With trimming, leading blanks vanish and later runs shrink to one space; the last space is
    // still there in the callback and goes only from the stored text. maxLength counts bytes: "a"
    // plus the two-byte character makes 3, so "b" is refused, while "ab" plus that character would
    // make 4, so the whole character is dropped. The piece with the line break is dropped
    // entirely, its "!" included.
    const Case cases[] = {
        {"trimWhitespace", true, {}, {"  ", "two", "   ", "words", "  "}, "two words ", "two words ", "two words"},
        {"maxLength 3 on multi-byte text", false, 3, {"a", "\xC3\xA9", "b"}, "a\xC3\xA9", "a\xC3\xA9", "a\xC3\xA9"},
        {"maxLength 3 never halves a character", false, 3, {"ab", "\xC3\xA9"}, "ab", "ab", "ab"},
        {"a line break ends the edit with the text before it", false, {}, {"hi", "!\nmore"}, "", "hi", "hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        submitted.clear();
        QKTextFieldOptions o;
        o.trimWhitespace = c.trim;
        o.maxLength = c.maxLength;
        make(o);
        start();
        field->tap();
        for (const auto& t : c.typing) inputs().typeText(t);
        // The line break case has already ended its edit during typing, so there is no input left
        // to compare or to press return in; its shown value stays unused.
        if (field->isEditing()) {
            EXPECT_EQ(field->text(), c.shown);
            EXPECT_EQ(field->nativeTextField()->text(), c.shown);
            inputs().pressReturn();
        }
        EXPECT_FALSE(field->isEditing());
        EXPECT_EQ(submitted, std::vector<std::string>{c.submitted});
        EXPECT_EQ(field->text(), c.stored);
        field->remove();
    }
}

TEST_F(QKTextFieldTest, TheBackKeyEndsTheEditAndAStartCallbackMayTakeOver) {
    make({});
    start();
    field->tap();
    inputs().typeText("abc");
    engine->runtime().dispatchKey("back", "down");
    engine->runtime().dispatchKey("back", "up");
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(submitted, std::vector<std::string>{"abc"});
    EXPECT_EQ(field->nativeTextField(), nullptr);

    // A start callback answering true leaves the field editing without an input; taps change nothing
    // until the input it opens has ended.
    submitted.clear();
    QKTextFieldOptions o;
    // Answering true tells the field that the callback takes over: the field counts as editing,
    // but opens no input of its own.
    o.onStartCallback = [](QKTextField&) { return true; };
    make(o);
    start();
    field->tap();
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->nativeTextField(), nullptr);
    field->tap();
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(submitted.empty());
    field->addEditableTextField();
    // Losing focus ends the edit like return does, and submits once although nothing was typed.
    inputs().setFocus(nullptr);  // the input loses its focus
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(submitted.size(), 1u);
}

// The text has five bytes but four characters, and four stars are drawn, so the masking counts
// characters, unlike maxLength. Children are numbered from 1, which makes the drawn text the
// second child of the text area.
TEST_F(QKTextFieldTest, APasswordFieldDrawsStarsAndOpensASecureInput) {
    QKTextFieldOptions o;
    o.isPasswordField = true;
    o.text = "p\xC3\xA4ss";
    make(o);
    start();
    const auto* label = dynamic_cast<const TextObject*>(field->textArea()->child(2).get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "****");
    field->tap();
    ASSERT_TRUE(field->nativeTextField());
    EXPECT_TRUE(field->nativeTextField()->isSecure());
}

TEST_F(QKTextFieldTest, ItsOperationsAreFieldsCalledWithTheFieldFirst) {
    QKTextFieldOptions o;
    o.text = "old";
    make(o);
    const Value self(std::static_pointer_cast<Group>(field));
    // Looks the operation up by name and puts the field in front of the arguments. A missing
    // operation is recorded as a failure and gives an empty result, so the test goes on; an Error
    // thrown by the operation passes through to the caller.
    const auto call = [&](const char* name, Values args = {}) {
        const Value operation = field->getProperty(name);
        if (!operation.isFunction()) {
            ADD_FAILURE() << name << " is not a field";
            return Values{};
        }
        args.insert(args.begin(), self);
        return operation.asFunction()(args);
    };
    call("setText", {Value("new")});
    EXPECT_EQ(field->getProperty("text"), Value("new"));
    const auto* label = dynamic_cast<const TextObject*>(field->textArea()->child(2).get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "new") << "setText draws";
    call("addEditableTextField");
    EXPECT_TRUE(field->getProperty("nativeTextField").as<TextInput>());
    // A submitted phase ends the edit just as return would: the callback gets the text, the input
    // is cleared and the editing flag drops.
    call("handlerFunction", {Value(Table::make({{"phase", "submitted"}}))});
    EXPECT_EQ(submitted, std::vector<std::string>{"new"});
    EXPECT_TRUE(field->getProperty("nativeTextField").isNil());
    EXPECT_EQ(field->getProperty("isEditing"), Value(false));
    call("remove");
    EXPECT_FALSE(field->textArea()->isVisible());
    EXPECT_THROW(call("setText", {Value(Table::make())}), Error);
}

TEST_F(QKTextFieldTest, AFieldMadeInAGroupGoesWithTheGroup) {
    // Edited once and left in its group: the group is the only owner, so both go together.
    auto group = std::make_shared<Group>();
    std::weak_ptr<Group> weakGroup = group;
    QKTextFieldOptions o;
    o.group = group;
    // The pointer returned by new_ dies with this statement, so from here on only the group keeps
    // the field alive. Holding it in a shared_ptr, or using make, would spoil the expiry check
    // below.
    std::weak_ptr<QKTextField> weakField = QKTextField::new_(std::move(o));
    ASSERT_FALSE(weakField.expired());
    EXPECT_EQ(weakField.lock()->parent(), group.get());
    weakField.lock()->tap();
    inputs().typeText("me");
    inputs().pressReturn();
    group.reset();
    EXPECT_TRUE(weakGroup.expired());
    EXPECT_TRUE(weakField.expired());
}

}  // namespace
}  // namespace qk

namespace qk {
namespace {

TEST_F(QKTextFieldTest, TheModuleMakesAFieldFromAnOptionsTable) {
    // The prefix is joined with the module's own name, which gives the name required on the next
    // line.
    QKTextFieldModule::defineModule("qklibrary.");
    const Value module = QKRequire::require("qklibrary.QKTextField");
    ASSERT_TRUE(module.isTable());
    const Function make = module.asTable()->get("new").asFunction();
    std::vector<std::string> seen;
    auto options = Table::make(
        {{"text", "hi"}, {"maxLength", 4}, {"onSubmitCallback", Value(Function::fromVoid([&](const Values& a) {
                                                seen.push_back(arg(a, 1).stringOr("?"));
                                            }))}});
    const Values made = make.call(Value(options));
    ASSERT_FALSE(made.empty());
    auto made_field = made.front().as<QKTextField>();
    ASSERT_TRUE(made_field);
    made_field->tap();
    inputs().typeText("\xC3\xA9\xC3\xA9");
    inputs().pressReturn();
    EXPECT_EQ(seen, std::vector<std::string>{"hi\xC3\xA9"});

    // A background image behind the text and a mask over the inner group.
    const auto made_masked =
        make
            .call(Value(Table::make(
                {{"backgroundImageParams",
                  Value(Table::make({{"name", "assets/General/mask_life_bar.png"}, {"width", 120}, {"height", 30}}))},
                 {"maskParams",
                  Value(
                      Table::make({{"path", "assets/General/mask_life_bar.png"}, {"maskScaleX", 2}, {"maskX", 5}}))}})))
            .front()
            .as<QKTextField>();
    ASSERT_TRUE(made_masked);
    ASSERT_TRUE(made_masked->backgroundImage());
    EXPECT_EQ(made_masked->child(1), made_masked->backgroundImage()) << "the background comes first";
    EXPECT_EQ(made_masked->child(2), made_masked->innerGroup());
    EXPECT_EQ(made_masked->backgroundImage()->width(), 120);
    const GroupPtr& inner = made_masked->innerGroup();
    EXPECT_TRUE(inner->mask());
    // Only the x scale and x offset were given; the y values keep their defaults of 1 and 0
    // instead of following x.
    EXPECT_EQ(inner->maskScaleX(), 2);
    EXPECT_EQ(inner->maskScaleY(), 1);
    EXPECT_EQ(inner->maskX(), 5);
    EXPECT_EQ(inner->maskY(), 0);
    EXPECT_EQ(made_field->innerGroup()->mask(), nullptr);
    EXPECT_EQ(made_field->backgroundImage(), nullptr);
    try {
        make.call(Value(Table::make({{"maskParams", Value(Table::make({{"path", "assets/General/none.png"}}))}})));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "QKTextField.new: cant find the mask assets/General/none.png");
    }

    // A table is the wrong kind of value for the first three options. maskParams does take a
    // table, but this one is empty and names no mask path.
    for (const char* field : {"maxLength", "width", "font", "maskParams"}) {
        SCOPED_TRACE(field);
        auto bad = Table::make({{field, Value(Table::make())}});
        EXPECT_THROW(make.call(Value(bad)), Error);
    }
}

}  // namespace
}  // namespace qk
