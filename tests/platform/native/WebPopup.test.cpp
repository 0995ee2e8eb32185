/*
 * Tests the web popup both as a bare object on a stage and as the panel an Engine draws. An
 * address given to show or navigate first goes to the urlRequest listener, if there is one; true
 * lets it through and false closes the popup. The fixture's listener writes the addresses it is
 * asked about into asked, so a test can see both the outcome and how often the question was put.
 */
#include "platform/native/WebPopup.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Runtime.hpp"
#include "support/Snapshot.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

class WebPopupTest : public ::testing::Test {
protected:
    // Answers `allow` for every address but those holding `refuse`.
    Function listener(std::string refuse) {
        return Function([this, refuse](const Values& a) {
            asked.push_back(arg(a, 0)["url"].asString());
            EXPECT_EQ(arg(a, 0)["name"], Value("urlRequest"));
            // The test for an empty `refuse` has to come first: find with an empty string matches
            // at position 0, so every address would be refused.
            if (!refuse.empty() && asked.back().find(refuse) != std::string::npos) return Values{Value(false)};
            return Values{Value(true)};
        });
    }

    Runtime runtime;
    Screen screen{320, 480};
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(screen, runtime);
    // Declared after stage, which it refers to, so that it is destroyed first.
    WebPopup popup{*stage, nullptr};
    std::vector<std::string> asked;
};

TEST_F(WebPopupTest, TheListenerIsAskedBeforeEachAddressAndFalseClosesThePopup) {
    struct Case {
        const char* label;
        std::vector<std::string> addresses;  // the first shown, the others followed as links
        std::string refuse;
        bool visibleAfter;
        std::optional<std::string> shown;
        std::size_t asks;
    };
    // In the last case the first address is allowed and the second refused, which makes two
    // questions. The third comes after the popup closed, so it adds none and asks stays at 2.
    const std::vector<Case> cases = {
        {"every address allowed",
         {"https://a.example/terms", "https://a.example/privacy"},
         "",
         true,
         "https://a.example/privacy",
         2},
        {"the first refused", {"vantor:close"}, "vantor:", false, std::nullopt, 1},
        {"a link refused closes it",
         {"https://a.example/more", "vantor:close", "https://never.example/"},
         "vantor:",
         false,
         std::nullopt,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        asked.clear();
        WebPopupOptions options;
        options.urlRequest = listener(c.refuse);
        bool loads = popup.show(c.addresses[0], options);
        for (std::size_t i = 1; i < c.addresses.size(); ++i) loads = popup.navigate(c.addresses[i]);
        // The result of show or navigate is dropped on purpose; the cases are judged by the
        // popup's state afterwards.
        static_cast<void>(loads);
        EXPECT_EQ(popup.isVisible(), c.visibleAfter);
        EXPECT_EQ(popup.address(), c.shown);
        // Once it closed, no further address is asked about.
        EXPECT_EQ(asked.size(), c.asks);
        // All cases share one popup, so one left open must be closed before the next begins. Where
        // the popup already closed itself, cancel just returns false.
        popup.cancel();
    }
}

TEST_F(WebPopupTest, TheProgramCancelsItAndTheDynamicFormChecksItsArguments) {
    EXPECT_FALSE(popup.cancel());
    // The dynamic form takes four numbers, then the address, then an options table. The numbers
    // may be left out, as in the last entry of the bad list, where the address comes first.
    EXPECT_TRUE(popup.show(Values{Value(10), Value(20), Value(200), Value(300), Value("page.html"),
                                  Value(Table::make({{"baseUrl", "DocumentsDirectory"}}))}));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.address(), std::optional<std::string>("page.html"));
    EXPECT_TRUE(popup.cancel());
    EXPECT_FALSE(popup.isVisible());
    // A closed popup doesn't open again by following a link; only show can bring it back.
    EXPECT_FALSE(popup.navigate("https://a.example/"));

    // Each entry breaks one rule of the dynamic form. The arguments must be checked before
    // anything is displayed, because the popup has to be still closed after the error.
    const std::vector<std::pair<const char*, Values>> bad = {
        {"no address", {}},
        {"address a number", {Value(1), Value(2), Value(3), Value(4), Value(5)}},
        {"a size that is no number", {Value(1), Value(2), Value("wide"), Value(4), Value("x")}},
        {"listener no function", {Value("https://a.example/"), Value(Table::make({{"urlRequest", "yes"}}))}},
    };
    for (const auto& [label, arguments] : bad) {
        SCOPED_TRACE(label);
        EXPECT_THROW(popup.show(arguments), Error);
        EXPECT_FALSE(popup.isVisible());
    }
}

TEST(WebPopupPanel, Snapshot) {
    EngineOptions options;
    options.dataDir = test::processTempDir("qk-web-popup").string();
    Engine engine(options);
    // No listener is set here, and show must still succeed. The fixed rectangle keeps the picture
    // the same from run to run.
    WebPopupOptions popup;
    popup.x = 20;
    popup.y = 60;
    popup.width = 280;
    popup.height = 300;
    ASSERT_TRUE(engine.native().webPopup().show("https://www.example.com/terms?app=freecell", popup));
    auto& backend = dynamic_cast<HeadlessBackend&>(engine.backend());
    const BitmapPtr frame = backend.renderToBitmap();
    ASSERT_TRUE(frame);
    test::expectMatchesSnapshot(*frame, "web-popup");
}

}  // namespace
}  // namespace qk
