/*
 * Checks how QKStyle turns a style argument into a style table and what it does to the options it
 * is given. A style sheet maps a kind such as "text" to a table of styles by ID; getStyleSheet
 * picks the kind table, resolveStyle picks the style from it, and constructors such as newText use
 * both. The default sheet is state shared by these calls, so the tests that expect no sheet rely
 * on starting without one. Failures are compared by full message text, which makes the wording
 * part of the contract.
 */
#include "qklibrary/QKStyle.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Coroutine.hpp"
#include "platform/Log.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

TablePtr white() { return Table::list({1, 1, 1, 1}); }
// Carries neither label nor position, so a text built from it has to take those from its options
// or from the constructor's defaults.
TablePtr textStyle(double size) { return Table::make({{"font", "gothcd"}, {"size", size}, {"color", white()}}); }

// The message of the error a call raises, or "" when it raises none.
template <class F>
std::string errorOf(F&& f) {
    // Only Error is caught. An exception of another type leaves the helper and fails the test
    // instead of passing for a message.
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return "";
}

class StyleTest : public EngineTest {};

// --- Resolution ---

TEST_F(StyleTest, AStyleResolvesFromATableABuilderOrAnIdOfTheKind) {
    const TablePtr inline_ = textStyle(20);
    const TablePtr second = textStyle(15);
    // Holds a number key and a string key, so both forms of ID have an entry to find.
    const TablePtr kind = Table::make({{2, second}, {"title", inline_}});
    // Counts the builder's runs, because a style built twice would still give the same table and
    // go unnoticed.
    int built = 0;
    const Function builder = Function::fromValue([&](const Values&) {
        ++built;
        return Value(inline_);
    });
    struct Case {
        const char* label;
        Value style;
        TablePtr expected;
    };
    for (const Case& c : {Case{"table, unchanged", inline_, inline_}, Case{"builder's answer", builder, inline_},
                          Case{"number id", 2, second}, Case{"string id", "title", inline_}}) {
        // Pointers are compared, not contents: a copy with equal keys would fail, so resolving
        // must hand back the very table that was given, built or stored.
        EXPECT_EQ(QKStyle::resolveStyle(c.style, kind, "newText"), c.expected) << c.label;
    }
    // One of the four rows holds the builder, so a count of 1 means one run for one resolution.
    EXPECT_EQ(built, 1);
}

TEST_F(StyleTest, ResolutionErrorsCarryTheOperationAndTheValues) {
    // ID 5 is present but holds a number, while 7 and "title" are absent. Both kinds of failure
    // share one message, which ends in the value found: 12 or nil.
    const TablePtr kind = Table::make({{1, Table::make()}, {5, 12}});
    const Function numberBuilder = Function::fromValue([](const Values&) { return Value(12); });
    // The coroutine is never resumed; its type alone must trigger the error.
    auto co = std::make_shared<Coroutine>([](const Values&) { return Values{}; });
    struct Case {
        Value style;
        std::string expected;
    };
    // A string ID appears in quotes in the message and a number ID does not, so 7 and "7" can be
    // told apart.
    const std::vector<Case> cases = {
        {Value(), "ERROR : QKStyle : newText - Trying to apply a style with ID nil"},
        {7, "ERROR : QKStyle : newText - Style ID 7 gave rise to non-table style nil"},
        {"title", "ERROR : QKStyle : newText - Style ID \"title\" gave rise to non-table style nil"},
        {5, "ERROR : QKStyle : newText - Style ID 5 gave rise to non-table style 12"},
        {numberBuilder, "ERROR : QKStyle : newText - Style builder " + Value(numberBuilder).toString() +
                            " returned 12 instead of a table!"},
        {Value(co), "ERROR : QKStyle : newText - Thread-typed style builders are not implemented. (Style builder : " +
                        Value(co).toString() + ")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { QKStyle::resolveStyle(c.style, kind, "newText"); }), c.expected);
    }
}

TEST_F(StyleTest, AnAbsentShadowIsQuietAndAShadowIdThatNamesNothingWarns) {
    // The order of the checks matters: the log has to be inspected for emptiness after the nil
    // style and before ID 3 writes its warning.
    ScopedLogCapture log;
    const TablePtr kind = Table::make({{1, Table::make()}});
    // With the last argument true, nil gives a null result, where the same call without it raises
    // the "ID nil" error. An ID that finds nothing is likewise reduced from an error to a warning.
    EXPECT_EQ(QKStyle::resolveStyle(Value(), kind, "newText (shadow)", true), nullptr);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(QKStyle::resolveStyle(3, kind, "newText (shadow)", true), nullptr);
    EXPECT_TRUE(log.contains("WARNING : QKStyle : newText (shadow) - Style Id 3 gave rise to non-table style nil"));
}

TEST_F(StyleTest, AnIdWithoutAnySheetFails) {
    // The empty options name no style, and the message shows that ID 1 is then looked up. The
    // lookup fails because there is neither a given sheet nor a default one.
    EXPECT_EQ(errorOf([] { QKStyle::newText(Table::make()); }),
              "ERROR : QKStyle : newText - Style ID 1 has no style sheet to be looked up in");
}

// --- Sheets ---

TEST_F(StyleTest, SheetLookupOfTablesPathsAndTheirErrors) {
    // Two levels deep: the kind "text" leads to a table of IDs, and ID 1 leads to the style.
    const TablePtr sheet = Table::make({{"text", Table::make({{1, textStyle(10)}})}});
    QKRequire::ScopedModule module{"Sheets.Good", Value(sheet)};
    QKRequire::ScopedModule notTable{"Sheets.Number", Value(3)};
    EXPECT_EQ(QKStyle::getStyleSheet(Value(sheet), "text"), sheet->get("text").asTable());
    // A module path gives the same kind table as the sheet passed directly, so callers may use
    // either form.
    EXPECT_EQ(QKStyle::getStyleSheet("Sheets.Good", "text"), sheet->get("text").asTable());
    // The message names the sheet by the table's own text here, but by its module path when it was
    // loaded from one.
    EXPECT_EQ(errorOf([&] { QKStyle::getStyleSheet(Value(sheet), "box"); }),
              "ERROR : QKStyle : getStyleSheet - style sheet " + Value(sheet).toString() + " has no field \"box\"");
    EXPECT_EQ(errorOf([] { QKStyle::getStyleSheet("Sheets.Good", "box"); }),
              "ERROR : QKStyle : getStyleSheet - style sheet loaded from module \"Sheets.Good\" has no field \"box\"");
    EXPECT_EQ(errorOf([] { QKStyle::getStyleSheet("Sheets.Number", "text"); }),
              "ERROR : QKStyle : getStyleSheet - module path \"Sheets.Number\" returned 3 instead of a table");
    QKRequire::load();
    EXPECT_EQ(errorOf([] { QKStyle::getStyleSheet("Sheets.Missing", "text"); }),
              "ERROR : QKStyle : getStyleSheet - module path \"Sheets.Missing\" returned nil instead of a table");
    // No sheet given and no default: no kind table, no error.
    EXPECT_EQ(QKStyle::getStyleSheet(Value(), "text"), nullptr);
}

TEST_F(StyleTest, AnInlineStyleWorksWithoutAnySheetButAGivenSheetMustHoldTheKind) {
    // A style given as a table needs no lookup, so having no sheet at all is no error.
    EXPECT_TRUE(QKStyle::newText(Table::make({{"label", "a"}, {"style", textStyle(12)}})));
    const TablePtr boxesOnly = Table::make({{"box", Table::make()}});
    EXPECT_EQ(
        errorOf([&] {
            // The inline style would not need this sheet either, yet a sheet that is given is
            // still checked for the kind.
            QKStyle::newText(Table::make({{"style", textStyle(12)}, {"styleSheet", boxesOnly}}));
        }),
        "ERROR : QKStyle : getStyleSheet - style sheet " + Value(boxesOnly).toString() + " has no field \"text\"");
}

TEST_F(StyleTest, TheDefaultSheetComesFromConfigurationOrTheGlobalAndStays) {
    const TablePtr global = Table::make({{"text", Table::make({{1, textStyle(11)}})}});
    QKGlobals::set("configQKStyle", Value(global));
    EXPECT_EQ(QKStyle::defaultStyleSheet(), global);
    // Replacing the global after the first read must have no effect: the sheet is read from it
    // once and then held by QKStyle.
    QKGlobals::set("configQKStyle", Value(Table::make()));
    EXPECT_EQ(QKStyle::defaultStyleSheet(), global) << "taken once, kept";

    // ID 4 exists only in this sheet; the global one has just ID 1, at size 11. A font size of 13
    // below therefore proves that newText looked in the configured default.
    const TablePtr configured = Table::make({{"text", Table::make({{4, textStyle(13)}})}});
    QKStyle::configureDefaultStyleSheet(Value(configured));
    EXPECT_EQ(QKStyle::defaultStyleSheet(), configured);
    auto text = std::dynamic_pointer_cast<TextObject>(QKStyle::newText(Table::make({{"style", 4}, {"label", "x"}})));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->fontSize(), 13);

    QKRequire::ScopedModule module{"Sheets.Default", Value(global)};
    QKStyle::configureDefaultStyleSheet("Sheets.Default");
    EXPECT_EQ(QKStyle::defaultStyleSheet(), global);
    // The argument is checked before the default is replaced, so a rejected value leaves the
    // earlier sheet in force.
    EXPECT_EQ(errorOf([] { QKStyle::configureDefaultStyleSheet(5); }),
              "ERROR : QKStyle : configureDefaultStyleSheet - expected a table or a path, got 5 instead");
    EXPECT_EQ(QKStyle::defaultStyleSheet(), global) << "unchanged after the error";
}

// --- The module ---

TEST_F(StyleTest, TheRegisteredModuleHasTheConstructorsAndAReadOnlyDefaultSheet) {
    QKModules::defineModules("qklibrary.");
    const Value module = QKRequire::globalRequire("qklibrary.QKStyle");
    ASSERT_TRUE(module.isTable());
    for (const char* name :
         {"newText", "newMultilineText", "newAlignedText", "newUpdatableText", "newLineSpacedText", "getImageSize",
          "newImage", "newBackgroundImage", "newTiledImage", "newTiledSprite", "newTiledTexturedImage", "newGradient",
          "newBackground", "newParallax", "newStateImage", "newTableView", "configureDefaultStyleSheet"}) {
        EXPECT_TRUE(module[name].isFunction()) << name;
    }
    // Nil until a sheet is configured. The later read through the same module value gives the new
    // sheet, so the field must follow the current default and not a copy taken when the module was
    // built.
    EXPECT_TRUE(module["defaultStyleSheet"].isNil());
    EXPECT_TRUE(module["noSuchField"].isNil());
    const TablePtr sheet = Table::make();
    module["configureDefaultStyleSheet"].asFunction().call(sheet);
    EXPECT_EQ(module["defaultStyleSheet"], Value(sheet));
    // Assigning the field raises, which leaves configureDefaultStyleSheet as the way to change the
    // default through the module.
    EXPECT_THROW(module.asTable()->set("defaultStyleSheet", Value(Table::make())), Error);
    EXPECT_TRUE(QKRequire::globalRequire("qklibrary.QKText")["newShadowText"].isFunction());
}

TEST_F(StyleTest, ConstructorsFillTheCallersOptionsInPlace) {
    // Defaults may fill only keys that are nil. A test for truth would overwrite this explicit
    // false.
    const TablePtr options = Table::make({{"style", textStyle(12)}, {"localize", false}});
    QKStyle::newText(options);
    EXPECT_EQ(options->get("label"), Value(""));
    EXPECT_EQ(options->get("y"), Value(0));
    EXPECT_EQ(options->get("anchorX"), Value(0.5));
    EXPECT_EQ(options->get("localize"), Value(false)) << "false counts as present";
    // Only the orientation is given, so the missing initialColor must be written into this style
    // table while "down" survives. The width goes to the outer options instead.
    const TablePtr gradient = Table::make({{"style", Table::make({{"orientation", "down"}})}});
    QKStyle::newGradient(gradient);
    EXPECT_TRUE(gradient->get("style")["initialColor"].isTable()) << "a style table takes the missing keys";
    EXPECT_EQ(gradient->get("style")["orientation"], Value("down"));
    EXPECT_TRUE(gradient->get("width").isNumber());
}

TEST_F(StyleTest, AFailedConstructorKeepsTheDefaultsItFilledIn) {
    // The sheet has the "text" kind but no ID 7, so the call gets past getStyleSheet and fails in
    // resolveStyle. By then the label default is already written, and nothing rolls it back.
    const TablePtr options = Table::make({{"style", 7}, {"styleSheet", Table::make({{"text", Table::make()}})}});
    EXPECT_EQ(errorOf([&] { QKStyle::newText(options); }),
              "ERROR : QKStyle : newText - Style ID 7 gave rise to non-table style nil");
    EXPECT_EQ(options->get("label"), Value(""));
}

TEST_F(StyleTest, LoadingFollowsItsOrderAndBindsTheWidgetGlobal) {
    const TablePtr widget = Table::make({{"newButton", true}});
    std::vector<std::string> loaded;
    // The returned body runs when its module is loaded, not when it is registered, so the list
    // shows load order. It refers to the outer list, which must outlive it, but keeps its own name
    // and value.
    auto recorded = [&](const char* name, Value value) {
        return QKRequire::Body([&loaded, name, value](const std::string&) {
            loaded.push_back(name);
            return value;
        });
    };
    QKRequire::ScopedModule module{"widget", recorded("widget", Value(widget))};
    QKRequire::ScopedModule stateButton{"qklibrary.QKStateButton", recorded("QKStateButton", Value(true))};
    QKRequire::ScopedModule audio{"qklibrary.QKAudio", recorded("QKAudio", Value(true))};
    QKStyle::load();
    // The second call must add nothing: the list below has three entries, where reloading would
    // give six.
    QKStyle::load();
    EXPECT_EQ(QKGlobals::get("widget"), Value(widget));
    EXPECT_EQ(loaded, (std::vector<std::string>{"widget", "QKStateButton", "QKAudio"})) << "in order, once per run";
}

}  // namespace
}  // namespace qk
