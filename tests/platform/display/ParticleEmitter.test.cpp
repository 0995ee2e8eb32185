/*
 * Runs particle emitters on a hand-stepped loop and compares their particles with positions worked
 * out from the motion formulas. A base parameter table without variance makes births, paths and
 * deaths exact, and each test overrides just the entries it is about. The emitter is placed in the
 * display and started, the loop is run for a stretch of virtual time, and then its particles,
 * state or drawing calls are read. Other tests feed the parameter parser bad values and check how
 * blend factors become a blend mode.
 */
#include "platform/display/ParticleEmitter.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/RecordingCanvas.hpp"
#include "platform/system/Loop.hpp"

namespace qk {
namespace {

EngineOptions headless() {
    EngineOptions o;
    o.windowWidth = 320;
    o.windowHeight = 480;
    return o;
}

// Parameters without any variance, so that every particle is where the formulas put it.
TablePtr exact(std::initializer_list<std::pair<Value, Value>> changes) {
    // With these values the rate is 10 / 1.0 = 10 births a second, and the 0.5 s duration leaves
    // room for five: at 0, 0.1, 0.2, 0.3 and 0.4 s. The overrides are set afterwards, so they
    // replace entries with the same key.
    TablePtr t = Table::make({{"emitterType", 0},
                              {"maxParticles", 10},
                              {"duration", 0.5},
                              {"particleLifespan", 1.0},
                              {"speed", 100.0},
                              {"angle", 0.0},
                              {"startParticleSize", 8.0},
                              {"finishParticleSize", 8.0},
                              {"yCoordFlipped", -1},
                              {"blendFuncSource", 770},
                              {"blendFuncDestination", 1}});
    for (const auto& [k, v] : changes) t->set(k, v);
    return t;
}

class ParticleEmitterTest : public ::testing::Test {
protected:
    // The engine must stay declared before the loop reference, since members are initialised in
    // declaration order and the reference is taken from the engine.
    Engine engine{headless()};
    Loop& loop = engine.loop();

    ParticleEmitterPtr make(const TablePtr& params) {
        auto e = ParticleEmitter::fromTable(params);
        display::place(nullptr, e);
        return e;
    }
};

TEST_F(ParticleEmitterTest, ParticlesAreBornMovedAndGoneAsTheParametersSay) {
    // Births fall every 1 / rate seconds of emission (rate = maxParticles / lifespan); each column
    // is the emitter after `ms` of hand-stepped 60 fps frames from `start` at 0.
    struct Probe {
        double ms;
        int count;
        // May be empty when the count is 0, because the check loop then skips the positions.
        std::vector<Point> firstAndLast;  // simulation space
    };
    struct Case {
        const char* label;
        TablePtr params;
        std::vector<Probe> probes;
    };
    // Halfway through its 1 s life the radial particle has turned 45 degrees and its radius has
    // shrunk from 50 to 25, so each coordinate has the size 25 * sqrt(0.5), about 17.68.
    const double s45 = std::sqrt(0.5);
    // Sampled 1 ms before the particle's life ends, the last whole millisecond at which it can
    // still be seen: about (19.96, -49.90).
    const Point late{0.5 * 40 * 0.999 * 0.999, -0.5 * 100 * 0.999 * 0.999};  // (g t^2 / 2) at 0.999 s
    // Particles are listed oldest first. At 250 ms those born at 0, 0.1 and 0.2 s are 0.25, 0.15
    // and 0.05 s old, so at speed 100 the first is at x = 25 and the last at 5. At 1350 ms only
    // the one born at 0.4 s is left, 0.95 s old and at 95.
    const std::vector<Case> cases{
        {"gravity, straight right at 100/s, born 0.1 s apart",
         exact({}),
         {{250, 3, {{25, 0}, {5, 0}}},    // born at 0, 0.1, 0.2
          {500, 5, {{50, 0}, {10, 0}}},   // the fifth at 0.4; emission ends at 0.5
          {1350, 1, {{95, 0}, {95, 0}}},  // the others lived their second out
          {1450, 0, {}}}},
        {"gravity pulls the first particle along a parabola",
         exact({{"speed", 0.0}, {"gravityx", 40.0}, {"gravityy", -100.0}, {"maxParticles", 1}}),
         {{500, 1, {{5, -12.5}, {5, -12.5}}}, {999, 1, {late, late}}}},
        {"radial: from radius 50 at angle 0, turning 90/s and shrinking to 0",
         exact({{"emitterType", 1},
                {"maxParticles", 1},
                {"maxRadius", 50.0},
                {"minRadius", 0.0},
                {"rotatePerSecond", 90.0}}),
         {{0, 0, {}}, {500, 1, {{-25 * s45, -25 * s45}, {-25 * s45, -25 * s45}}}, {1000, 0, {}}}},
        {"a duration of 0 emits nothing", exact({{"duration", 0.0}}), {{500, 0, {}}}},
    };
    for (const Case& c : cases) {
        auto e = make(c.params);
        e->seed(1);
        // The cases share one loop, so later ones do not start at time 0 and probe times must be
        // counted from here.
        const double t0 = loop.now();
        e->start();
        for (const Probe& p : c.probes) {
            // runFor takes a duration while probes hold times since the start: the 500 ms probe
            // after the 250 ms one runs the loop for 250 ms more.
            loop.runFor(t0 + p.ms - loop.now());
            // A wrong count has to end the test here, since front() and back() on an empty list
            // are undefined.
            ASSERT_EQ(e->particleCount(), p.count) << c.label << " at " << p.ms << " ms";
            if (p.count == 0) continue;
            const auto& first = e->particles().front();
            const auto& last = e->particles().back();
            EXPECT_NEAR(first.x, p.firstAndLast[0].x, 1e-6) << c.label << " at " << p.ms;
            EXPECT_NEAR(first.y, p.firstAndLast[0].y, 1e-6) << c.label << " at " << p.ms;
            EXPECT_NEAR(last.x, p.firstAndLast[1].x, 1e-6) << c.label << " at " << p.ms;
            EXPECT_NEAR(last.y, p.firstAndLast[1].y, 1e-6) << c.label << " at " << p.ms;
        }
        // Takes the emitter out before the next case runs on the same loop.
        e->removeSelf();
    }
}

TEST_F(ParticleEmitterTest, EndlessEmissionKeepsThePoolFullUntilStoppedAndThenEmpties) {
    // Rate 5/s, lives of 1 s: at any time the particles born in the last second live.
    auto e = make(exact({{"duration", -1}, {"maxParticles", 5}}));
    e->start();
    for (double at : {1000.0, 5000.0, 60000.0}) {
        // Births fall every 200 ms, so stopping 100 ms past the mark samples midway between two of
        // them, never at the instant when one particle dies and another is born.
        loop.runFor(at - loop.now() + 100);
        EXPECT_EQ(e->particleCount(), 5) << at;
        EXPECT_TRUE(e->isEmitting()) << at;
    }
    e->stop();
    EXPECT_EQ(e->state(), "stopped");
    // The stop comes at 60100 ms and the last birth was at 60000. After 800 ms that particle is
    // 0.9 s old and still alive; 300 ms later it is past its 1 s life.
    loop.runFor(800);
    EXPECT_GT(e->particleCount(), 0);
    loop.runFor(300);
    EXPECT_EQ(e->particleCount(), 0);
    test::RecordingCanvas canvas;
    e->draw(canvas, DrawState{});
    EXPECT_TRUE(canvas.calls.empty());
}

// The window draws after a frame that changed the display list: an emitter that emits nothing
// must not make it draw every frame, and one whose particles move must.
TEST_F(ParticleEmitterTest, OnlyAnEmitterWithParticlesChangesTheDisplay) {
    // A pool of 0 makes the birth rate 0, so the emitter counts as emitting for ever without a
    // single birth.
    auto idle = make(exact({{"duration", -1}, {"maxParticles", 0}}));
    idle->start();
    // Placing and starting may change the display themselves, so the revision is sampled only
    // after some frames have passed.
    loop.runFor(100);
    auto before = displayRevision();
    loop.runFor(1000);
    EXPECT_TRUE(idle->isEmitting());
    EXPECT_EQ(idle->particleCount(), 0);
    EXPECT_EQ(displayRevision(), before);

    // Births at 0 and 0.1 s, the last of them gone at 1.1 s, well inside the 1500 ms run below.
    auto busy = make(exact({{"duration", 0.2}}));
    busy->start();
    loop.step();
    before = displayRevision();
    loop.step();
    EXPECT_GT(busy->particleCount(), 0);
    EXPECT_NE(displayRevision(), before);
    // The frame in which the last particles go changes the display; later ones do not.
    loop.runFor(1500);
    EXPECT_EQ(busy->particleCount(), 0);
    before = displayRevision();
    loop.runFor(500);
    EXPECT_EQ(displayRevision(), before);
}

TEST_F(ParticleEmitterTest, StartOnAPausedEmitterGoesOnWhereItStopped) {
    auto e = make(exact({}));
    e->start();
    loop.runFor(250);
    e->pause();
    const auto before = e->particles();
    // Three lifetimes pass; had the particles gone on ageing during the pause, none would be left.
    loop.runFor(3000);
    ASSERT_EQ(e->particleCount(), 3);
    EXPECT_DOUBLE_EQ(e->particles()[0].x, before[0].x);
    EXPECT_EQ(e->state(), "paused");

    e->start();
    EXPECT_EQ(e->state(), "playing");
    loop.runFor(250);
    // Emission time is 0.5 s now: five births in all, and none repeated.
    EXPECT_NEAR(e->emissionTime(), 0.5, 1e-9);
    EXPECT_EQ(e->particleCount(), 5);
    // The first particle has moved for 250 ms before and 250 ms after the pause: 100 * 0.5 = 50.
    EXPECT_NEAR(e->particles()[0].x, 50, 1e-6);
    EXPECT_FALSE(e->isEmitting());
}

TEST_F(ParticleEmitterTest, StopThawsAPausedEmitterSoItsParticlesLiveOut) {
    auto e = make(exact({}));
    e->start();
    loop.runFor(250);
    e->pause();
    e->stop();
    // The youngest particle was born at 200 ms and was 50 ms old when paused, so it needs 950 ms
    // more.
    loop.runFor(1000);
    EXPECT_EQ(e->particleCount(), 0);
}

TEST_F(ParticleEmitterTest, ABirthAtATimerCountsFromTheTimersDueTime) {
    // A call due between two frames: start and stop happen at exactly 100 and 300 ms.
    auto e = make(exact({}));
    loop.performWithDelayBase(100, Function::fromVoid([e](const Values&) { e->start(); }));
    loop.performWithDelayBase(300, Function::fromVoid([e](const Values&) { e->stop(); }));
    loop.runFor(400);
    ASSERT_EQ(e->particleCount(), 2);  // born at 100 and 200 ms; the one due at 300 is not
    // At 400 ms the two are 0.3 and 0.2 s old, which at speed 100 gives 30 and 20. Counting from a
    // frame's time instead of the due time would shift both.
    EXPECT_NEAR(e->particles()[0].x, 30, 1e-6);
    EXPECT_NEAR(e->particles()[1].x, 20, 1e-6);
}

TEST_F(ParticleEmitterTest, DrawsEachParticleTintedAndBlendedWithYTurnedDown) {
    auto e = make(exact({{"speed", 0.0},
                         {"gravityy", -100.0},
                         {"maxParticles", 1},
                         {"startColorRed", 0.5},
                         {"finishColorRed", 0.5},
                         {"startColorAlpha", 1.0},
                         {"finishColorAlpha", 0.0}}));
    e->setPosition(100, 200);
    e->start();
    // Half of the 1 s life: alpha has faded from 1 to 0.5, while red starts and ends at 0.5 and so
    // stays there.
    loop.runFor(500);
    test::RecordingCanvas canvas;
    e->draw(canvas, DrawState{});
    ASSERT_EQ(canvas.calls.size(), 1u);
    const auto& call = canvas.calls[0];
    EXPECT_EQ(call.kind, "fill");  // no texture: a square of the particle's colour
    EXPECT_EQ(call.state.blend, BlendMode::Add);
    EXPECT_NEAR(call.paint.color.r, 0.5, 1e-9);
    EXPECT_NEAR(call.paint.color.a, 0.5, 1e-9);
    // Gravity -100 in the designer's space pulls down on the screen: y = 200 + 0.5 * 100 * 0.25.
    Bounds drawn;
    // The centre of the box around the recorded points stands for the particle's position,
    // whatever the order of the corners.
    for (const Point& p : call.points) drawn.add(p);
    EXPECT_NEAR((drawn.xMin + drawn.xMax) / 2, 100, 1e-6);
    EXPECT_NEAR((drawn.yMin + drawn.yMax) / 2, 212.5, 1e-6);
    EXPECT_NEAR(drawn.width(), 8, 1e-6);
}

TEST_F(ParticleEmitterTest, ALongFrameCostsAtMostOnePoolOfBirths) {
    auto e = make(exact(
        {{"duration", -1}, {"maxParticles", 50}, {"particleLifespan", 0.001}, {"particleLifespanVariance", 3000.0}}));
    e->start();
    // The rate is 50 / 0.001 = 50000 births a second, so even one second owes a thousand pools.
    // The wide lifespan variance lets some particles live far longer than 1 ms, which would
    // overfill a pool without a limit.
    loop.step(1e7);
    EXPECT_LE(e->particleCount(), 50);
    loop.runFor(1000);
    EXPECT_LE(e->particleCount(), 50);
    EXPECT_TRUE(e->isEmitting());
}

TEST_F(ParticleEmitterTest, RemovalDropsTheParticles) {
    auto e = make(exact({}));
    e->start();
    loop.runFor(200);
    ASSERT_GT(e->particleCount(), 0);
    e->removeSelf();
    EXPECT_EQ(e->particleCount(), 0);
    // Only 200 of the 500 ms of emission had passed, so births would resume here if removal had
    // not ended them.
    loop.runFor(200);
    EXPECT_EQ(e->particleCount(), 0);
}

TEST(ParticleEmitterParams, MalformedParametersAreRefusedNamingTheKey) {
    struct Case {
        const char* key;
        Value value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c :
         {Case{"maxParticles", 1e9}, Case{"maxParticles", 2.5}, Case{"maxParticles", -1}, Case{"emitterType", 2},
          Case{"angle", "up"}, Case{"speed", inf}, Case{"particleLifespan", -1}, Case{"particleLifespan", 1e6},
          Case{"duration", std::nan("")}, Case{"textureFileName", 3}, Case{"startColorRed", Value(Table::make())},
          Case{"absolutePosition", "yes"}, Case{"blendFuncSource", -4}}) {
        // Each case starts from a valid table, so the one changed entry is the sole reason for the
        // refusal.
        TablePtr t = exact({});
        t->set(c.key, c.value);
        try {
            ParticleEmitterParams::fromTable(t);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.key << " = " << c.value.toString() << " was accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
}

TEST(ParticleEmitterParams, BlendFunctionsPickTheBlendMode) {
    struct Case {
        int source, destination;
        BlendMode mode;
    };
    // Different pairs may lead to the same mode, and the last pair, which fits none of the special
    // blends, comes out as Normal.
    for (const Case& c :
         {Case{770, 1, BlendMode::Add}, Case{1, 1, BlendMode::Add}, Case{770, 771, BlendMode::Normal},
          Case{1, 771, BlendMode::Normal}, Case{774, 0, BlendMode::Multiply}, Case{0, 768, BlendMode::Multiply},
          Case{1, 769, BlendMode::Screen}, Case{772, 773, BlendMode::Normal}}) {
        ParticleEmitterParams p;
        p.blendFuncSource = c.source;
        p.blendFuncDestination = c.destination;
        EXPECT_EQ(p.blendMode(), c.mode) << c.source << ", " << c.destination;
    }
}

}  // namespace
}  // namespace qk
