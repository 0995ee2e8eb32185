/*
 * Checks the buttons that a skeleton builds from its "_bt" attachments, and the skeleton button on
 * its own. The fixture registers the four button modules and writes two JSON files, one for a
 * button's own skeleton and one for a holder with a slot per button kind. The first test goes
 * through the holder: updateWorldTransform builds the buttons, which write their sizes back into
 * their config entries, and a touch then drives the bone button's looks. The second calls the
 * looks in the config's graphics table directly and reads the track that results.
 */
#include "qkskeleton/QKWidget/Core/ButtonSkeleton.hpp"

#include <gtest/gtest.h>

#include "qklibrary/KernelTestSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKIO.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWidget/Core/ButtonBasic.hpp"
#include "qklibrary/QKWidget/Core/ButtonOld.hpp"
#include "qklibrary/QKWidget/Core/ButtonMultiState.hpp"
#include "qklibrary/QKWidget/Core/QKButton.hpp"
#include "qkskeleton/QKSkeleton.hpp"
#include "qkskeleton/QKWidget/Core/ButtonBaseSkeleton.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// The button's own skeleton: a header of 100 x 200 and the four looks.
constexpr const char* kButtonSkeleton = R"({
  "skeleton": {"width": 100, "height": 200},
  "bones": [{"name": "root"}],
  "animations": {
    "pressing": {"bones": {"root": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.1, "x": 0.9, "y": 0.9}]}}},
    "pressed": {"bones": {"root": {"scale": [{"time": 0, "x": 0.9, "y": 0.9}, {"time": 0.5, "x": 0.9, "y": 0.9}]}}},
    "releasing": {"bones": {"root": {"scale": [{"time": 0, "x": 0.9, "y": 0.9}, {"time": 0.1, "x": 1, "y": 1}]}}},
    "released": {"bones": {"root": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.5, "x": 1, "y": 1}]}}}
  }
})";

// A skeleton holding one "_bt" attachment of each kind.
constexpr const char* kHolder = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "old", "bone": "root", "attachment": "_bt/old"},
            {"name": "bone", "bone": "root", "attachment": "_bt/bone"},
            {"name": "basic", "bone": "root", "attachment": "_bt/basic"},
            {"name": "multi", "bone": "root", "attachment": "_bt/multi"}],
  "skins": {"default": {"old": {"_bt/old": {"width": 4, "height": 4}}, "bone": {"_bt/bone": {"width": 4, "height": 4}},
                        "basic": {"_bt/basic": {"width": 4, "height": 4}}, "multi": {"_bt/multi": {"width": 4, "height": 4}}}},
  "animations": {"idle": {}}
})";

// Button modules are looked up by name when an attachment is built, so they have to be registered
// before a test builds its holder; the constructor sees to that.
class ButtonSkeletonTest : public EngineTest {
protected:
    ButtonSkeletonTest() {
        const std::string lib = QKGlobals::libPath();
        // Registers a module under the library path plus its name. The loader ignores the name it
        // is handed and calls the plain function pointer, so nothing local to the constructor is
        // held.
        const auto scoped = [&](const char* name, Value (*make)()) {
            modules.push_back(
                std::make_unique<QKRequire::ScopedModule>(lib + name, [make](const std::string&) { return make(); }));
        };
        scoped(ButtonOld::kModuleName, &ButtonOld::makeModule);
        scoped(ButtonBasic::kModuleName, &ButtonBasic::makeModule);
        scoped(ButtonSkeleton::kModuleName, &ButtonSkeleton::makeModule);
        scoped(ButtonMultiState::kModuleName, &ButtonMultiStateModule::makeModule);
        EXPECT_TRUE(QKIO::writeContentsToFile("button.json", BaseDirectory::Temporary, kButtonSkeleton));
        EXPECT_TRUE(QKIO::writeContentsToFile("holder.json", BaseDirectory::Temporary, kHolder));
    }
    // For this test only: other tests see the button attachments without their modules.
    std::vector<std::unique_ptr<QKRequire::ScopedModule>> modules;
    // A new table per call, since buttons and skeletons keep or fill the tables they are given.
    static TablePtr skeletonOf(const char* json) {
        return Table::make({{"json", json}, {"jsonDirectory", "TemporaryDirectory"}});
    }
    // A contents builder that makes a new 20 x 10 rectangle on each call. The basic button takes
    // its size from it.
    static Value face() {
        return Value(Function([](const Values&) { return Values{Value(std::make_shared<Rect>(20, 10))}; }));
    }
};

TEST_F(ButtonSkeletonTest, ASkeletonBuildsOneButtonOfEachKindFromItsButtonAttachments) {
    // Kept in a local because the button adds missing values to this same table, which is checked
    // further down.
    auto style = Table::make({{"defaultImage", "assets/General/mask_life_bar.png"},
                              {"overImage", "assets/General/mask_life_bar.png"},
                              {"width", 30},
                              {"height", 12}});
    // initialState counts from 1, so it selects the single builder in the list.
    auto multi = Table::make({{"buttonType", "multiStateButton"},
                              {"width", 10},
                              {"height", 10},
                              {"initialState", 1},
                              {"stateBuilders", Value(Table::list({Value(Function([](const Values&) {
                                   auto object = std::make_shared<Group>();
                                   object->userData()->set("config", Value(Table::make()));
                                   return Values{Value(object)};
                               }))}))}});
    // The keys are the names after "_bt/" in the holder's JSON, and buttonType selects the module
    // that builds the button.
    auto buttons = Table::make(
        {{"old", Value(Table::make({{"buttonType", "oldButton"}, {"style", Value(style)}, {"label", "Go"}}))},
         {"bone",
          Value(Table::make({{"buttonType", "bonekitButton"}, {"skeleton", Value(skeletonOf("button.json"))}}))},
         {"basic", Value(Table::make({{"buttonType", "basicButton"}, {"contents", face()}}))},
         {"multi", Value(multi)}});
    auto config = skeletonOf("holder.json");
    // One state with the holder's single, empty animation; nothing here needs to move.
    config->set("animationStates",
                Value(Table::make({{"main", Value(Table::make({{"animations", Value(Table::list({"idle"}))}}))}})));
    config->set("mixes", Value(Table::make()));
    config->set("customAttachmentConfigs", Value(Table::make({{"button", Value(buttons)}})));
    config->set("gameObject", Value(Table::make({{"callbacks", Value(Table::make())}})));
    auto holder = QKSkeleton::new_(config);
    engine.stage().insert(holder->group);
    holder->gameObject()->start();
    // The buttons come into being in this call, so the slots can be looked up from here on.
    holder->updateWorldTransform();

    for (const char* slot : {"old", "bone", "basic", "multi"}) {
        SCOPED_TRACE(slot);
        const DisplayObjectPtr button = holder->getObjectFromSlot(slot);
        ASSERT_TRUE(button);
        EXPECT_TRUE(QKButton::of(Value(button))) << "a button, not a raised error";
    }
    // The basic entry gives no width: 20 is the width of the rectangle and is written back. The
    // old button's 30 comes from its style.
    EXPECT_EQ(buttons->get("basic")["width"], Value(20));
    EXPECT_EQ(buttons->get("old")["width"], Value(30));
    EXPECT_EQ(style->get("fontSize"), Value(12)) << "the style is filled in place";
    EXPECT_TRUE(std::dynamic_pointer_cast<ButtonMultiState>(holder->getObjectFromSlot("multi")));

    const DisplayObjectPtr bone = holder->getObjectFromSlot("bone");
    EXPECT_EQ(buttons->get("bone")["width"], Value(25)) << "0.25 x the header's width";
    // 0.25 x 200, the height in the skeleton's header. The button's JSON has no slots, so there is
    // no image to measure.
    EXPECT_EQ(buttons->get("bone")["height"], Value(50));
    auto go = QKGameObject::of(Value(bone));
    ASSERT_TRUE(go);
    EXPECT_TRUE(go->isAlive()) << "started and adopted by the skeleton";
    // The holder's game object has the button as its child, so the test starts just the holder and
    // finds the button alive.
    EXPECT_TRUE(holder->gameObject()->hasChild(Value(bone)));
    auto skeleton = bone->userData()->get("skeleton").as<QKSkeleton>();
    ASSERT_TRUE(skeleton);
    // Starting the button sets the released look; without it there would be no entry to read here.
    EXPECT_EQ(skeleton->getCurrentAnimationData("general")->animation->name, "released");

    // pressing runs once and goes on into pressed
    auto area = QKButton::of(Value(bone))->touchArea();
    // The touch is aimed at the centre of the area's bounds and sent straight to the area, so it
    // does not depend on where the button stands on the stage.
    const Bounds b = area->contentBounds();
    area->dispatchEvent(Table::make({{"name", "touch"},
                                     {"phase", "began"},
                                     {"id", 1},
                                     {"x", (b.xMin + b.xMax) / 2},
                                     {"y", (b.yMin + b.yMax) / 2}}));
    EXPECT_EQ(skeleton->getCurrentAnimationData("general")->animation->name, "pressing");
    // Pressing lasts 0.1 s, so 300 ms reach well into the pressed look that follows it.
    run(300);
    EXPECT_EQ(skeleton->getCurrentAnimationData("general")->animation->name, "pressed");
    holder->group->removeSelf();
}

TEST_F(ButtonSkeletonTest, DontLoopPressedAffectsOnlyThePressedLookSetDirectly) {
    auto config = Table::make({{"skeleton", Value(skeletonOf("button.json"))}, {"dontLoopPressed", true}});
    auto button = ButtonSkeleton::new_(config);
    engine.stage().insert(button);
    QKGameObject::of(Value(button))->start();
    auto skeleton = button->userData()->get("skeleton").as<QKSkeleton>();
    // Asks for the entry anew each time, because a change of look replaces the track's entry.
    const auto current = [&] { return skeleton->getCurrentAnimationData("general"); };
    EXPECT_EQ(current()->animation->name, "released") << "the start shows the released look";
    EXPECT_TRUE(current()->loop);

    // The config gave no graphics; building the button put these functions into the caller's
    // table, and they take the button as their argument.
    config->get("graphics")["pressed"].asFunction()({Value(button)});
    EXPECT_EQ(current()->animation->name, "pressed");
    EXPECT_FALSE(current()->loop);

    config->get("graphics")["pressing"].asFunction()({Value(button)});
    // Three times the 0.1 s of pressing, so the queued pressed look has taken over. That path
    // loops it, while the direct call above did not.
    run(300);
    EXPECT_EQ(current()->animation->name, "pressed");
    EXPECT_TRUE(current()->loop) << "after pressing, pressed loops whatever the flag";

    auto mine = Function::fromVoid([](const Values&) {});
    auto kept = Table::make(
        {{"skeleton", Value(skeletonOf("button.json"))}, {"graphics", Value(Table::make({{"pressed", Value(mine)}}))}});
    // Built and removed at once, without being started: what matters is what the constructor
    // leaves in the config table.
    ButtonBaseSkeleton::new_(kept)->removeSelf();
    // Tables and functions compare by identity here, so this holds only if the caller's own
    // function is still in place; the looks that were not given are filled in around it.
    EXPECT_EQ(kept->get("graphics")["pressed"], Value(mine)) << "a look the caller gave stays";
    EXPECT_TRUE(kept->get("graphics")["released"].isFunction());
    EXPECT_TRUE(kept->get("action").isNil()) << "no action is added";
    button->removeSelf();
}

}  // namespace
}  // namespace qk
