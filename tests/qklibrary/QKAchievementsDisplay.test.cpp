/*
 * Drives achievement toasts and the reporting of completions through runtime events named
 * "achievements". The display shows the first completed achievement at once, queues the others,
 * and takes the next when the toast on screen has been removed. It also tells its manager whether
 * toasts are on, which decides if a platform banner is wanted. The reporter hears the same events
 * and passes them to a game network and a social client, both replaced here by recording doubles.
 * Time moves only when a test steps the loop, so positions and queue lengths can be checked at
 * chosen moments.
 */
#include "qklibrary/QKAchievementsDisplay.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SnapshotSupport.hpp"
#include "platform/Engine.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAchievementsManager.hpp"
#include "qklibrary/QKAchievementsReporter.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

TablePtr colour(double r, double g, double b) { return Table::list({Value(r), Value(g), Value(b), Value(1)}); }

TablePtr textStyle(double size) {
    return Table::make({{"font", "gothcd"}, {"size", size}, {"color", Value(colour(1, 1, 1))}});
}

// Options with inline styles: a dark box and white texts, the title above the description.
TablePtr displayOptions() {
    return Table::make({{"boxStyle", Value(Table::make({{"color", Value(colour(0.15, 0.2, 0.35))}}))},
                        {"titleStyle", Value(textStyle(16))},
                        {"titleYOffset", -10},
                        {"descriptionStyle", Value(textStyle(12))},
                        {"descriptionYOffset", 10}});
}

// A null title or description leaves its key out of the info table, so achievement("bare") carries
// no text at all.
Value achievement(const char* id, const char* title = nullptr, const char* description = nullptr) {
    TablePtr info = Table::make();
    if (title) info->set("title", title);
    if (description) info->set("description", description);
    return Value(Table::make({{"id", id}, {"info", Value(info)}}));
}

// Sends one "completed" event for all the achievements given. Listeners have run by the time it
// returns, so callers check their effect without stepping the clock.
void complete(Runtime& runtime, std::initializer_list<Value> achievements, bool showBanner = false) {
    TablePtr list = Table::make();
    for (const Value& a : achievements) list->append(a);
    runtime.dispatchEvent(Table::make(
        {{"name", "achievements"}, {"phase", "completed"}, {"achievements", Value(list)}, {"showBanner", showBanner}}));
}

// The texts of a toast, in order.
std::vector<std::string> textsOf(const DisplayObjectPtr& toast) {
    std::vector<std::string> out;
    auto box = std::dynamic_pointer_cast<Group>(toast);
    // A null toast fails the cast as well, so asking for the texts when nothing is on screen gives
    // an empty list.
    if (!box || box->numChildren() == 0) return out;
    // The content group is the last child, in front of any background. Children are counted from
    // 1, so numChildren() is itself the index of the last.
    auto content = std::dynamic_pointer_cast<Group>(box->child(box->numChildren()));
    if (!content) return out;
    for (const DisplayObjectPtr& c : content->children())
        if (auto text = std::dynamic_pointer_cast<TextObject>(c)) out.push_back(text->text());
    return out;
}

// A fresh engine over a data folder of its own (the managers store their progress), the clock
// stepped by hand, on the logical screen of 320 x 480.
class AchievementsDisplayTest : public ::testing::Test {
protected:
    AchievementsDisplayTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the suite and the test, which keeps the stored progress of one
        // test away from another.
        folder = qk::test::processTempDir("qk-achievements-display") /
                 (std::string(info->test_suite_name()) + "." + info->name());
        // Clears what an earlier run may have left if it ended before its destructor.
        std::filesystem::remove_all(folder);
        EngineOptions options;
        options.dataDir = folder.string();
        engine = std::make_unique<Engine>(options);
        QKGlobals::ScreenMetrics m;
        m.centerX = 160, m.centerY = 240, m.screenWidth = 320, m.screenHeight = 480;
        m.screenLeft = 0, m.screenTop = 0, m.screenRight = 320, m.screenBottom = 480;
        QKGlobals::setScreenMetrics(m);
    }
    ~AchievementsDisplayTest() override {
        // The engine is ended before the folder it works in is deleted.
        engine.reset();
        std::filesystem::remove_all(folder);
    }
    void run(double ms) { engine->loop().runFor(ms); }

    std::filesystem::path folder;
    std::unique_ptr<Engine> engine;
    Runtime& runtime() { return engine->runtime(); }

    // The first text of the toast on screen, or "-" when there is no toast or it has no text.
    std::string title(const QKAchievementsDisplayPtr& d) {
        const auto texts = textsOf(d->notification());
        return texts.empty() ? std::string("-") : texts.front();
    }
};

TEST_F(AchievementsDisplayTest, ToastsOfOneEventShowInTurnEachAfterThePreviousIsRemoved) {
    auto display = QKAchievementsDisplay::new_(displayOptions());
    complete(runtime(), {achievement("a", "First"), achievement("b", "Second"), achievement("c", "Third")});
    ASSERT_TRUE(display->notification());
    EXPECT_EQ(display->numChildren(), 1);
    // The first toast skips the queue, so three achievements leave two waiting.
    EXPECT_EQ(display->queueLength(), 2u);
    EXPECT_EQ(title(display), "First");
    // The toast starts at -25, from where it moves down to its resting place at 25.
    EXPECT_EQ(display->notification()->y(), -25);

    // (time from the event, title on screen, its y)
    struct Step {
        double at;
        const char* title;
        double y;
    };
    // One toast lasts 2500 ms: 1000 to move in, 500 at rest and 1000 to move back. At 500 and
    // again at 2000 it is halfway, at 0. The second starts at 2500, so at 2600 it has done a tenth
    // of its 50 units and stands at -20, and at 3250 three quarters, at 12.5. The third starts at
    // 5000.
    const Step steps[] = {{500, "First", 0},     {1250, "First", 25},    {2000, "First", 0},
                          {2600, "Second", -20}, {3250, "Second", 12.5}, {5100, "Third", -20}};
    double elapsed = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        // The steps hold times since the event, while run takes a duration, hence the difference.
        run(s.at - elapsed);
        elapsed = s.at;
        EXPECT_EQ(title(display), s.title);
        ASSERT_TRUE(display->notification());
        // A tween may start a frame after it was asked for; a few frames over three toasts.
        EXPECT_NEAR(display->notification()->y(), s.y, 4.0);
        EXPECT_EQ(display->numChildren(), 1) << "one toast at a time";
    }
    // Brings the clock to 7700 ms, past the 7500 ms that three toasts need.
    run(2600);
    EXPECT_FALSE(display->notification());
    EXPECT_EQ(display->numChildren(), 0);
    EXPECT_EQ(display->queueLength(), 0u);
}

TEST_F(AchievementsDisplayTest, StyleIdsAreLookedUpInTheSheetOrUsedThemselves) {
    const TablePtr wide = Table::make({{"color", Value(colour(0.5, 0.1, 0.1))}});
    // Registers the sheet as a module for the length of the test, with styles grouped by kind and
    // then by id.
    QKRequire::ScopedModule sheetModule(
        "styles.Toasts", Value(Table::make({{"box", Value(Table::make({{"wide", Value(wide)}}))},
                                            {"text", Value(Table::make({{"small", Value(textStyle(10))}}))}})));
    // The stylesheet option may be the path of a module or the table itself, and both must give
    // the same styles.
    for (const Value& sheet : {Value("styles.Toasts"), QKRequire::require("styles.Toasts")}) {
        SCOPED_TRACE(sheet.isString() ? "a module path" : "a sheet table");
        TablePtr options = displayOptions();
        options->set("stylesheet", sheet);
        options->set("boxStyle", "wide");
        options->set("titleStyle", "small");
        auto display = QKAchievementsDisplay::new_(options);
        auto toast =
            std::dynamic_pointer_cast<StyledBox>(display->newNotificationForAchievement(achievement("a", "Ace")));
        ASSERT_TRUE(toast && toast->background());
        EXPECT_EQ(toast->background()->fill().color, (Color{0.5, 0.1, 0.1, 1}));
        auto content = std::dynamic_pointer_cast<Group>(toast->child(toast->numChildren()));
        // The title is the first child of the content, as the achievement has no description.
        auto title = std::dynamic_pointer_cast<TextObject>(content->child(1));
        ASSERT_TRUE(title);
        // The size 10 comes from "small" in the sheet; the inline title style replaced above had
        // 16.
        EXPECT_EQ(title->fontSize(), 10);
    }
}

TEST_F(AchievementsDisplayTest, AnotherAnimationTypeShowsWithoutMovingAndLeavesAtOnce) {
    TablePtr options = displayOptions();
    // Type 1 is the moving animation, so 2 selects one that does not move. Only this key is given,
    // which leaves the others to be filled in.
    options->set("animateIn", Table::make({{"animationType", 2}}));
    auto display = QKAchievementsDisplay::new_(options);
    EXPECT_EQ(options->get("animateIn")["animationTime"], Value(1000))
        << "missing keys are filled into the caller's table";
    complete(runtime(), {achievement("bare")});
    ASSERT_TRUE(display->notification());
    EXPECT_TRUE(textsOf(display->notification()).empty()) << "no title, description or image: an empty box";
    // Stops 10 ms short of the 500 ms wait, when the toast must still be in its starting place.
    run(490);
    EXPECT_EQ(display->notification()->y(), -25) << "not moved in; the exit waits its 500 ms";
    // Now 1590 ms after the event. A toast that moves in first would still be on its way out, as
    // it needs 2500 ms.
    run(1100);
    EXPECT_FALSE(display->notification());
}

TEST_F(AchievementsDisplayTest, TheDisplayTellsTheGlobalManagerAboutBannersAndCanBeSwitchedOff) {
    // Made before the display, which is given no manager and so has to find this one as the
    // global.
    auto manager = QKAchievementsManager::new_(Table::make());
    EXPECT_TRUE(manager->shouldShowBanner());
    auto display = QKAchievementsDisplay::new_(displayOptions());
    // The display holds its manager as a dynamic value; from turns it back into the C++ object, so
    // that identity can be compared.
    EXPECT_EQ(QKAchievementsManager::from(display->achievementsManager()), manager) << "the global AchievementsManager";
    EXPECT_FALSE(manager->shouldShowBanner()) << "toasts on: no platform banner";

    display->setDisplayNotification(false);
    EXPECT_TRUE(manager->shouldShowBanner());
    complete(runtime(), {achievement("a", "First")});
    EXPECT_FALSE(display->notification());

    // An explicit manager, as an argument or an option, wins over the global.
    auto other = QKAchievementsManager::new_(Table::make({{"json", "other.json"}}));
    TablePtr options = displayOptions();
    // With toasts off, the second display leaves its manager's banner on, which the checks below
    // rely on.
    options->set("displayNotification", false);
    auto second = QKAchievementsDisplay::new_(options, Value(manager->dynamicTable()));
    EXPECT_EQ(QKAchievementsManager::from(second->achievementsManager()), manager);
    EXPECT_TRUE(manager->shouldShowBanner());
    EXPECT_TRUE(other->shouldShowBanner());

    // Toasts are switched on again first, so that the missing notification can only be due to
    // onStop.
    display->setDisplayNotification(true);
    display->onStop();
    complete(runtime(), {achievement("a", "First")});
    EXPECT_FALSE(display->notification()) << "stopped: no longer listening";
}

TEST_F(AchievementsDisplayTest, SnapshotOfAToast) {
    // A plain green backdrop for the picture, made before the display so that the toast is drawn
    // over it.
    auto table = display::newRect(160, 240, 320, 480);
    table->setFillColor(0.05, 0.36, 0.18);
    auto display = QKAchievementsDisplay::new_(displayOptions());
    complete(runtime(), {achievement("a", "Full House", "Win with every card")});
    // By 1000 ms the toast has moved in, and its exit does not begin until 1500, so the picture is
    // taken at rest.
    run(1000);
    EXPECT_EQ(textsOf(display->notification()), (std::vector<std::string>{"Full House", "Win with every card"}));
    testing_support::expectSnapshot("qkachievements-toast");
}

TEST_F(AchievementsDisplayTest, TheModuleMakesDisplaysWithADynamicFace) {
    QKAchievementsDisplay::defineModule("qklibrary.");
    const Value module = QKRequire::require("qklibrary.QKAchievementsDisplay");
    EXPECT_EQ(QKGlobals::get("kAchievementsDisplayAnimationTypeMove"), Value(1));
    // The function is called as a method would be from the dynamic side, with the module itself as
    // first argument; the display is the first result.
    const Value display = arg(module["new"].asFunction()({module, Value(displayOptions())}), 0);
    ASSERT_TRUE(display.isObject());
    // What the dynamic side reads of the object, as it reads any display object's field.
    auto field = [&](const char* name) { return display.as<DisplayObject>()->getProperty(name); };
    EXPECT_EQ(field("started"), Value(true));
    // Calls an operation by its field name, putting the display in front of the arguments as the
    // object it works on.
    auto call = [&](const char* operation, Values args = {}) {
        args.insert(args.begin(), display);
        return field(operation).asFunction()(args);
    };
    call("displayAchievement", {achievement("a", "First")});
    // The first toast is still on screen, so this achievement waits in the queue.
    call("displayAchievement", {achievement("b", "Second")});
    ASSERT_TRUE(field("notification").isObject());
    EXPECT_EQ(field("queue").asTable()->length(), 1u);
    // Takes "b" out of the queue without showing it, so nothing follows when the first toast is
    // hidden.
    EXPECT_EQ(arg(call("dequeueAchievement"), 0)["id"], Value("b"));
    call("hideAchievement");
    // Left alone, the toast would stay for 2500 ms, so finding none after 1600 shows that
    // hideAchievement brought its exit forward.
    run(1600);
    EXPECT_TRUE(field("notification").isNil()) << "left early: the exit replaced the entry in its slot";
    call("setDisplayNotification", {Value(false)});
    EXPECT_EQ(field("displayNotification"), Value(false));
    call("onStop");
    EXPECT_EQ(field("started"), Value(false));
}

// The reporter over doubles of the game network and of the social client.
class AchievementsReporterTest : public AchievementsDisplayTest {
protected:
    // The network double writes each unlock as one string: the id, " cb" if a second argument was
    // passed, then " banner" or " no-banner" by the third. "first banner" thus means no callback
    // and a platform banner asked for.
    AchievementsReporterTest()
        : network("qklibrary.QKGameNetwork",
                  Value(Table::make({{"unlockAchievement", Value(Function::fromVoid([this](const Values& a) {
                                          unlocks.push_back(a.at(0).toString() + (a.at(1).isNil() ? "" : " cb") +
                                                            (a.at(2).truthy() ? " banner" : " no-banner"));
                                      }))}}))) {}

    // Installs a social client double with a fixed login answer. Without completeAchievement the
    // key is absent from its table, as in a client that lacks the operation.
    void defineClient(bool loggedIn, bool withCompleteAchievement) {
        TablePtr client =
            Table::make({{"didLogin", Value(Function([loggedIn](const Values&) { return Values{Value(loggedIn)}; }))}});
        if (withCompleteAchievement)
            client->set("completeAchievement", Value(Function::fromVoid([this](const Values& a) {
                            // The second argument may be missing altogether, so the size is
                            // checked before it is read.
                            social.push_back(a.at(0).toString() + (a.size() > 1 && !a[1].isNil() ? " cb" : ""));
                        })));
        client_.reset();  // the previous double puts back what it replaced first
        client_ = std::make_unique<QKRequire::ScopedModule>("qklibrary.QKFB", Value(client));
    }

    QKRequire::ScopedModule network;
    // Held by pointer so that a test can swap the client between cases, while the network double
    // stays for the whole test.
    std::unique_ptr<QKRequire::ScopedModule> client_;
    std::vector<std::string> unlocks;
    std::vector<std::string> social;
};

TEST_F(AchievementsReporterTest, CompletionsReachTheGameNetworkAndTheSocialClientWhenLoggedIn) {
    struct Case {
        const char* label;
        bool loggedIn, clientRecords;
        std::vector<std::string> social;
    };
    // The social client hears of a completion only when it is logged in and has
    // completeAchievement. The game network gets its unlock in all three cases.
    const Case cases[] = {
        {"logged in", true, true, {"https://example.org/ach/1"}},
        {"not logged in", false, true, {}},
        {"a client without completeAchievement", true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unlocks.clear();
        social.clear();
        defineClient(c.loggedIn, c.clientRecords);
        QKAchievementsReporter::init();
        TablePtr both =
            Table::make({{"id", 1}, {"achievementID", "first"}, {"facebookURL", "https://example.org/ach/1"}});
        TablePtr onlySocial = Table::make({{"id", 2}, {"facebookURL", "https://example.org/ach/2"}});
        complete(runtime(), {Value(both)}, true);
        // An event of another phase must add nothing to either list, so the checks below still
        // expect the single completion.
        runtime().dispatchEvent(Table::make({{"name", "achievements"}, {"phase", "levelup"}}));
        EXPECT_EQ(unlocks, (std::vector<std::string>{"first banner"}));
        EXPECT_EQ(social, c.social);
        if (!c.loggedIn) {
            // This achievement has no achievementID, so the game network has nothing to unlock and
            // the count stays at 1.
            complete(runtime(), {Value(onlySocial)});
            EXPECT_EQ(unlocks.size(), 1u) << "only a facebookURL, not logged in: reported nowhere";
            EXPECT_TRUE(social.empty());
        }
        // Ends the listening before the next case calls init again; the completion sent after it
        // must go unrecorded.
        QKAchievementsReporter::shutdown();
        complete(runtime(), {Value(both)});
        EXPECT_EQ(unlocks.size(), 1u) << "shut down";
    }
}

TEST_F(AchievementsReporterTest, WithToastsOnTheManagerAsksForNoPlatformBanner) {
    // Logged out, so that only the game network double hears of the unlock.
    defineClient(false, true);
    QKAchievementsReporter::init();
    for (bool toasts : {true, false}) {
        SCOPED_TRACE(toasts ? "toasts" : "no toasts");
        unlocks.clear();
        // One achievement that a single "win" event of value 1 completes. Each pass names its own
        // json file, which keeps progress stored in the first from counting in the second.
        auto manager = QKAchievementsManager::new_(Table::make(
            {{"json", toasts ? "with.json" : "without.json"},
             {"achievementsBufferSize", 1},
             {"achievements",
              Value(Table::list({Value(Table::make(
                  {{"achievementID", "first"},
                   {"info", Value(Table::make({{"title", "First"}}))},
                   {"conditions", Value(Table::make({{"win", Value(Table::make({{"value", 1}}))}}))}}))}))}}));
        TablePtr options = displayOptions();
        options->set("displayNotification", toasts);
        // Made after the manager, so that the display finds it and tells it whether toasts are on
        // before the event is posted.
        auto display = QKAchievementsDisplay::new_(options);
        manager->postEvent("win", Value(Table::make({{"value", 1}})));
        // The manager's answer travels with its event through the reporter to the network double:
        // toasts on gives "first no-banner", toasts off "first banner".
        EXPECT_EQ(unlocks, (std::vector<std::string>{toasts ? "first no-banner" : "first banner"}));
        EXPECT_EQ(display->notification() != nullptr, toasts);
        // Stops this display from listening before the next pass makes its own.
        display->onStop();
    }
    QKAchievementsReporter::shutdown();
}

}  // namespace
}  // namespace qk
