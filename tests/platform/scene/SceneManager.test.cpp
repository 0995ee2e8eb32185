/*
 * Checks how a scene manager moves between full-screen scenes and lays overlays on top of them.
 * Makers registered by name produce recording scenes that write each event to a shared log, and
 * the tests compare that log with the exact order expected. Changes without an effect finish
 * inside the call, while those with one need the loop to run past the effect's time. A scene
 * object and its view have separate lives: a purge drops the view, and a removal drops the object
 * too.
 */
#include "platform/scene/SceneManager.hpp"

#include <gtest/gtest.h>

#include "platform/Log.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"

namespace qk {
namespace {

using Log = std::vector<std::string>;

// Writes "<scene>:<event>" for every event it gets, and keeps the params it was given.
class RecordingScene : public Scene {
public:
    explicit RecordingScene(Log& log) : log_(log) {}
    // Lets a test act from inside a handler, for example by throwing or by asking for another
    // scene.
    std::function<void(const std::string& event)> onEvent;
    Value createParams, enterParams;
    std::string lastOverlayName;

protected:
    void record(const char* what) {
        // The entry is written before the hook runs, so the log has the event even when the hook
        // throws or asks for another change.
        log_.push_back(sceneName() + ":" + what);
        if (onEvent) onEvent(what);
    }
    void createScene(const TablePtr& e) override {
        createParams = e->get("params");
        // The view exists when the scene is created; build something in it.
        view()->insert(std::make_shared<Rect>(320, 480));
        record("create");
    }
    void willEnterScene(const TablePtr&) override { record("willEnter"); }
    void enterScene(const TablePtr& e) override {
        enterParams = e->get("params");
        record("enter");
    }
    void exitScene(const TablePtr&) override { record("exit"); }
    void didExitScene(const TablePtr&) override { record("didExit"); }
    void destroyScene(const TablePtr&) override { record("destroy"); }
    void overlayBegan(const TablePtr& e) override {
        lastOverlayName = e->get("sceneName").asString();
        record("overlayBegan");
    }
    void overlayEnded(const TablePtr& e) override {
        lastOverlayName = e->get("sceneName").asString();
        record("overlayEnded");
    }

private:
    Log& log_;
};

class SceneManagerTest : public ::testing::Test {
protected:
    SceneManagerTest() {
        for (const char* name : {"A", "B", "C", "O1", "O2"}) {
            manager.registerScene(name, [this, name] {
                // Counts how often the maker runs, which is not how often the scene hears create:
                // a purged scene gets a new view from the same object.
                ++made[name];
                auto s = std::make_shared<RecordingScene>(log);
                // Keeps the newest object made under each name, so tests can look at its view and
                // params.
                scenes[name] = s;
                return s;
            });
        }
    }

    SceneOptions effect(const char* name, double time = 400) {
        SceneOptions o;
        o.effect = name;
        o.time = time;
        return o;
    }

    // Brings scene A up without an effect and clears the log, so a test sees only the events of
    // its own changes.
    void start() {
        EXPECT_TRUE(manager.gotoScene("A"));
        log.clear();
    }

    Loop loop;
    Screen screen{320, 480};
    EventDispatcher global;
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(screen, global);
    // The manager is built from the loop and the stage, so both are declared ahead of it.
    SceneManager manager{loop, *stage};
    Log log;
    std::map<std::string, std::shared_ptr<RecordingScene>> scenes;
    std::map<std::string, int> made;
};

TEST_F(SceneManagerTest, TheFirstSceneIsCreatedAndEntersAtOnce) {
    auto params = Table::make({{"level", 3}});
    SceneOptions o;
    o.params = params;
    EXPECT_TRUE(manager.gotoScene("A", o));
    // With no scene before it and no effect, there is nothing to leave and nothing to wait for, so
    // all three events come within the call.
    EXPECT_EQ(log, (Log{"A:create", "A:willEnter", "A:enter"}));
    EXPECT_EQ(manager.currentSceneName(), "A");
    EXPECT_EQ(manager.currentScene(), scenes["A"]);
    ASSERT_TRUE(scenes["A"]->view());
    EXPECT_TRUE(scenes["A"]->view()->isVisible());
    EXPECT_EQ(scenes["A"]->view()->parent(), manager.stageGroup().get());
    EXPECT_EQ(manager.stageGroup()->parent(), stage.get());
    EXPECT_EQ(scenes["A"]->createParams, Value(params));
    // The same params reach both the create and the enter event.
    EXPECT_EQ(scenes["A"]->enterParams, Value(params));
}

TEST_F(SceneManagerTest, GoingToASceneWithAnEffect) {
    start();
    EXPECT_TRUE(manager.gotoScene("B", effect("crossFade")));
    // The old scene hears exit and the new one is made ready before the effect starts. The other
    // two events, didExit and enter, wait for its end.
    EXPECT_EQ(log, (Log{"A:exit", "B:create", "B:willEnter"}));
    EXPECT_TRUE(manager.isChanging());
    // The current name stays with the old scene until the effect is over.
    EXPECT_EQ(manager.currentSceneName(), "A");
    loop.runFor(200);
    // 200 of the 400 ms have passed, so a cross-fade has both views at about half strength.
    EXPECT_NEAR(scenes["A"]->view()->alpha(), 0.5, 0.05);
    EXPECT_NEAR(scenes["B"]->view()->alpha(), 0.5, 0.05);
    // Brings the total to 410 ms, just past the end of the effect.
    loop.runFor(210);
    EXPECT_FALSE(manager.isChanging());
    EXPECT_EQ(log, (Log{"A:exit", "B:create", "B:willEnter", "A:didExit", "B:enter"}));
    EXPECT_EQ(manager.currentSceneName(), "B");
    EXPECT_EQ(manager.previousSceneName(), "A");
    // The old view is kept, hidden and restored; the new one is fully shown.
    ASSERT_TRUE(scenes["A"]->view());
    EXPECT_FALSE(scenes["A"]->view()->isVisible());
    // The effect had taken the old view's alpha down to 0. It must be set back, or the view would
    // be invisible when the scene is shown again.
    EXPECT_EQ(scenes["A"]->view()->alpha(), 1);
    EXPECT_EQ(scenes["B"]->view()->alpha(), 1);

    // Back again: A still has its view, so it is not created again.
    log.clear();
    EXPECT_TRUE(manager.gotoScene("A"));
    // Without an effect all four events come in one go, in the same order as before but with no
    // create.
    EXPECT_EQ(log, (Log{"B:exit", "A:willEnter", "B:didExit", "A:enter"}));
}

TEST_F(SceneManagerTest, EffectsMoveTheViewsAndEndInPlace) {
    struct Case {
        const char* effect;
        double outX, inX, outAlpha, inAlpha;  // half way
    };
    // The stage is 320 wide, so a view coming in from the side is at 160 or -160 half way. With
    // the from effects the old view stands still, and with the slide effects it moves out as well.
    // In fade the old view goes out in the first half and the new one comes in during the second,
    // so both are at 0 in the middle.
    const std::vector<Case> cases = {
        {"fade", 0, 0, 0, 0},           {"fromRight", 0, 160, 1, 1},     {"fromLeft", 0, -160, 1, 1},
        {"slideLeft", -160, 160, 1, 1}, {"slideRight", 160, -160, 1, 1},
    };
    start();
    const char* names[] = {"B", "A"};
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        // Scene A is shown at the start, so the targets run B, A, B and so on and are never the
        // scene already shown. Each view is used again by later cases, which therefore depend on
        // every effect leaving it in place.
        const std::string from = manager.currentSceneName(), to = names[i++ % 2];
        EXPECT_TRUE(manager.gotoScene(to, effect(c.effect, 400)));
        loop.runFor(200);
        auto out = scenes[from]->view(), in = scenes[to]->view();
        EXPECT_NEAR(out->x(), c.outX, 1e-6);
        EXPECT_NEAR(in->x(), c.inX, 1e-6);
        EXPECT_NEAR(out->alpha(), c.outAlpha, 1e-6);
        EXPECT_NEAR(in->alpha(), c.inAlpha, 1e-6);
        loop.runFor(210);
        EXPECT_EQ(in->x(), 0);
        EXPECT_EQ(in->alpha(), 1);
        EXPECT_EQ(manager.currentSceneName(), to);
    }
}

TEST_F(SceneManagerTest, TouchesAreHeldOffWhileAnEffectRuns) {
    start();
    int touches = 0;
    auto target = std::make_shared<Rect>(320, 480);
    // Centred on the stage, the target covers all of it and would catch a touch at (10, 10).
    target->setPosition(160, 240);
    target->addEventListener("touch", Function::fromValue([&](const Values&) {
                                 ++touches;
                                 return Value(true);
                             }));
    scenes["A"]->view()->insert(target);
    // In this effect the old view does not move, so the target is still under the finger and only
    // the manager's hold keeps the touch from it.
    EXPECT_TRUE(manager.gotoScene("B", effect("fromRight")));
    stage->touch({1, "began", 10, 10, loop.now()});
    stage->touch({1, "ended", 10, 10, loop.now()});
    EXPECT_EQ(touches, 0);
    loop.runFor(410);
    // Going back without an effect ends the hold at once, and the next touch arrives.
    EXPECT_TRUE(manager.gotoScene("A"));
    stage->touch({2, "began", 10, 10, loop.now()});
    EXPECT_EQ(touches, 1);
}

TEST_F(SceneManagerTest, PurgingOnSceneChangeDestroysTheOtherScenes) {
    manager.setPurgeOnSceneChange(true);
    start();
    EXPECT_TRUE(manager.gotoScene("B"));
    // The old scene is destroyed last, once the new one has entered.
    EXPECT_EQ(log, (Log{"A:exit", "B:create", "B:willEnter", "A:didExit", "B:enter", "A:destroy"}));
    EXPECT_EQ(scenes["A"]->view(), nullptr);
    log.clear();
    EXPECT_TRUE(manager.gotoScene("A"));
    EXPECT_EQ(log, (Log{"B:exit", "A:create", "A:willEnter", "B:didExit", "A:enter", "B:destroy"}));
    EXPECT_EQ(made["A"], 1);  // purged, not removed: the same scene object
}

TEST_F(SceneManagerTest, ShowingAndHidingAnOverlay) {
    start();
    auto params = Table::make({{"win", true}});
    SceneOptions show = effect("fade");
    show.params = params;
    show.isModal = true;
    EXPECT_TRUE(manager.showOverlay("O1", show));
    // The scene underneath hears overlayBegan instead of exit, since it remains the current scene.
    // The overlay's own enter waits for the effect.
    EXPECT_EQ(log, (Log{"O1:create", "O1:willEnter", "A:overlayBegan"}));
    EXPECT_EQ(scenes["A"]->lastOverlayName, "O1");
    EXPECT_EQ(scenes["O1"]->createParams, Value(params));
    EXPECT_EQ(manager.overlaySceneName(), "O1");
    loop.runFor(200);
    // An overlay has no old view to fade out first, so it is half visible at half time, unlike a
    // scene change with the same effect.
    EXPECT_NEAR(scenes["O1"]->view()->alpha(), 0.5, 0.05);
    loop.runFor(210);
    EXPECT_EQ(log.back(), "O1:enter");
    EXPECT_EQ(scenes["O1"]->enterParams, Value(params));
    EXPECT_EQ(manager.currentSceneName(), "A");

    log.clear();
    manager.hideOverlay(effect("fade"));
    EXPECT_EQ(log, (Log{"O1:exit"}));
    loop.runFor(410);
    // The scene underneath is told that the overlay has ended before the overlay's view is
    // destroyed. Overlays lose their view on hiding, while a scene that is left keeps its view by
    // default.
    EXPECT_EQ(log, (Log{"O1:exit", "O1:didExit", "A:overlayEnded", "O1:destroy"}));
    EXPECT_EQ(manager.overlay(), nullptr);
    EXPECT_EQ(manager.overlaySceneName(), "");
    EXPECT_EQ(scenes["O1"]->view(), nullptr);

    log.clear();
    manager.hideOverlay();  // nothing shown: nothing happens
    EXPECT_TRUE(log.empty());
}

TEST_F(SceneManagerTest, AnOverlayTakesThePlaceOfTheShownOneAndIsBuiltAfresh) {
    start();
    EXPECT_TRUE(manager.showOverlay("O1"));
    // Holding the old view lets the test ask further down whether it was finalized.
    auto firstView = scenes["O1"]->view();
    log.clear();
    EXPECT_TRUE(manager.showOverlay("O2"));
    // The shown overlay goes through its whole ending before the next one is created, so the scene
    // underneath hears overlayEnded and then overlayBegan.
    EXPECT_EQ(log, (Log{"O1:exit", "O1:didExit", "A:overlayEnded", "O1:destroy", "O2:create", "O2:willEnter",
                        "A:overlayBegan", "O2:enter"}));
    EXPECT_EQ(manager.overlaySceneName(), "O2");

    // Shown again while it is the overlay (a picker showing its new choice): made afresh.
    log.clear();
    auto before = scenes["O2"]->view();
    EXPECT_TRUE(manager.showOverlay("O2"));
    EXPECT_EQ(log, (Log{"O2:exit", "O2:didExit", "A:overlayEnded", "O2:destroy", "O2:create", "O2:willEnter",
                        "A:overlayBegan", "O2:enter"}));
    // The old view is still held by the test, so the new one can't have the same address by
    // chance.
    EXPECT_NE(scenes["O2"]->view(), before);
    EXPECT_TRUE(before->isFinalized());
    EXPECT_TRUE(firstView->isFinalized());
    // Afresh means a new view: the scene object is the same one, and its maker ran only once.
    EXPECT_EQ(made["O2"], 1);
}

TEST_F(SceneManagerTest, AModalOverlayTakesEveryTouch) {
    start();
    int underneath = 0;
    auto target = std::make_shared<Rect>(320, 480);
    target->setPosition(160, 240);
    target->addEventListener("touch", Function::fromValue([&](const Values&) {
                                 // Returning true from the listener claims the touch for this
                                 // object.
                                 ++underneath;
                                 return Value(true);
                             }));
    scenes["A"]->view()->insert(target);
    SceneOptions modal;
    modal.isModal = true;
    EXPECT_TRUE(manager.showOverlay("O1", modal));
    // The overlay's own rectangle covers everything; take it away so that only the modal layer is
    // left between the finger and the scene.
    scenes["O1"]->view()->remove(1);
    stage->touch({1, "began", 100, 100, loop.now()});
    stage->touch({1, "ended", 100, 100, loop.now()});
    EXPECT_EQ(underneath, 0);
    manager.hideOverlay();
    EXPECT_TRUE(manager.showOverlay("O2"));  // not modal
    scenes["O2"]->view()->remove(1);
    stage->touch({2, "began", 100, 100, loop.now()});
    // Without the modal layer the touch goes through the emptied overlay to the scene below.
    EXPECT_EQ(underneath, 1);
}

TEST_F(SceneManagerTest, GoingToASceneHidesTheOverlayFirst) {
    start();
    EXPECT_TRUE(manager.showOverlay("O1"));
    log.clear();
    EXPECT_TRUE(manager.gotoScene("B"));
    // Scene A hears overlayEnded before its own exit, so it never leaves with an overlay still
    // open.
    EXPECT_EQ(log, (Log{"O1:exit", "O1:didExit", "A:overlayEnded", "O1:destroy", "A:exit", "B:create", "B:willEnter",
                        "A:didExit", "B:enter"}));
}

TEST_F(SceneManagerTest, ChangesAskedForDuringAChangeRunAfterIt) {
    start();
    // From inside a handler: B goes on to C as soon as it has entered.
    std::shared_ptr<RecordingScene> b;
    // Replaces the fixture's maker for B, which has not run yet in this test.
    manager.registerScene("B", [&] {
        b = std::make_shared<RecordingScene>(log);
        b->onEvent = [&](const std::string& e) {
            // The name already reads B when its enter event comes. The request is still made
            // during a change, so it joins the queue behind A.
            if (e == "enter" && manager.currentSceneName() == "B") {
                EXPECT_TRUE(manager.gotoScene("C"));
            }
        };
        scenes["B"] = b;
        return b;
    });
    EXPECT_TRUE(manager.gotoScene("B", effect("crossFade")));
    // A queued change is also answered with true, though it has not started.
    EXPECT_TRUE(manager.gotoScene("A"));  // asked during the effect: queued
    loop.runFor(410);
    // In the order they were asked for: A (during the effect), then C (from B's enter).
    EXPECT_EQ(log, (Log{"A:exit", "B:create", "B:willEnter", "A:didExit", "B:enter", "B:exit", "A:willEnter",
                        "B:didExit", "A:enter", "A:exit", "C:create", "C:willEnter", "A:didExit", "C:enter"}));
    EXPECT_EQ(manager.currentSceneName(), "C");
}

TEST_F(SceneManagerTest, UnknownOrFailingScenesAreErrorsAndNothingChanges) {
    start();
    manager.registerScene("Broken", []() -> ScenePtr { throw Error("module failed"); });
    ScopedLogCapture capture;
    // An unknown name is logged and answered with false, with no exception for the caller.
    EXPECT_FALSE(manager.gotoScene("Screens.NoSuchScene"));
    EXPECT_TRUE(capture.contains("scene 'Screens.NoSuchScene' not found"));
    EXPECT_FALSE(manager.showOverlay("Screens.NoSuchScene"));
    EXPECT_FALSE(manager.gotoScene("Broken"));
    EXPECT_TRUE(capture.contains("scene 'Broken' failed to load"));
    EXPECT_EQ(manager.currentSceneName(), "A");
    // Scene A did not even hear exit, so the target has to be found and loaded before the current
    // scene is told to leave.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(manager.gotoScene("A"));  // already there
    // Arguments of the wrong kind are treated differently from unknown scenes: a missing name, or
    // options that are a number, throw.
    EXPECT_THROW(manager.gotoScene(Value(), Value()), Error);
    EXPECT_THROW(manager.gotoScene(Value("B"), Value(3)), Error);
}

TEST_F(SceneManagerTest, AHandlerThatThrowsIsReportedAndTheChangeGoesOn) {
    start();
    manager.registerScene("B", [&] {
        auto s = std::make_shared<RecordingScene>(log);
        s->onEvent = [](const std::string& e) {
            // The error comes out of the create handler, yet the change is carried to its end and
            // only the log tells of it.
            if (e == "create") throw Error("create failed");
        };
        return s;
    });
    ScopedLogCapture capture;
    EXPECT_TRUE(manager.gotoScene("B"));
    EXPECT_EQ(manager.currentSceneName(), "B");
    EXPECT_TRUE(capture.contains("create failed"));
}

TEST_F(SceneManagerTest, PreloadingPurgingAndRemoving) {
    start();
    // With true the scene object is made but no view is built, so nothing is logged.
    ScenePtr b = manager.loadScene("B", true);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->view(), nullptr);
    EXPECT_TRUE(log.empty());
    // With false the view is built as well. It stays hidden until the scene is entered.
    manager.loadScene("B", false, Table::make({{"p", 1}}));
    EXPECT_EQ(log, Log{"B:create"});
    EXPECT_FALSE(b->view()->isVisible());
    EXPECT_EQ(scenes["B"]->createParams["p"], Value(1));

    log.clear();
    manager.purgeScene("B");
    EXPECT_EQ(log, Log{"B:destroy"});
    // A purge destroys the view but leaves the object known to the manager, while the removal
    // below makes it forget the object. The registered maker survives both, so B can be made a
    // second time.
    EXPECT_EQ(manager.scene("B"), b);
    manager.removeScene("B");
    EXPECT_EQ(manager.scene("B"), nullptr);
    EXPECT_TRUE(manager.gotoScene("B"));
    EXPECT_EQ(made["B"], 2);  // removed: made again

    ScopedLogCapture capture;
    manager.purgeScene("B");
    EXPECT_TRUE(capture.contains("cannot purge 'B' while it is shown"));
    EXPECT_TRUE(scenes["B"]->view());
    log.clear();
    manager.purgeAll();
    // Only A is destroyed, since the scene being shown is passed over. The same holds for
    // removeAll, after which B is still current.
    EXPECT_EQ(log, Log{"A:destroy"});
    manager.removeAll();
    EXPECT_EQ(manager.scene("A"), nullptr);
    EXPECT_EQ(manager.currentScene(), scenes["B"]);
}

TEST_F(SceneManagerTest, TheLoaderAnswersNamesThatAreNotRegisteredAndTheDynamicForm) {
    std::vector<std::string> asked;
    manager.setLoader([&](const std::string& name) -> ScenePtr {
        asked.push_back(name);
        // A null answer from the loader means there is no such scene and is reported as not found.
        if (name != "Screens.ScreenGame.ScreenGame") return nullptr;
        return std::make_shared<RecordingScene>(log);
    });
    manager.setPurgeOnSceneChange(true);
    EXPECT_TRUE(manager.purgeOnSceneChange());
    // This form takes plain values, and nil stands for no options.
    EXPECT_TRUE(manager.gotoScene(Value("Screens.ScreenGame.ScreenGame"), Value()));
    EXPECT_EQ(log, (Log{"Screens.ScreenGame.ScreenGame:create", "Screens.ScreenGame.ScreenGame:willEnter",
                        "Screens.ScreenGame.ScreenGame:enter"}));
    ScopedLogCapture capture;
    EXPECT_FALSE(
        manager.showOverlay(Value("Screens.Missing"), Value(Table::make({{"effect", "fade"}, {"time", 400}}))));
    // The loader is asked only for names without a maker, so O1, shown next, would not add to this
    // list.
    EXPECT_EQ(asked, (std::vector<std::string>{"Screens.ScreenGame.ScreenGame", "Screens.Missing"}));
    EXPECT_TRUE(
        manager.showOverlay(Value("O1"), Value(Table::make({{"effect", "fade"}, {"time", 400}, {"isModal", true}}))));
    loop.runFor(410);
    // The value form for hiding takes the effect's name and its time directly instead of a table
    // of options.
    manager.hideOverlay(Value("crossFade"), Value(300));
    loop.runFor(310);
    EXPECT_EQ(log.back(), "O1:destroy");
}

TEST_F(SceneManagerTest, AnUnknownEffectChangesAtOnce) {
    start();
    ScopedLogCapture capture;
    EXPECT_TRUE(manager.gotoScene("B", effect("zoomOutInRotate")));
    EXPECT_TRUE(capture.contains("unknown effect 'zoomOutInRotate'"));
    // The loop has not run at all, so the change was finished inside the call, as if no effect had
    // been given.
    EXPECT_EQ(manager.currentSceneName(), "B");
}

}  // namespace
}  // namespace qk
