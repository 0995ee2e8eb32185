/*
 * Exercises a text box that draws its own wrapped text and opens a native input over it when
 * tapped. Typing goes through the engine's text inputs into the box, which trims it, redraws and
 * calls back; return or a second tap ends the edit and submits. The last test drives the same box
 * through the module's record. Each test runs with its own engine and data folder.
 */
#include "qklibrary/QKTextBox.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "platform/Engine.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/native/Native.hpp"
#include "platform/Error.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

// Measures with a real text object, so the wrapping cases follow the font's metrics instead of
// fixed pixel counts.
double widthOf(const std::string& text, double size) {
    TextOptions t;
    t.text = text;
    t.fontSize = size;
    return TextObject(t).width();
}

// Skips children that are not texts, such as the background rectangle, and keeps the drawing
// order, which is the order of the lines.
std::vector<std::string> drawnLines(const Group& textArea) {
    std::vector<std::string> lines;
    for (const auto& child : textArea.children()) {
        if (auto* text = dynamic_cast<const TextObject*>(child.get())) lines.push_back(text->text());
    }
    return lines;
}

class QKTextBoxTest : public ::testing::Test {
protected:
    QKTextBoxTest() {
        // The counter gives each fixture in this process a folder name of its own.
        static std::atomic<int> counter{0};
        dataDir = test::processTempDir("qk-textbox-" + std::to_string(counter++));
        EngineOptions options;
        options.dataDir = dataDir.string();
        engine = std::make_unique<Engine>(options);
    }
    ~QKTextBoxTest() override {
        // The engine is closed before its folder is deleted, so nothing it does while shutting
        // down meets a missing folder or creates it again.
        engine.reset();
        std::filesystem::remove_all(dataDir);
    }
    TextInputs& inputs() { return engine->native().textInputs(); }
    // Replaces any submit callback and position in the given options. The callback captures the
    // fixture, so a box must not submit after the fixture is gone.
    std::shared_ptr<QKTextBox> make(QKTextBoxOptions o) {
        o.onSubmitCallback = [this](QKTextBox&, const std::string& text) { submitted.push_back(text); };
        o.x = 160;
        o.y = 200;
        return QKTextBox::new_(std::move(o));
    }

    std::filesystem::path dataDir;
    std::unique_ptr<Engine> engine;
    std::vector<std::string> submitted;
};

// The first width is that of "alpha beta " plus half a unit against rounding, so two words fit and
// "gamma" wraps; the trailing space stays on the first line. Masking counts characters and not
// bytes: the four bytes of the password case give three stars.
TEST_F(QKTextBoxTest, TextIsWrappedByWordsAndMaskedForPasswords) {
    const double size = 12;
    struct Case {
        const char* label;
        std::string text;
        double width;
        bool password;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"two words and their space fit, the third wraps",
         "alpha beta gamma",
         widthOf("alpha beta ", size) + 0.5,
         false,
         {"alpha beta ", "gamma"}},
        {"a word wider than the box stands alone", "extraordinarily", 20, false, {"extraordinarily"}},
        {"a blank line vanishes", "one\n\ntwo", 200, false, {"one", "two"}},
        {"an empty text draws only the background", "", 100, false, {}},
        {"a password shows one star per character", "a\xC3\xA9z", 100, true, {"***"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QKTextBoxOptions o;
        o.text = c.text;
        o.width = c.width;
        o.size = size;
        o.isPasswordField = c.password;
        auto box = make(o);
        EXPECT_EQ(drawnLines(*box->textArea()), c.lines);
        ASSERT_GE(box->textArea()->numChildren(), 1);
        EXPECT_NE(dynamic_cast<const Rect*>(box->textArea()->child(1).get()), nullptr) << "the background is first";
        box->remove();
    }
}

// The limit counts bytes, but a character is never split. With a limit of 5, "abc" plus a
// three-byte character makes 6 bytes, so the whole character goes and 3 bytes remain; with a
// two-byte character the total is exactly 5 and everything stays.
TEST_F(QKTextBoxTest, MaxLengthKeepsTheLongestWholeUtf8Prefix) {
    struct Case {
        const char* label;
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {"a sixth byte is cut", "abcdef", "abcde"},
        {"a two-byte character that would pass the limit goes whole", "abcd\xC3\xA9", "abcd"},
        {"a two-byte character that fits stays", "abc\xC3\xA9", "abc\xC3\xA9"},
        {"a three-byte character straddling the limit goes whole", "abc\xE2\x82\xAC", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QKTextBoxOptions o;
        o.maxLength = 5;
        std::vector<std::string> changes;
        o.callback = [&](const std::string& text) { changes.push_back(text); };
        auto box = make(o);
        // Typing goes to the focused input, and the tap is what creates and focuses it.
        box->tap();
        ASSERT_TRUE(box->nativeTextField());
        EXPECT_TRUE(inputs().typeText(c.typed));
        EXPECT_EQ(box->text(), c.kept);
        EXPECT_EQ(box->nativeTextField()->text(), c.kept);
        // One callback, already with the trimmed text: writing that text back into the input must
        // not count as another change.
        EXPECT_EQ(changes, std::vector<std::string>{c.kept});
        box->remove();
        // The box is removed in the middle of an edit here and has to give up the focus itself.
        EXPECT_EQ(inputs().focused(), nullptr);
    }
}

// Return closes the input and submits the text without the line break. The drawn text comes back
// at that point, since it is hidden only while the input covers it.
TEST_F(QKTextBoxTest, ALineBreakEndsTheEditWithTheTextFromBeforeIt) {
    QKTextBoxOptions o;
    o.text = "hi";
    auto box = make(o);
    box->tap();
    ASSERT_TRUE(box->isEditing());
    EXPECT_FALSE(box->textArea()->isVisible()) << "the drawn text hides under the input";
    inputs().typeText(" there");
    EXPECT_TRUE(inputs().pressReturn());
    EXPECT_EQ(submitted, std::vector<std::string>{"hi there"});
    EXPECT_EQ(box->text(), "hi there");
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(box->nativeTextField(), nullptr);
    EXPECT_EQ(inputs().focused(), nullptr);
    EXPECT_TRUE(box->textArea()->isVisible());
    // The next tap opens the input again, and a second tap ends that edit.
    box->tap();
    EXPECT_TRUE(box->isEditing());
    ASSERT_TRUE(box->nativeTextField());
    EXPECT_EQ(box->nativeTextField()->text(), "hi there");
    box->tap();
    EXPECT_FALSE(box->isEditing());
    // Ending the edit by a tap submits too, even though the text did not change.
    EXPECT_EQ(submitted.size(), 2u);
}

// Drawn text and stored text differ: the input is a secure single-line field, the box draws one
// star per character while typing, and the submit callback receives the real text. Its 7 bytes are
// 6 characters, hence six stars.
TEST_F(QKTextBoxTest, APasswordBoxIsASecureFieldThatReturnSubmits) {
    QKTextBoxOptions o;
    o.isPasswordField = true;
    auto box = make(o);
    box->tap();
    ASSERT_TRUE(box->nativeTextField());
    EXPECT_TRUE(box->nativeTextField()->isSecure());
    EXPECT_EQ(box->nativeTextField()->kind(), TextInputKind::Field);
    inputs().typeText("s3cr\xC3\xA9t");
    EXPECT_EQ(drawnLines(*box->textArea()), std::vector<std::string>{"******"});
    inputs().pressReturn();
    EXPECT_EQ(submitted, std::vector<std::string>{"s3cr\xC3\xA9t"});
    EXPECT_FALSE(box->isEditing());
    box->tap();
    EXPECT_TRUE(box->isEditing());
}

TEST_F(QKTextBoxTest, TheModuleAnswersARecordThatOwnsTheBox) {
    QKTextBoxModule::defineModule("qklibrary.");
    const Value module = QKRequire::require("qklibrary.QKTextBox");
    ASSERT_TRUE(module["new"].isFunction());
    auto group = std::make_shared<Group>();
    // The group has to be on the stage for the touches below to reach the box inside it.
    engine->stage().insert(group);
    std::vector<std::pair<Value, std::string>> ended;
    const Value made =
        module["new"]
            .asFunction()({Value(Table::make({{"text", "hi"},
                                              {"x", 160},
                                              {"y", 200},
                                              {"group", Value(group)},
                                              {"onSubmitCallback", Value(Function::fromVoid([&](const Values& a) {
                                                   ended.emplace_back(arg(a, 0), arg(a, 1).toString());
                                               }))}}))})
            .at(0);
    ASSERT_TRUE(made.isTable());
    const TablePtr record = made.asTable();
    // The record's functions expect the record itself as their first argument, so it is put in
    // front of the others. `args` is taken by value, which keeps the insertion away from the
    // caller.
    const auto call = [&](const char* name, Values args = {}) {
        args.insert(args.begin(), made);
        return record->get(name).asFunction()(args);
    };
    EXPECT_EQ(record->get("text"), Value("hi"));
    EXPECT_EQ(record->get("isEditing"), Value(false));
    EXPECT_TRUE(record->get("textArea").as<Group>());
    EXPECT_TRUE(record->get("nativeTextField").isNil());

    // A tap on the drawn text opens the input; the fields follow the box as it changes.
    engine->stage().touch({1, "began", 160, 200, 0});
    engine->stage().touch({1, "ended", 160, 200, 0});
    EXPECT_EQ(record->get("isEditing"), Value(true));
    EXPECT_TRUE(record->get("nativeTextField").as<TextInput>());
    inputs().typeText("!");
    // The record is not a snapshot: typing in the input changes what its fields answer.
    EXPECT_EQ(record->get("text"), Value("hi!"));
    inputs().pressReturn();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].first, made) << "the submit callback gets the record";
    EXPECT_EQ(ended[0].second, "hi!");

    record->set("text", "new");
    // Assigning `text` is followed by `updateText`, after which the drawn line is the new one.
    call("updateText");
    EXPECT_EQ(drawnLines(*record->get("textArea").as<Group>()), std::vector<std::string>{"new"});
    // A name the box does not use is stored on the record, so callers can attach data of their
    // own, and walking the record lists it beside the box's fields and functions.
    record->set("tag", 5);
    EXPECT_EQ(record->get("tag"), Value(5));
    std::vector<std::string> keys;
    record->forEach([&](const Value& k, const Value&) {
        keys.push_back(k.toString());
        return true;
    });
    for (const char* key : {"text", "textArea", "touchArea", "updateText", "handlerFunction", "tag"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end());
    }
    // The editing state follows the input and cannot be assigned; a write raises instead of being
    // dropped.
    EXPECT_THROW(record->set("isEditing", true), Error);
    call("remove");
    // `remove` also takes the box out of the group that the caller supplied.
    EXPECT_EQ(group->numChildren(), 0);
}

}  // namespace
}  // namespace qk
