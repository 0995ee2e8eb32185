/*
 * Builds QKSkeleton objects, steps a simulated loop and checks what frames, options and events do
 * to tracks, bones and display objects. The skeletons come from the game's card.json or from a
 * small JSON written to the temporary directory. The usual path is: build from a config table,
 * start the game object, set an animation, run the loop, then read the track entry or a bone.
 * Track times are in seconds while the loop, now() and event times are in milliseconds, and bone
 * positions are JSON units times QKSkeleton::kScale. Started skeletons listen to enterFrame on the
 * runtime, so the order in which skeletons and listeners are registered matters.
 */
#include "qkskeleton/QKSkeleton.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/ImageObject.hpp"
#include "qklibrary/KernelTestSupport.hpp"
#include "qklibrary/QKIO.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/Snapshot.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;
using testing_support::EngineTest;

// The 22 names must match the animations in card.json one for one: the playback test compares the
// two counts and looks up each name, so an animation added to the file has to be added here as
// well.
const std::vector<std::string> kCardAnimations{
    "nomove",       "turn_face",  "set_face",   "turn_back", "set_back",       "fade_in",
    "fade_out",     "pickup",     "select",     "desselect", "disabled_start", "disabled_idle",
    "disabled_end", "hint_start", "hint_idle",  "hint_end",  "victory_a1",     "victory_a2",
    "victory_a3",   "victory_b1", "victory_b2", "victory_b3"};

// Appends in list order, so the result is an array table that keeps the order of the vector.
TablePtr names(const std::vector<std::string>& list) {
    TablePtr t = Table::make();
    for (const auto& n : list) t->append(n);
    return t;
}

// The card as the game configures it.
TablePtr cardConfig() {
    // A fresh table on each call, so one skeleton's options are not shared with another's. All
    // animations belong to the single state "general", which is also the one entry of zIndex.
    return Table::make(
        {{"json", "assets/ScreenGame/card.json"},
         {"baseImageSheetFolder", "assets/ScreenGame/"},
         {"baseSheetInfoPath", "assets.ScreenGame."},
         {"animationStates",
          Value(Table::make({{"general", Value(Table::make({{"animations", Value(names(kCardAnimations))}}))},
                             {"zIndex", Value(Table::list({"general"}))}}))},
         {"mixes", Value(Table::make())},
         {"gameObject", Value(Table::make({{"callbacks", Value(Table::make())}}))}});
}

// A small skeleton of the tests' own: a bone that moves 100 (25 once read at the skeleton object's
// scale) to the right in "one" (1 s), custom
// attachments and custom events.
constexpr const char* kFixture = R"({
  "bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
  "slots": [{"name": "img", "bone": "b", "attachment": "_img/none"}, {"name": "fx", "bone": "b"},
            {"name": "button", "bone": "b"}],
  "skins": {"default": {"img": {"_img/none": {"width": 4, "height": 4}},
                        "fx": {"_em/sparks": {"width": 4, "height": 4}},
                        "button": {"_bt/ok": {"width": 4, "height": 4}}}},
  "events": {"_snd/click": {"string": "startOnceSound"}, "plain": {"int": 3}, "_em/sparks": {"string": "startEmitter"}},
  "animations": {
    "one": {"bones": {"b": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 100, "y": 0}]}}},
    "sounds": {"events": [{"time": 0.1, "name": "_snd/click"}, {"time": 0.2, "name": "_snd/click"},
                          {"time": 0.3, "name": "plain"}, {"time": 0.4, "name": "_snd/click", "string": "stopSound"},
                          {"time": 0.5, "name": "_snd/click"}]},
    "burst": {"events": [{"time": 0.1, "name": "_em/sparks"}]}
  }
})";

// Supplies the configs for kFixture skeletons. EngineTest brings the loop, the runtime and the
// clock that the tests step by hand.
class QKSkeletonTest : public EngineTest {
protected:
    // Writes kFixture under a new name on each call, because skeleton data is shared per file
    // while in use. The static counter runs on across tests, giving skeleton-0.json,
    // skeleton-1.json and so on, so two skeletons in one test get data of their own.
    std::string fixture() {
        static int n = 0;
        const std::string name = "skeleton-" + std::to_string(n++) + ".json";
        EXPECT_TRUE(QKIO::writeContentsToFile(name, BaseDirectory::Temporary, kFixture));
        return name;
    }
    // Without states, one state "main" owns the three animations. A caller that passes its own
    // table can split them over several states or add an onEvent; the custom attachment entries
    // stay the same either way.
    TablePtr fixtureConfig(TablePtr states = nullptr) {
        if (!states) {
            states = Table::make(
                {{"main", Value(Table::make({{"animations", Value(Table::list({"one", "sounds", "burst"}))}}))}});
        }
        return Table::make(
            {{"json", fixture()},
             {"jsonDirectory", "TemporaryDirectory"},
             {"animationStates", Value(states)},
             {"mixes", Value(Table::make())},
             {"customAttachmentConfigs",
              Value(Table::make(
                  {{"image", Value(Table::make({{"none", false}}))},
                   {"sound", Value(Table::make({{"click", Value(Table::make({{"file", "click.wav"}}))}}))},
                   {"emitter",
                    Value(Table::make({{"sparks", Value(Table::make({{"filePath", "assets/Particles/red.json"}}))}}))},
                   {"button", Value(Table::make({{"ok", Value(Table::make({{"buttonType", "bonekitButton"}}))}}))}}))},
             {"gameObject", Value(Table::make({{"callbacks", Value(Table::make())}}))}});
    }
    // Frames move a skeleton after its game object has started, so the tests call this before they
    // run the loop.
    static void start(const QKSkeletonPtr& s) { s->gameObject()->start(); }
};

TEST_F(QKSkeletonTest, AttachmentNamesAreParsedAtTheirFirstSlash) {
    struct Case {
        const char* name;
        const char* expected;  // JSON of the answer, "null" for nothing
    };
    // The part before the slash gets a capital and "-sheet", so "cards/back01" names Cards-sheet.
    // In "Hud/a/b" the second slash stays in the image name "a/b". A leading underscore makes the
    // first part a custom attachment type, and a name without a slash gives nil.
    for (const Case& c : {Case{"cards/back01", R"({"imageName":"back01","sheetName":"Cards-sheet"})"},
                          Case{"Hud/a/b", R"({"imageName":"a/b","sheetName":"Hud-sheet"})"},
                          Case{"_txt/score", R"({"customAttachmentName":"score","customAttachmentType":"_txt"})"},
                          Case{"noslash", "null"}}) {
        const Value v = QKSkeleton::namesFromDataPath(c.name);
        // The comparison is on the dumped text, so the expected strings must list their keys in
        // the order the dump writes them.
        EXPECT_EQ(v.isNil() ? std::string("null") : json::toJson(v).dump(), c.expected) << c.name;
    }
}

TEST_F(QKSkeletonTest, TheCardShowsItsFaceAndBackFromTheCardSheet) {
    auto card = QKSkeleton::new_(cardConfig());
    display::place(nullptr, card->group);
    start(card);
    card->setAttachment("face", std::string("cards/hearts_12"));
    card->setAttachment("back", std::string("cards/back01"));
    // setAttachment alone builds no display object; the slots get theirs in updateWorldTransform,
    // so the lookups have to come after it.
    card->updateWorldTransform();
    auto face = std::dynamic_pointer_cast<ImageObject>(card->getObjectFromSlot("face"));
    ASSERT_TRUE(face);
    ASSERT_TRUE(face->sheet());
    EXPECT_EQ(face->sheet()->filename(), "assets/ScreenGame/Cards-sheet.png");
    // The expected frame is read from the sheet's own frameIndex map instead of being written here
    // as a number, so repacking the sheet does not break the check.
    const Value index =
        json::decode(*QKIO::readContentsOfFile("assets/ScreenGame/Cards-sheet.json", BaseDirectory::Resource))
            ->asTable()
            ->get("frameIndex")["hearts_12"];
    EXPECT_EQ(face->frameIndex(), index.asInteger());
    EXPECT_TRUE(card->getObjectFromSlot("back"));
    EXPECT_FALSE(card->getObjectFromSlot("nothing"));
    EXPECT_EQ(card->index, (std::vector<std::string>{"general"}));
}

// Every animation of the game's card skeleton, played through the frame driver to its end.
TEST_F(QKSkeletonTest, EveryAnimationOfTheCardSkeletonPlaysToItsEnd) {
    auto card = QKSkeleton::new_(cardConfig());
    display::place(nullptr, card->group);
    start(card);
    card->setAttachment("face", std::string("cards/spades_1"));
    card->setAttachment("back", std::string("cards/back02"));
    // Catches an animation that is in the file but not in the list, which the loop below would
    // never reach.
    ASSERT_EQ(card->data().animations.size(), kCardAnimations.size());
    for (const std::string& name : kCardAnimations) {
        const bonekit::Animation* animation = card->hasAnimation(name);
        ASSERT_TRUE(animation) << name;
        card->setAnimationByName(name, false);
        EXPECT_TRUE(card->hasAnimationPlaying()) << name;
        // The 5000 ms limit turns an animation that never ends into a failed expectation instead
        // of an endless loop.
        const double began = now();
        while (card->hasAnimationPlaying() && now() - began < 5000) run(1000.0 / 60);
        EXPECT_FALSE(card->hasAnimationPlaying()) << name;
        // A finished track clears itself on the frame after the one that reached its end.
        EXPECT_GE(now() - began, animation->duration * 1000 - 1e-6) << name;
        // Two frames of slack: one because the end rarely falls on a frame, one for the frame that
        // clears the track. A 210 ms animation reaches its end in frame 13 at 216.7 ms and is
        // cleared at 233.3 ms, within the limit of 243.3 ms.
        EXPECT_LE(now() - began, animation->duration * 1000 + 2 * 1000.0 / 60 + 1e-6) << name;
    }
    // The card turned: half-way through "turn_face" it stands on its edge.
    card->setAnimationByName("turn_face", false);
    // The face's horizontal scale passes through zero during the turn; the absolute value accepts
    // a frame on either side of that point.
    run(110);
    EXPECT_LT(std::abs(card->getObjectFromSlot("face")->xScale()), 0.1);
}

TEST_F(QKSkeletonTest, SetAnimationAppliesAtOnceAtTheTimeSinceTheLastFrame) {
    auto s = QKSkeleton::new_(fixtureConfig());
    start(s);
    run(100);
    bonekit::TrackEntryPtr entry;
    // The call falls due 5 ms into the next frame's span, so the animation is set between two
    // frames and not on one.
    loop.performWithDelayBase(5,
                              Function::fromVoid([&](const Values&) { entry = s->setAnimationByName("one", false); }));
    run(1000.0 / 60);
    ASSERT_TRUE(entry);
    // Set 5 ms after the frame before it, then one more frame of 1/60 s less those 5 ms.
    EXPECT_NEAR(entry->time, 1.0 / 60, 1e-9);
    // The bone covers 100 units in 1 s, so one frame gives 100 / 60 = 1.67 units, or about 0.42 at
    // a scale of 0.25.
    EXPECT_NEAR(s->findBone("b")->worldX, 100.0 / 60 * QKSkeleton::kScale, 1e-6);
}

TEST_F(QKSkeletonTest, APauseLeavesItsTimeOutAndTimeScaleSpeedsUp) {
    auto s = QKSkeleton::new_(fixtureConfig());
    start(s);
    s->setAnimationByName("one", false);
    run(250);
    s->pauseAllAnimations();
    run(5000);
    // 250 ms at 100 units per second is 25 units; the 5000 ms spent paused add nothing.
    EXPECT_NEAR(s->findBone("b")->worldX, 25 * QKSkeleton::kScale, 1e-6);
    s->resumeAllAnimations();
    run(250);
    // Of the second 250 ms, the first frame is dropped, leaving 233.3 ms or 23.3 units. The bone
    // therefore stands at 48.3 units before scaling, not at 50.
    EXPECT_NEAR(s->findBone("b")->worldX, (25 + (250 - 1000.0 / 60) / 10) * QKSkeleton::kScale, 1e-6)
        << "the first frame after the resume counts nothing";

    s->timeScale = 2;
    s->setAnimationByName("one", false);
    // At double speed the 1 s animation lasts 500 ms. After 480 ms the track is at most at 0.96 s
    // and still plays; by 520 ms the end is passed and the following frame has cleared the track.
    run(480);
    EXPECT_TRUE(s->hasAnimationPlaying());
    run(40);
    EXPECT_FALSE(s->hasAnimationPlaying());
    s->setAnimationByName("one", false);
    s->fastFowardAnimation("one", 0.25);
    // timeScale is still 2, so the 0.25 handed to fastFowardAnimation moves the track by 0.5 s.
    EXPECT_NEAR(s->getCurrentAnimationData("main")->time, 0.5, 1e-9);
    // A state name that does not exist gives an empty entry, not an error.
    EXPECT_FALSE(s->getCurrentAnimationData("nothing"));
}

TEST_F(QKSkeletonTest, SetAnimationWhilePausedAppliesAtOnceAndCountsFromThatCall) {
    auto s = QKSkeleton::new_(fixtureConfig());
    start(s);
    run(100);
    s->pauseAllAnimations();
    run(1000);
    auto entry = s->setAnimationByName("one", false);
    // The 1000 ms already spent paused are not charged to the new entry: it is applied at 0.
    EXPECT_DOUBLE_EQ(entry->time, 0);
    EXPECT_FALSE(s->justPaused);
    run(500);
    EXPECT_DOUBLE_EQ(entry->time, 0) << "still paused";
    s->resumeAllAnimations();
    run(1000.0 / 60);
    // Unlike a plain resume, whose first frame counts nothing, the time since the call made during
    // the pause is caught up here: 500 ms plus one frame gives 0.5167 s.
    EXPECT_NEAR(entry->time, 0.5 + 1.0 / 60, 1e-9);
}

TEST_F(QKSkeletonTest, TheFrameCallbackFollowsEveryChangeOfTheOptions) {
    // The table is kept in a local because the steps below edit it after the skeleton is built;
    // the skeleton has to notice changes to this same table.
    TablePtr options = fixtureConfig();
    auto s = QKSkeleton::new_(options);
    start(s);
    std::vector<std::string> calls;
    // Makes a callback that records its name and checks its arguments: the skeleton first, then
    // the frame event.
    const auto counting = [&](const char* name) {
        return Value(Function::fromVoid([&calls, name, s](const Values& a) {
            EXPECT_EQ(arg(a, 0), Value(s));
            EXPECT_EQ(arg(a, 1)["name"], Value("enterFrame"));
            calls.push_back(name);
        }));
    };
    run(50);
    EXPECT_TRUE(calls.empty());

    // The steps run in order on one skeleton, and each starts from the options the step before it
    // left. "game object back" expects "b" because the callback set in "replaced" is still in the
    // table.
    const struct {
        const char* label;
        std::function<void()> change;
        std::vector<std::string> expected;  // the calls of the next two frames
    } steps[] = {
        {"set after start", [&] { options->set("enterFrameCallback", counting("a")); }, {"a", "a"}},
        {"replaced", [&] { options->set("enterFrameCallback", counting("b")); }, {"b", "b"}},
        {"without a game object", [&] { options->set("gameObject", Value()); }, {}},
        {"game object back", [&] { options->set("gameObject", Value(Table::make())); }, {"b", "b"}},
        {"removed", [&] { options->set("enterFrameCallback", Value()); }, {}},
        {"one that removes itself",
         [&] {
             // The callback takes itself out of the options while it is running. The call in
             // progress must finish normally, and the second frame must find nothing to call,
             // hence a single "once".
             options->set("enterFrameCallback", Value(Function::fromVoid([&](const Values&) {
                              calls.push_back("once");
                              options->set("enterFrameCallback", Value());
                          })));
         },
         {"once"}},
        {"options cleared",
         [&] {
             options->set("enterFrameCallback", counting("c"));
             // The callback "c" is set and wiped before a frame runs, so it must not be called
             // even once.
             options->clear();
         },
         {}},
    };
    for (const auto& step : steps) {
        calls.clear();
        step.change();
        // Two frames per step tell a callback that goes on being called from one that is called a
        // single time.
        loop.step(1000.0 / 60);
        loop.step(1000.0 / 60);
        EXPECT_EQ(calls, step.expected) << step.label;
    }
}

TEST_F(QKSkeletonTest, EachSkeletonReadsTheTimeOfTheEventItIsGiven) {
    auto a = QKSkeleton::new_(fixtureConfig());
    start(a);
    // Between the two skeletons, a listener moves the event's time on by 200 ms.
    bool bumping = false;
    // Edits the event table in place, so listeners called later see the new time. While bumping is
    // false it does nothing, which lets both skeletons run in step at first.
    const Function bump = Function::fromVoid([&bumping](const Values& args) {
        if (!bumping) return;
        const TablePtr& event = arg(args, 0).asTable();
        event->set("time", event->get("time").asNumber() + 200);
    });
    // The place of this line matters: listeners are called in the order they were added, so a
    // reads the event before the bump and b after it.
    runtime.addEventListener("enterFrame", bump);
    auto b = QKSkeleton::new_(fixtureConfig());
    start(b);
    run(100);
    auto first = a->setAnimationByName("one", false);
    auto second = b->setAnimationByName("one", false);
    const double at = now();
    bumping = true;

    // The event is sent by hand, without the loop, so the clock does not move. a reads at + 100
    // and gets 0.1 s; b reads at + 300 and gets 0.3 s.
    runtime.dispatchEvent(Table::make({{"name", "enterFrame"}, {"time", at + 100}}));
    EXPECT_NEAR(first->time, 0.1, 1e-9);
    EXPECT_NEAR(second->time, 0.3, 1e-9);
    // The same table again, moved on by the listener once more: each reads what it holds now.
    const TablePtr event = Table::make({{"name", "enterFrame"}, {"time", at + 400}});
    runtime.dispatchEvent(event);
    EXPECT_NEAR(first->time, 0.4, 1e-9);
    EXPECT_NEAR(second->time, 0.6, 1e-9);
    // The sender's own table carries the change: at + 400 plus one bump of 200.
    EXPECT_DOUBLE_EQ(event->get("time").asNumber(), at + 600);
    runtime.removeEventListener("enterFrame", bump);
    // An event without a time counts the clock's now.
    runtime.dispatchEvent(Table::make({{"name", "enterFrame"}}));
    // No frame has run since at was taken. With now() still equal to at, the step is -400 ms and
    // the track goes from 0.4 s back to 0, so the expectation is written as a formula, not as a
    // forward step.
    EXPECT_NEAR(first->time, 0.4 + (now() - at - 400) / 1000, 1e-9);
}

TEST_F(QKSkeletonTest, AtRestTheSkeletonChangesNothingUntilTheNextAnimationOrSkin) {
    auto s = QKSkeleton::new_(fixtureConfig());
    display::place(nullptr, s->group);
    start(s);
    s->setAnimationByName("one", false);
    // 1000 ms for the animation and some frames more, since a finished track is cleared one frame
    // after its end. The further 100 ms below let the display settle before its revision is read.
    run(1100);
    ASSERT_FALSE(s->hasAnimationPlaying());
    run(100);
    const std::uint64_t resting = displayRevision();
    run(5000);
    EXPECT_EQ(displayRevision(), resting) << "nothing redrawn while nothing plays";
    // The bone keeps the last pose after the track is gone: 100 units, not the setup position.
    EXPECT_NEAR(s->findBone("b")->worldX, 100 * QKSkeleton::kScale, 1e-6);

    // After the rest an animation plays from its start at the frames' pace.
    auto entry = s->setAnimationByName("one", false);
    run(500);
    EXPECT_NEAR(entry->time, 0.5, 1e-9);
    EXPECT_NEAR(s->findBone("b")->worldX, 50 * QKSkeleton::kScale, 1e-6);
    EXPECT_NE(displayRevision(), resting);
}

// A driver at rest is not called, yet an animation set on it, from wherever in a frame, plays as on
// a driver that ran every frame: a twin kept awake by a frame callback that does nothing.
TEST_F(QKSkeletonTest, ARestingDriverComesBackWithThePoseOfADriverThatRanEveryFrame) {
    // The moments in a frame at which an animation can be set; they differ in whether the driver's
    // turn in that frame is still to come or already over.
    enum class From { BetweenFrames, DelayedCall, ListenerBefore, ListenerAfter, FrameHook, ItsStateDirectly };
    const struct {
        const char* label;
        From from;
    } cases[] = {
        {"between frames", From::BetweenFrames},
        {"from a delayed call", From::DelayedCall},
        {"from a frame listener called before it", From::ListenerBefore},
        {"from a frame listener called after it", From::ListenerAfter},
        {"from a frame hook", From::FrameHook},
        {"on its state directly, without the driver", From::ItsStateDirectly},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        std::function<void()> setBoth;
        std::optional<From> armed;
        // Fires when the armed moment is reached and disarms itself first, so the pair is set once
        // although the listeners and the hook run in each frame. An empty armed matches no moment.
        const auto fireIf = [&](From from) {
            if (armed != from) return;
            armed.reset();
            setBoth();
        };
        // Added before either skeleton starts, so it is called ahead of both; its counterpart
        // "after" is added once both have started.
        const Function before = Function::fromVoid([&](const Values&) { fireIf(From::ListenerBefore); });
        runtime.addEventListener("enterFrame", before);
        auto resting = QKSkeleton::new_(fixtureConfig());
        start(resting);
        TablePtr awakeConfig = fixtureConfig();
        awakeConfig->set("enterFrameCallback", Function::fromVoid([](const Values&) {}));
        auto awake = QKSkeleton::new_(awakeConfig);
        start(awake);
        const Function after = Function::fromVoid([&](const Values&) { fireIf(From::ListenerAfter); });
        runtime.addEventListener("enterFrame", after);
        const Loop::FrameHookId hook = loop.addFrameHook([&] { fireIf(From::FrameHook); });
        run(300);
        const std::vector<Function> listeners = runtime.eventListeners("enterFrame");
        // Counts over all enterFrame listeners. Exactly one may rest, which also shows that the
        // plain listeners added here are not put to rest.
        EXPECT_EQ(std::count_if(listeners.begin(), listeners.end(),
                                [&](const Function& f) { return runtime.isEventListenerResting("enterFrame", f); }),
                  1)
            << "the driver with nothing to do rests; its twin with a frame callback does not";

        bonekit::TrackEntryPtr mine, twins;
        setBoth = [&] {
            // Goes to the animation state itself, past setAnimationByName of the skeleton, so the
            // resting driver is not told by its own method and must still wake.
            if (test.from == From::ItsStateDirectly) {
                mine = resting->states.at("main")->setAnimationByName(0, "one", false);
                twins = awake->states.at("main")->setAnimationByName(0, "one", false);
            } else {
                mine = resting->setAnimationByName("one", false);
                twins = awake->setAnimationByName("one", false);
            }
        };
        // Two of the cases set the pair right here, between frames. The delayed call comes due
        // within the first frame, and the others wait for their listener or hook.
        if (test.from == From::BetweenFrames || test.from == From::ItsStateDirectly) {
            setBoth();
        } else if (test.from == From::DelayedCall) {
            loop.performWithDelayBase(5, Function::fromVoid([&](const Values&) { setBoth(); }));
        } else {
            armed = test.from;
        }
        for (int frame = 0; frame < 6; ++frame) {
            loop.step();
            // Nothing to compare until the pair has been set, which in some cases happens only
            // during the first step.
            if (!mine) continue;
            // Compared frame by frame and not just at the end, so a resting driver that lost a
            // frame and caught up later would still fail.
            EXPECT_DOUBLE_EQ(mine->time, twins->time) << "frame " << frame;
            EXPECT_DOUBLE_EQ(resting->findBone("b")->worldX, awake->findBone("b")->worldX) << "frame " << frame;
        }
        // The loop skips its checks while nothing is set, so without this a moment that never
        // fired would pass unnoticed.
        ASSERT_TRUE(mine);
        EXPECT_GT(mine->time, 0);

        // The hook and the listeners refer to locals of this pass, so they must be gone before the
        // next case begins.
        loop.removeFrameHook(hook);
        runtime.removeEventListener("enterFrame", before);
        runtime.removeEventListener("enterFrame", after);
        resting->gameObject()->stop();
        awake->gameObject()->stop();
    }
}

TEST_F(QKSkeletonTest, ARestingDriverAsksForNoFrameAndCountsNoTimeItRested) {
    auto s = QKSkeleton::new_(fixtureConfig());
    display::place(nullptr, s->group);
    start(s);
    s->setAnimationByName("one", false);
    run(1100);
    ASSERT_FALSE(s->hasAnimationPlaying());
    // The frame after the end has been drawn: from then on nothing is left to do.
    EXPECT_FALSE(loop.isFrameWanted());
    std::uint64_t frames = loop.frame();
    // With AsNeeded the loop may let time pass without stepping a frame, so the frame count shows
    // whether anything asked for one.
    loop.runFor(3000, FramePace::AsNeeded);
    EXPECT_EQ(loop.frame(), frames) << "no frame stepped while it rests";

    // Set after the rest: it starts from 0, not from the time it rested.
    auto entry = s->setAnimationByName("one", false);
    EXPECT_DOUBLE_EQ(entry->time, 0);
    frames = loop.frame();
    loop.runFor(500, FramePace::AsNeeded);
    // 500 ms at 60 frames per second is 30 frames, so none is skipped while the track plays.
    EXPECT_EQ(loop.frame(), frames + 30) << "every frame while it plays";
    EXPECT_NEAR(entry->time, 0.5, 1e-9);
    EXPECT_NEAR(s->findBone("b")->worldX, 50 * QKSkeleton::kScale, 1e-6);

    // A skin set on the skeleton while it rests (straight on the field the driver reads) wants the
    // one frame that draws it.
    loop.runFor(1000, FramePace::AsNeeded);
    ASSERT_FALSE(loop.isFrameWanted());
    // The skin must differ from the default beforehand, or the assignment below would change
    // nothing and no frame would be wanted.
    ASSERT_NE(s->skin, s->data().defaultSkin.get());
    s->skin = s->data().defaultSkin.get();
    EXPECT_TRUE(loop.isFrameWanted());
    frames = loop.frame();
    loop.runFor(1000, FramePace::AsNeeded);
    EXPECT_EQ(loop.frame(), frames + 1) << "drawn in one frame, it rests again";
}

TEST_F(QKSkeletonTest, StatesAreOrderedByZIndexWithTheOthersInFront) {
    const auto state = [](const char* animation) {
        return Value(Table::make({{"animations", Value(Table::list({animation}))}}));
    };
    TablePtr states = Table::make({{"a", state("one")},
                                   {"b", state("sounds")},
                                   {"c", state("burst")},
                                   {"zIndex", Value(Table::list({"a", "missing", "b"}))}});
    auto s = QKSkeleton::new_(fixtureConfig(states));
    // "c" is not listed in zIndex and goes to the front, "missing" names no state and is skipped,
    // and "a" and "b" keep their listed order.
    EXPECT_EQ(s->index, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(s->stateForAnimation.at("sounds"), "b");
    // An animation that belongs to no state raises an error, both when set and when queued.
    EXPECT_THROW(s->setAnimationByName("none"), Error);
    EXPECT_THROW(s->addAnimationByName("none"), Error);
}

TEST_F(QKSkeletonTest, SoundEventsStartOnceUntilStoppedAndPlainEventsReachTheState) {
    std::vector<std::string> audio;
    // Stands in for the audio module while it is in scope, so starts and stops end up in a list in
    // the order they were made.
    QKRequire::ScopedModule double_(
        "qklibrary.QKAudio",
        Value(Table::make({{"playSound", Function::fromVoid([&](const Values&) { audio.push_back("play"); })},
                           {"stopSound", Function::fromVoid([&](const Values&) { audio.push_back("stop"); })}})));
    std::vector<Value> plainEvents;
    TablePtr states = Table::make({{"main", Value(Table::make({{"animations", Value(Table::list({"sounds", "burst"}))},
                                                               {"onEvent", Function::fromVoid([&](const Values& a) {
                                                                    // The event is the fourth argument of onEvent.
                                                                    plainEvents.push_back(arg(a, 3));
                                                                })}}))}});
    auto s = QKSkeleton::new_(fixtureConfig(states));
    start(s);
    ScopedLogCapture log;
    s->setAnimationByName("burst", false);
    run(300);
    // The "fx" slot has no attachment at this point, so there is no emitter for the event to
    // start; that is logged, not raised.
    EXPECT_TRUE(
        log.contains("QKSkeleton : WARNING : emitter sparks is not instanced. Failed on event string startEmitter."));
    EXPECT_TRUE(plainEvents.empty()) << "a custom event never reaches the state's onEvent";

    s->setAnimationByName("sounds", false);
    run(600);
    // once, the second start ignored, stopped, then once again
    EXPECT_EQ(audio, (std::vector<std::string>{"play", "stop", "play"}));
    ASSERT_EQ(plainEvents.size(), 1u);
    EXPECT_EQ(plainEvents[0]["name"], Value("plain"));
    // The event key in the animation gives no value of its own, so the 3 comes from the event's
    // definition.
    EXPECT_EQ(plainEvents[0]["intValue"], Value(3));

    // Stopping stops the once-started sound; after a new start it stays silent until a stopSound.
    s->gameObject()->stop();
    EXPECT_EQ(audio.back(), "stop");
    start(s);
    audio.clear();
    s->setAnimationByName("sounds", false);
    run(600);
    // The sound still counts as started after the restart, so the events at 0.1 s and 0.2 s are
    // ignored. The stop at 0.4 s clears that, and the one at 0.5 s plays.
    EXPECT_EQ(audio, (std::vector<std::string>{"stop", "play"}));
}

TEST_F(QKSkeletonTest, CustomAttachmentsAreBuiltFromTheirEntries) {
    auto s = QKSkeleton::new_(fixtureConfig());
    display::place(nullptr, s->group);
    start(s);
    // "_img" false: an empty group, placed like any image.
    s->updateWorldTransform();
    auto img = std::dynamic_pointer_cast<Group>(s->getObjectFromSlot("img"));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->numChildren(), 0);

    // An emitter: stopped at once, started by its event, stopped again when it has ended.
    s->setAttachment("fx", std::string("_em/sparks"));
    s->updateWorldTransform();
    // Emitters are kept in a list under the name that follows "_em/".
    ASSERT_EQ(s->skeleton_emitters["sparks"].size(), 1u);
    auto emitter = s->skeleton_emitters["sparks"][0];
    EXPECT_EQ(emitter->parent(), s->group.get());
    EXPECT_FALSE(emitter->started());
    s->setAnimationByName("burst", false);
    // The event sits at 0.1 s, so 200 ms are enough to reach it and let particles appear.
    run(200);
    EXPECT_TRUE(emitter->started());
    EXPECT_GT(emitter->particleCount(), 0);
    run(3000);
    EXPECT_FALSE(emitter->started());
    EXPECT_EQ(emitter->particleCount(), 0);
    // Taking the attachment away forgets the emitter.
    s->setAttachment("fx", std::nullopt);
    s->updateWorldTransform();
    EXPECT_TRUE(s->skeleton_emitters["sparks"].empty());

    // A button needs its module, which is not there yet.
    s->setAttachment("button", std::string("_bt/ok"));
    // The error is expected from updateWorldTransform, where attachments are built, and not from
    // setAttachment, which stays outside the try. Its text must name the module that could not be
    // loaded.
    try {
        s->updateWorldTransform();
        ADD_FAILURE() << "a button attachment was built without its module";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("qklibrary.QKWidget.Core.ButtonSkeleton"), std::string::npos) << e.what();
    }
}

TEST_F(QKSkeletonTest, SkeletonDataIsReadOncePerFileWhileInUse) {
    int reads = 0;
    // Counts the reads and passes them on to the real reader, so the skeletons still get their
    // data.
    bonekit::utils::ScopedFileReader counting([&reads](std::string_view path, BaseDirectory dir) {
        ++reads;
        return QKIO::readContentsOfFile(path, dir);
    });
    {
        auto a = QKSkeleton::new_(cardConfig());
        auto b = QKSkeleton::new_(cardConfig());
        // Two skeletons alive together share one data object: a single read and the same address.
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(&a->data(), &b->data());
    }
    auto c = QKSkeleton::new_(cardConfig());
    EXPECT_EQ(reads, 2) << "the weak cache let the data go";
    QKSkeleton::preloadJson("assets/ScreenGame/card.json");
    // Dropping c leaves no skeleton on this data. The count is 3 once d exists and stays 3 for e,
    // although d was dropped in between, so after the preload the data no longer depends on a
    // living skeleton.
    c.reset();
    auto d = QKSkeleton::new_(cardConfig());
    EXPECT_EQ(reads, 3);
    d.reset();
    auto e = QKSkeleton::new_(cardConfig());
    EXPECT_EQ(reads, 3) << "preloaded data stays";
}

TEST_F(QKSkeletonTest, RemovingTheGroupStopsTheGameObject) {
    auto card = QKSkeleton::new_(cardConfig());
    display::place(nullptr, card->group);
    start(card);
    EXPECT_TRUE(card->driven());
    // Taking away the display group is enough: the driver stops and the game object dies without a
    // call to stop().
    card->group->removeSelf();
    EXPECT_FALSE(card->driven());
    EXPECT_TRUE(card->gameObject()->isDead());
}

// Cards in several poses: face up at rest, half-turned, picked up, fading in and in a victory flight.
void layOutPoses(Loop& loop, std::vector<QKSkeletonPtr>& cards) {
    const struct {
        const char* face;
        const char* animation;
        double ms;
        double x, y;
    } poses[] = {{"hearts_12", "set_face", 0, 60, 90},
                 {"spades_1", "turn_face", 70, 160, 90},
                 {"diamonds_7", "pickup", 220, 260, 90},
                 {"clubs_13", "fade_in", 120, 100, 260},
                 {"hearts_1", "victory_a2", 400, 220, 300}};
    auto table = display::newRect(nullptr, 160, 240, 320, 480);
    table->setFillColor(0.1, 0.4, 0.2);
    for (const auto& p : poses) {
        auto card = QKSkeleton::new_(cardConfig());
        display::place(nullptr, card->group);
        card->group->setPosition(p.x, p.y);
        card->group->setXScale(0.85 * 1.6);
        card->group->setYScale(0.85 * 1.6);
        card->gameObject()->start();
        card->setAttachment("face", "cards/" + std::string(p.face));
        card->setAttachment("back", std::string("cards/back01"));
        card->setAnimationByName(p.animation, false);
        // For "set_face" this runs 0 ms: its pose comes from setAnimationByName, which applies at
        // once.
        loop.runFor(p.ms);
        card->pauseAllAnimations();
        cards.push_back(card);
    }
}

TEST_F(QKSkeletonTest, CardPosesMatchTheStoredSnapshot) {
    std::vector<QKSkeletonPtr> cards;
    layOutPoses(loop, cards);
    // The cast is to a reference, so it throws if the engine runs on another backend than the
    // headless one.
    BitmapPtr actual = dynamic_cast<HeadlessBackend&>(engine.backend()).renderToBitmap();
    // With the variable set, the picture is also saved as a PNG before the comparison, so it is
    // there to look at when the snapshot does not match.
    if (const char* dir = std::getenv("QK_SHOTS_DIR")) {
        fs::create_directories(dir);
        EXPECT_TRUE(actual->savePng((fs::path(dir) / "skeleton-cards.png").string())) << "QK_SHOTS_DIR " << dir;
    }
    qk::test::expectMatchesSnapshot(*actual, "skeleton-cards");
}

}  // namespace
}  // namespace qk
