#include "qklibrary/old/QKStyle-v1.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "../KernelTestSupport.hpp"
#include "../SnapshotSupport.hpp"
#include "platform/Coroutine.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKText.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

TablePtr colour(double r, double g, double b, double a = 1) { return Table::list({r, g, b, a}); }
TablePtr textStyle(double size, TablePtr color = colour(1, 1, 1)) {
    return Table::make({{"font", "gothcd"}, {"size", size}, {"color", color}});
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

class LegacyStyleTest : public EngineTest {
protected:
    LegacyStyleTest() {
        QKGlobals::ScreenMetrics m;
        m.centerX = 160, m.centerY = 240, m.screenWidth = 320, m.screenHeight = 480;
        m.screenLeft = 0, m.screenTop = 0, m.screenRight = 320, m.screenBottom = 480;
        QKGlobals::setScreenMetrics(m);
        QKStyleV1::defineModule("qklibrary.");
    }
    Value module() { return QKRequire::require("qklibrary.old.QKStyle-v1"); }
    Value call(const char* name, Values args) { return arg(fieldOf(module(), name).asFunction()(args), 0); }
};

TEST_F(LegacyStyleTest, TheGenerationNameReachesTheOlderFactory) {
    const Value m = module();
    ASSERT_TRUE(m.isTable());
    for (const char* name : {"configureDefaultStyleSheet", "newText", "newMultilineText", "newAlignedText",
                             "newUpdatableText", "getImageSize", "newImage", "newBackgroundImage", "newStateImage"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fieldOf(m, name).isFunction());
    }
    EXPECT_TRUE(fieldOf(m, "defaultStyleSheet").isNil());
    const TablePtr sheet = Table::make({{"text", Table::make({{1, textStyle(12)}})}});
    QKGlobals::set("configQKStyle", Value(sheet));
    EXPECT_EQ(fieldOf(m, "defaultStyleSheet"), Value(sheet)) << "the global is adopted at the first need";
}

TEST_F(LegacyStyleTest, StylesResolveOrFailWithTheSystemsTexts) {
    const TablePtr sheet = Table::make({{"text", Table::make({{1, textStyle(12)}, {"broken", 5}})}});
    const TablePtr noText = Table::make({{"box", Table::make()}});
    const Value noTable(Function::fromValue([](const Values&) { return Value(3); }));
    const Value builder(Function::fromValue([](const Values&) { return Value(textStyle(9)); }));
    struct Case {
        const char* label;
        TablePtr params;
        std::string error;  // empty: builds
    };
    const std::vector<Case> cases = {
        {"an id in the given sheet", Table::make({{"style", 1}, {"styleSheet", sheet}}), ""},
        {"a builder answering a table", Table::make({{"style", builder}, {"styleSheet", sheet}}), ""},
        {"an inline style needs its kind", Table::make({{"style", textStyle(10)}, {"styleSheet", noText}}),
         "ERROR : QKStyle : getStyleSheet - style sheet " + QKUtil::injectiveToString(Value(noText)) +
             " has no field \"text\""},
        {"a builder answering no table", Table::make({{"style", noTable}, {"styleSheet", sheet}}),
         "ERROR : QKStyle : newText - Style builder " + QKUtil::injectiveToString(noTable) +
             " returned 3 instead of a table!"},
        {"an id the sheet lacks", Table::make({{"style", 7}, {"styleSheet", sheet}}),
         "ERROR : QKStyle : newText - Style ID 7 gave rise to non-table style nil"},
        {"an id that names no table", Table::make({{"style", "broken"}, {"styleSheet", sheet}}),
         "ERROR : QKStyle : newText - Style ID \"broken\" gave rise to non-table style 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string got = errorOf([&] { QKStyleV1::newText(c.params); });
        EXPECT_EQ(got, c.error.empty() ? "no error" : c.error);
    }
    EXPECT_EQ(errorOf([&] { call("configureDefaultStyleSheet", {Value(4)}); }),
              "ERROR : QKStyle : configureDefaultStyleSheet - expected a table or a path, got 4 instead");
}

TEST_F(LegacyStyleTest, AShadowIdTheKindLacksWarnsAndOneThatIsNoTableFails) {
    const TablePtr sheet = Table::make({{"text", Table::make({{1, textStyle(12)}, {2, "flat"}})}});
    {
        ScopedLogCapture log;
        auto text = QKStyleV1::newText(Table::make({{"styleSheet", sheet}, {"shadowStyle", 9}, {"label", "a"}}));
        EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(text)) << "no shadow";
        EXPECT_TRUE(log.contains("WARNING : QKStyle : newText (shadow) - Style Id 9 gave rise to non-table style nil"));
    }
    EXPECT_EQ(errorOf([&] {
                  QKStyleV1::newText(Table::make({{"styleSheet", sheet}, {"shadowStyle", 2}}));
              }),
              "ERROR : QKStyle : newText (shadow) - Style ID 2 gave rise to non-table style \"flat\"");
}

TEST_F(LegacyStyleTest, TextsAreCentredOnTheirPointAndOnlyTheSingleLineOneAligns) {
    const TablePtr style = textStyle(14);
    auto params = Table::make({{"style", style}, {"label", "Score"}, {"x", 30}, {"y", 40}});
    auto text = std::dynamic_pointer_cast<TextObject>(QKStyleV1::newText(params));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->align(), TextAlign::Left);
    EXPECT_EQ(text->anchorX(), 0.5);
    EXPECT_EQ(text->anchorY(), 0.5);
    EXPECT_EQ(text->x(), 30);
    EXPECT_EQ(text->y(), 40);
    EXPECT_EQ(params->get("referencePoint"), Value("CenterReferencePoint")) << "the caller's params hold the defaults";
    EXPECT_EQ(params->get("align"), Value("left"));

    auto right = std::dynamic_pointer_cast<TextObject>(QKStyleV1::newText(
        Table::make({{"style", style}, {"label", "R"}, {"referencePoint", "CenterRightReferencePoint"}})));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->anchorX(), 1);

    auto multi = Table::make({{"style", style}, {"label", "two\nlines"}, {"align", "right"}});
    QKStyleV1::newMultilineText(multi);
    EXPECT_EQ(multi->get("align"), Value("right")) << "kept in the params, not passed on";
    EXPECT_TRUE(multi->get("anchorX").isNil()) << "the current factory's own keys stay out of the caller's table";
}

TEST_F(LegacyStyleTest, DefaultsAreFreshForEveryCall) {
    // One caller changes the table its params received; a later call must not see the change.
    auto first = Table::make({{"style", textStyle(14)}});
    QKStyleV1::newUpdatableText(first);
    first->set("stringFormat", "%05d");
    auto second = Table::make({{"style", textStyle(14)}});
    auto text = QKStyleV1::newUpdatableText(second);
    EXPECT_EQ(second->get("stringFormat"), Value("%d"));
    EXPECT_EQ(text->getProperty("text"), Value("0"));
}

TEST_F(LegacyStyleTest, AnUpdatableShadowTextWithoutOffsetSitsOnItsShadow) {
    const TablePtr style = textStyle(14);
    style->set("shadowStyle", textStyle(14, colour(0, 0, 0)));
    auto text = std::dynamic_pointer_cast<ShadowText>(QKStyleV1::newUpdatableText(Table::make({{"style", style}})));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->shadow()->x(), text->main()->x());
    EXPECT_EQ(errorOf([&] {
                  QKStyleV1::newText(Table::make({{"style", style}}));
              }).rfind("ERROR : QKStyle : newText", 0),
              0u)
        << "the other texts need an offset with a shadow";
}

TEST_F(LegacyStyleTest, MissingImagesFailWithTheImageMessage) {
    struct Case {
        const char* label;
        Value descriptor;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a frame the sheet lacks",
         Value(Table::make({{"name", "no_such_frame"},
                            {"imageSheet", "assets/General/General-sheet.png"},
                            {"sheetInfo", "assets.General.General-sheet"}})),
         "ERROR : QKStyle : newImage - cant find image no_such_frame"},
        {"a file that is not there", Value(Table::make({{"name", "nothing.png"}, {"width", 4}, {"height", 4}})),
         "ERROR : QKStyle : newImage - cant find image nothing.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedLogCapture quiet;
        EXPECT_EQ(errorOf([&] { QKStyleV1::newImage(c.descriptor); }), c.error);
    }
    ScopedLogCapture quiet;
    EXPECT_TRUE(QKStyleV1::newImage(Value(7)).isNil());
}

// A gold title over its dark shadow on the table's green.
TEST_F(LegacyStyleTest, SnapshotOfAShadowText) {
    auto table = display::newRect(160, 240, 320, 480);
    table->setFillColor(0.05, 0.36, 0.18);
    const TablePtr title = textStyle(34, colour(1, 0.85, 0.2));
    title->set("shadowStyle", textStyle(34, colour(0, 0, 0, 0.7)));
    title->set("shadowOffset", Table::make({{"x", 3}, {"y", 3}}));
    QKStyleV1::newText(Table::make({{"label", "Level up!"}, {"style", title}, {"x", 160}, {"y", 240}}));
    testing_support::expectSnapshot("style-v1-shadow-text");
}

}  // namespace
}  // namespace qk
