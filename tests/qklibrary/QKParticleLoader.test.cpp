/*
 * Checks the loader that turns particle files into emitters with "stopped" and "ended" events. The
 * fixture writes a file to the temporary directory, loads it and records the events with their
 * times, so most tests drive an emitter with start, stop, pause and resume and then compare that
 * list. An emission ends in "stopped", after which the last particles fade until "ended". Further
 * tests cover the options, refused and generated files, and the game's own emitters drawn from
 * their sheet.
 */
#include "qklibrary/QKParticleLoader.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KernelTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/display/Display.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKIO.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Times in the file are in seconds, while the events are measured in milliseconds. A negative
// duration means an endless emission. The start colour has a different value in each channel, so a
// test can tell which of them came from the file.
std::string emitterFile(double duration, double lifespan, double lifespanVariance) {
    return json::encode(Value(Table::make({{"configName", "test"},
                                           {"textureFileName", "none.png"},
                                           {"duration", duration},
                                           {"maxParticles", 20},
                                           {"particleLifespan", lifespan},
                                           {"particleLifespanVariance", lifespanVariance},
                                           {"speed", 10},
                                           {"startColorRed", 0.1},
                                           {"startColorGreen", 0.2},
                                           {"startColorBlue", 0.3},
                                           {"startColorAlpha", 0.4}})));
}

class QKParticleLoaderTest : public EngineTest {
protected:
    std::vector<std::pair<std::string, double>> events;

    // An emitter from a file written to the temporary directory, its events recorded with their time.
    QKParticleLoader::EmitterPtr load(const std::string& text, TablePtr options = Table::make()) {
        // Static, so it keeps counting across tests and no emitter reads a file written for
        // another. The default options are a new table on each call.
        static int n = 0;
        const std::string name = "emitter-" + std::to_string(n++) + ".json";
        EXPECT_TRUE(QKIO::writeContentsToFile(name, BaseDirectory::Temporary, text));
        // Written into the caller's own table, which a test can look at afterwards.
        options->set("filePath", name);
        options->set("baseDir", "TemporaryDirectory");
        auto e = QKParticleLoader::newEmitter(options);
        display::place(nullptr, e);
        // The raw pointer avoids a cycle: a shared one, held by the emitter's own listener, would
        // keep the emitter alive for good.
        e->addEventListener("emitter", Function::fromVoid([this, raw = e.get()](const Values& a) {
                                EXPECT_EQ(arg(a, 0)["target"].as<QKParticleLoader::Emitter>().get(), raw);
                                events.emplace_back(arg(a, 0)["phase"].asString(), now());
                            }));
        return e;
    }
};

TEST_F(QKParticleLoaderTest, EmitterEventsComeAtTheTimesOfEmissionAndFade) {
    using Script = std::function<void(QKParticleLoader::Emitter&, Loop&)>;
    struct Case {
        const char* label;
        std::string file;
        Script script;
        std::vector<std::pair<std::string, double>> expected;
    };
    const auto at = [](double ms, std::function<void(QKParticleLoader::Emitter&)> f) { return std::make_pair(ms, f); };
    using Steps = std::vector<std::pair<double, std::function<void(QKParticleLoader::Emitter&)>>>;
    const auto script = [](Steps steps) -> Script {
        return [steps](QKParticleLoader::Emitter& e, Loop& loop) {
            const double t0 = loop.now();
            for (const auto& [ms, f] : steps) {
                // Steps are given as times since the script began, so the loop runs just the part
                // still left: after a step at 1000, one at 6000 runs 5000 more.
                loop.runFor(t0 + ms - loop.now());
                f(e);
            }
            // Runs on to 20 seconds, far past the last expected event, so an event too many would
            // be recorded as well.
            loop.runFor(t0 + 20000 - loop.now());
        };
    };
    const auto start = [](QKParticleLoader::Emitter& e) { e.start(); };
    const auto stop = [](QKParticleLoader::Emitter& e) { e.stop(); };
    const auto pause = [](QKParticleLoader::Emitter& e) { e.pause(); };
    const auto resume = [](QKParticleLoader::Emitter& e) { e.resume(); };
    // The fade lasts the lifespan plus its variance: 1.5 + 0.5 seconds after 2000 gives "ended" at
    // 4000. In the pause case 1000 ms of emission are left at the first pause, so "stopped" comes
    // at 6000 + 1000 = 7000; half of the fade is left at the second, so "ended" comes at 8000 +
    // 500 = 8500. In the last case the old fade would have ended at 1500, but the start at 1000
    // cancels it and the emission runs to 3000.
    const std::vector<Case> cases{
        {"duration 2, life 1.5 + 0.5",
         emitterFile(2, 1.5, 0.5),
         script({at(0, start)}),
         {{"stopped", 2000}, {"ended", 4000}}},
        {"endless: start says nothing, stop says both",
         emitterFile(-1, 1, 0),
         script({at(0, start), at(1000, stop)}),
         {{"stopped", 1000}, {"ended", 2000}}},
        {"duration 0: stopped when timers next run, at its due time",
         emitterFile(0, 1, 0),
         script({at(0, start)}),
         {{"stopped", 0}, {"ended", 1000}}},
        {"a second start arms no second timer",
         emitterFile(2, 1, 0),
         script({at(0, start), at(1000, start)}),
         {{"stopped", 2000}, {"ended", 3000}}},
        {"stop without start says nothing", emitterFile(2, 1, 0), script({at(0, stop)}), {}},
        {"a pause holds both timers",
         emitterFile(2, 1, 0),
         script({at(0, start), at(1000, pause), at(6000, resume), at(7500, pause), at(8000, resume)}),
         {{"stopped", 7000}, {"ended", 8500}}},
        {"stop during the fade: stopped again, a new fade",
         emitterFile(2, 1, 0),
         script({at(0, start), at(2500, stop)}),
         {{"stopped", 2000}, {"stopped", 2500}, {"ended", 3500}}},
        {"a restart drops the old fade",
         emitterFile(2, 1, 0),
         script({at(0, start), at(500, stop), at(1000, start)}),
         {{"stopped", 500}, {"stopped", 3000}, {"ended", 4000}}},
    };
    for (const Case& c : cases) {
        events.clear();
        auto e = load(c.file);
        // The loop's clock runs on from case to case, so times are compared with the start of this
        // one.
        const double t0 = now();
        c.script(*e, loop);
        // An assertion that leaves the test, because the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(events.size(), c.expected.size()) << c.label;
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].first, c.expected[i].first) << c.label << " #" << i;
            EXPECT_NEAR(events[i].second - t0, c.expected[i].second, 1e-6) << c.label << " #" << i;
        }
        EXPECT_FALSE(e->started()) << c.label;
        // Takes the emitter away before the next case, which records into the same list.
        e->removeSelf();
    }
}

TEST_F(QKParticleLoaderTest, AListenerThatStopsOnEndedEndsTheChain) {
    // As the skeleton's emitter attachments do: stop again on "ended".
    auto e = load(emitterFile(1, 0.5, 0));
    // Added after the recording listener of the fixture. Again a raw pointer, so the emitter does
    // not own itself.
    e->addEventListener("emitter", Function::fromVoid([raw = e.get()](const Values& a) {
                            if (arg(a, 0)["phase"] == Value("ended")) raw->stop();
                        }));
    e->start();
    run(10000);
    // If stop on "ended" began another fade, a new pair of events would come every half second.
    // Ten seconds with just two events show that it does not.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "stopped");
    EXPECT_EQ(events[1].first, "ended");
}

TEST_F(QKParticleLoaderTest, AStoppedEmitterPausedDuringItsFadeThawsOnResume) {
    // Its particles must be gone when "ended" says so, although the loader never calls the
    // platform's resume.
    auto e = load(emitterFile(-1, 1, 0));
    e->start();
    run(500);
    e->stop();
    // Paused at the very moment of the stop, so the whole fade of 1000 ms is still to come. The
    // 3000 ms spent paused do not count towards it, and the particles stay.
    e->pause();
    run(3000);
    EXPECT_GT(e->particleCount(), 0);
    e->resume();
    EXPECT_FALSE(e->isPaused());
    // Exactly the length of the fade, so the event and the last particle's end must fall together.
    run(1000);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].first, "ended");
    EXPECT_EQ(e->particleCount(), 0);
}

TEST_F(QKParticleLoaderTest, RemovalSilencesLaterEvents) {
    auto e = load(emitterFile(1, 1, 0));
    e->start();
    run(1500);
    // At 1500 ms the emission is over and "ended" is due at 2000, so the removal falls between the
    // two events.
    e->removeSelf();
    run(5000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "stopped");
}

TEST_F(QKParticleLoaderTest, OptionsAreFilledInPlaceAndReplaceNamesAndColours) {
    // Two channels only: red and green are replaced, while blue 0.3 and alpha 0.4 remain from the
    // file.
    TablePtr options = Table::make({{"startColor", Value(Table::list({1, 0.5}))},
                                    {"finishColor", Value(Table::list({0, 0, 0, 0.25}))},
                                    {"textureFileName", "other.png"},
                                    {"assetsPath", "fx/"}});
    auto e = load(emitterFile(1, 1, 0), options);
    // The path and the directory the caller gave are kept; the defaults are for absent keys.
    EXPECT_EQ(options->get("assetsPath"), Value("fx/"));
    EXPECT_EQ(options->get("baseDir"), Value("TemporaryDirectory"));
    const ParticleEmitterParams& p = e->params();
    // The assets path is put in front of the configuration's name as well as the texture's.
    EXPECT_EQ(p.configName, "fx/test");
    EXPECT_EQ(p.textureFileName, "fx/other.png");
    EXPECT_EQ(p.startColor, (Color{1, 0.5, 0.3, 0.4}));
    EXPECT_EQ(p.finishColor, (Color{0, 0, 0, 0.25}));
    EXPECT_DOUBLE_EQ(*e->emissionMs(), 1000);
    EXPECT_DOUBLE_EQ(e->fadeMs(), 1000);

    TablePtr defaults = Table::make();
    auto plain = load(emitterFile(-1, 2, 0.5), defaults);
    EXPECT_EQ(defaults->get("assetsPath"), Value("assets/Particles/"));
    EXPECT_EQ(plain->params().textureFileName, "assets/Particles/none.png");
    // An endless emission has no length, so the optional is empty and must not be dereferenced.
    // The fade is still known: 2 + 0.5 seconds.
    EXPECT_FALSE(plain->emissionMs());
    EXPECT_DOUBLE_EQ(plain->fadeMs(), 2500);
}

TEST_F(QKParticleLoaderTest, OnCompleteRemovesTheEmitterUnlessKeptAlive) {
    for (bool keepAlive : {false, true}) {
        auto e = load(emitterFile(1, 1, 0));
        int calls = 0;
        // The listener takes itself off after the first "ended", so it covers one run. Unless the
        // emitter is kept alive, it is also removed at that point.
        e->addOnCompleteToEmmiter(Function::fromVoid([&calls](const Values&) { ++calls; }), keepAlive);
        e->start();
        // Emission and fade take 1000 ms each, so 2500 ms cover a full run.
        run(2500);
        EXPECT_EQ(calls, 1) << keepAlive;
        EXPECT_EQ(e->isFinalized(), !keepAlive) << keepAlive;
        if (keepAlive) {
            e->start();
            run(2500);
            EXPECT_EQ(calls, 1) << "the listener removed itself";
            e->removeSelf();
        }
    }
}

TEST_F(QKParticleLoaderTest, MalformedFilesAreRefusedNamingTheFileAndTheFault) {
    struct Case {
        std::string text;
        const char* fragment;
    };
    // Each text comes with a word the message must contain, mostly the key at fault. A file
    // without configName is reported for that, even when its duration is fine, and a duration
    // given as text is not converted.
    for (const Case& c : {Case{"{\"configName\": \"x\", \"duration\": ", "not JSON"}, Case{"[1, 2]", "configName"},
                          Case{"{\"duration\": 1}", "configName"}, Case{"{\"configName\": \"x\"}", "duration"},
                          Case{"{\"configName\": \"x\", \"duration\": \"1\"}", "duration"},
                          Case{"{\"configName\": \"x\", \"duration\": 1, \"maxParticles\": 1e12}", "maxParticles"}}) {
        try {
            load(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const Error& e) {
            const std::string message = e.what();
            // The start of the temporary file's name shows that the message says which file was
            // refused.
            EXPECT_NE(message.find("QKParticleLoader : ERROR : emitter-"), std::string::npos) << message;
            EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        }
    }
    EXPECT_THROW(QKParticleLoader::newEmitter(Table::make({{"filePath", "assets/Particles/missing.json"}})), Error);
}

// Generated inputs: the game's own file cut, with bytes changed, with keys given values of every kind.
// Each must be refused with qk::Error or make an emitter that runs within its budget.
TEST_F(QKParticleLoaderTest, FuzzedEmitterFilesAreRefusedOrRunWithinBudget) {
    const std::optional<std::string> original =
        QKIO::readContentsOfFile("assets/Particles/blue.json", BaseDirectory::Resource);
    ASSERT_TRUE(original);
    const TablePtr parsed = json::decode(*original)->asTable();
    std::vector<Value> keys;
    for (const auto& [k, v] : parsed->entries()) keys.push_back(k);
    // Values of the wrong type, below zero, of extreme size or absent altogether. They are set on
    // keys the real file has, so that they reach the checks of known fields.
    const std::vector<Value> oddValues{Value(),     Value(-1),  Value(0),    Value(1e300),         Value(-1e300),
                                       Value(1e5),  Value("x"), Value(true), Value(Table::make()), Value(0.5),
                                       Value(10001)};
    // A fixed seed makes the generated inputs the same in each run, so a failure can be repeated.
    Random random(20261229);
    const TablePtr options = Table::make({{"assetsPath", "assets/Particles/"}});
    int accepted = 0, refused = 0;
    for (int i = 0; i < 400; ++i) {
        std::string text;
        // The three ways take turns: a cut text, four characters overwritten with printable ones,
        // and up to three keys given odd values. The same key may be drawn twice.
        switch (i % 3) {
            case 0: text = original->substr(0, static_cast<std::size_t>(random.integer(0, original->size()))); break;
            case 1: {
                text = *original;
                for (int k = 0; k < 4; ++k) {
                    text[static_cast<std::size_t>(random.integer(0, text.size() - 1))] =
                        static_cast<char>(random.integer(32, 126));
                }
                break;
            }
            default: {
                TablePtr t = parsed->deepcopy();
                for (int k = 0; k < 3; ++k) {
                    t->set(keys[static_cast<std::size_t>(random.integer(0, keys.size() - 1))],
                           oddValues[static_cast<std::size_t>(random.integer(0, oddValues.size() - 1))]);
                }
                std::string why;
                // A table that cannot be written as JSON gives no input to test, so the round is
                // skipped and counts neither as accepted nor as refused.
                if (!json::tryEncode(Value(t), text, &why)) continue;
            }
        }
        try {
            // The text goes straight to the parser and the platform's emitter, so no file is
            // written and no events are involved.
            const TablePtr params = QKParticleLoader::readParameters(text, "fuzz.json", options);
            ParticleEmitter e(ParticleEmitterParams::fromTable(params));
            e.start();
            // Thirteen steps of 250 ms, from 0 to 3000, which are enough to see whether the
            // particle count stays within its limit.
            for (double ms = 0; ms <= 3000; ms += 250) e.advance(ms);
            EXPECT_LE(e.particleCount(), e.params().maxParticles);
            ++accepted;
        } catch (const Error&) {
            ++refused;
        }
    }
    // Both counts must be above zero: if all inputs ended the same way, one half of the check
    // would never have run.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(QKParticleLoaderTest, TheGameDescriptorFormTexturesFromTheSheetAndInsertsIntoTheGroup) {
    auto group = display::newGroup();
    TablePtr descriptor = Table::make({{"filePath", "assets/Particles/green.json"},
                                       {"atlas", Value(Table::make({{"image", "assets/Particles/Emitters-sheet.png"},
                                                                    {"info", "assets.Particles.Emitters-sheet"}}))},
                                       {"frameNames", Value(Table::list({"green"}))}});
    auto e = QKParticleLoader::newEmitter(Value(group), descriptor);
    // The group passed first becomes the parent, so no separate insert is needed.
    EXPECT_EQ(e->parent(), group.get());
    EXPECT_EQ(e->params().textureFileName, "assets/Particles/green.png");
    EXPECT_EQ(e->params().maxParticles, 140);
    // Creating an emitter does not start it; the caller has to.
    EXPECT_FALSE(e->started());
    e->start();
    run(60);
    ASSERT_GT(e->particleCount(), 0);
    EXPECT_EQ(e->particles()[0].frame, 2);  // "green" is frame 2 of the sheet
}

// The game's five fireworks in mid-burst, drawn through the headless backend. Each must light up the
// area around its origin; the picture is kept (QK_SHOTS_DIR) for a look.
TEST_F(QKParticleLoaderTest, TheFiveGameEmittersInMidBurst) {
    auto group = display::newGroup();
    const char* colours[] = {"blue", "green", "purple", "red", "yellow"};
    const Point places[] = {{70, 110}, {240, 120}, {160, 240}, {80, 370}, {240, 370}};
    std::vector<QKParticleLoader::EmitterPtr> emitters;
    for (int i = 0; i < 5; ++i) {
        const std::string c = colours[i];
        TablePtr descriptor =
            Table::make({{"filePath", "assets/Particles/" + c + ".json"},
                         {"atlas", Value(Table::make({{"image", "assets/Particles/Emitters-sheet.png"},
                                                      {"info", "assets.Particles.Emitters-sheet"}}))},
                         {"frameNames", Value(Table::list({Value(c)}))}});
        auto e = QKParticleLoader::newEmitter(Value(group), descriptor);
        // A seed of its own for each emitter keeps the bursts, and so the picture, the same from
        // run to run.
        e->seed(static_cast<std::uint64_t>(i + 1));
        e->setPosition(places[i].x, places[i].y);
        e->start();
        emitters.push_back(e);
    }
    run(300);
    // The cast to a reference throws if the engine runs on another backend, which ends the test
    // instead of reading a picture that is not there.
    auto& headless = dynamic_cast<HeadlessBackend&>(engine.backend());
    BitmapPtr frame = headless.renderToBitmap();
    for (int i = 0; i < 5; ++i) {
        EXPECT_GT(emitters[i]->particleCount(), 10) << colours[i];
        int lit = 0;
        for (int dy = -60; dy <= 60; ++dy) {
            for (int dx = -60; dx <= 60; ++dx) {
                const Color c = frame->pixel(static_cast<int>(places[i].x) + dx, static_cast<int>(places[i].y) + dy);
                // Red, green and blue are added up, so a faint but coloured pixel counts while a
                // nearly black one does not.
                if (c.r + c.g + c.b > 0.3) ++lit;
            }
        }
        // The square has 121 by 121 = 14641 pixels, so 200 lit ones are a little over one in a
        // hundred: enough to show a burst without fixing its shape.
        EXPECT_GT(lit, 200) << colours[i];
    }
    // Without the variable nothing is written, and the test rests on the pixel counts alone.
    if (const char* dir = std::getenv("QK_SHOTS_DIR")) {
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(frame->savePng((std::filesystem::path(dir) / "emitters-mid-burst.png").string()));
    }
}

}  // namespace
}  // namespace qk
