/*
 * Checks QKAudio against the engine's silent audio device: which plays are accepted, which channel
 * they get, and how stops, fades, mutes, switches and interruptions act on them. The fixture
 * writes short WAV files, records native hits and analytics events, moves the clock to 1000 ms and
 * then loads QKAudio. Tests play sound tables, move time on with run and read the result both from
 * QKAudio and from the platform device. A sound is known by its table, not by its file, so two
 * tables with the same file are two sounds. An empty play result means the play was refused or
 * went to the older media player, while channel 0 means that it was tried and failed.
 */
#include "qklibrary/QKAudio.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>

#include "ServicesTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk {
namespace {

using testing_support::ServicesOptions;
using testing_support::ServicesTest;
using testing_support::testFolder;

// A PCM WAV file of silence, `ms` long, 22050 Hz mono 16-bit.
void writeWav(const std::filesystem::path& path, int ms) {
    const std::uint32_t rate = 22050;
    // Samples times two bytes each. For 200 ms that is 22050 * 200 / 1000 = 4410 samples, or 8820
    // bytes. Multiplying before dividing keeps the integer division from losing samples.
    const std::uint32_t dataBytes = rate * static_cast<std::uint32_t>(ms) / 1000 * 2;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    // Numbers are written in the byte order of the host. WAV fields are little-endian, so the
    // header relies on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data chunk's header make 36, plus the samples. A 200 ms file gives 8856.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second: 22050 frames of one 16-bit sample make 44100. It must agree with the frame
    // size and sample width written next.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    const std::string silence(dataBytes, '\0');
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

// The base class takes its options in the constructor's initializer list, before the fixture's
// body runs, so they are built in a function.
ServicesOptions releaseRun() {
    ServicesOptions o;
    o.debug = false;
    return o;
}

// The older media interface of an Android 4 device, recording what it is asked.
class FakeOlderMedia : public QKAudio::OlderMedia {
public:
    // The handle carries the file name, so a recorded playEventSound line shows which loaded file
    // was handed back for playing.
    Value newEventSound(const std::string& file) override {
        calls.push_back("newEventSound " + file);
        return Value("event:" + file);
    }
    void playEventSound(const Value& handle) override { calls.push_back("playEventSound " + handle.toString()); }
    void playSound(const std::string& file) override { calls.push_back("playSound " + file); }
    void stopSound() override { calls.push_back("stopSound"); }
    std::vector<std::string> calls;
};

// A release run on the silent audio device with WAV files under the resources, a recording native hit
// tracker whose hits flow at once, and a recording analytics module. Time starts at 1000 ms so that a
// first play is never within a minimum interval of the app's start.
class QKAudioTest : public ServicesTest {
protected:
    // Files and configuration modules are put in place before beginRun, which starts analytics and
    // loads QKAudio.
    QKAudioTest() : ServicesTest(releaseRun()) {
        const auto resources = testFolder("resources");
        writeWav(resources / "Sounds" / "click.wav", 200);
        writeWav(resources / "Sounds" / "tap.wav", 200);
        // Music lasts 3000 ms so that it outlives the fades and waits of the tests that check it
        // is still playing; the effects end after 200 ms.
        writeWav(resources / "Sounds" / "music.wav", 3000);
        defineModule("QKConfig.QKTagsManagerConfig", Value(Table::make({{"fileList", Value(Table::make())}})));
        defineModule("QKConfig.QKAnalyticsConfig",
                     Value(Table::make({{"propertyId", Value(Table::make({{"iOS", "UA-1"}}))}})));
        beginRun();
    }

    // Sets up one run of the app, for the constructor and again after each restart. QKAudio::load
    // comes last because it already sends the session start hits, which the plugin and the
    // collecting decision must be ready for.
    void beginRun() {
        // A fixed seed makes the random picks of variant sets the same on each run of the tests.
        engine().random().seed(std::uint64_t{20261229});
        auto plugin = Table::make();
        plugin->set(
            "sendEventHit", Function([this](const Values& a) {
                // A hit is noted as its first three arguments joined by " / ", such as "QK-Audio /
                // BGM State changed / Enabled".
                hits.push_back(arg(a, 0).toString() + " / " + arg(a, 1).toString() + " / " + arg(a, 2).toString());
                return Values{};
            }));
        engine().plugins().add("QKNGoogleAnalytics", Value(plugin));
        QKAnalytics::decideCollecting(true);
        QKAnalytics::addModule(Value(
            Table::make({{"name", "firebase"}, {"track", Value(Function([this](const Values& a) {
                                                    // An event is noted as its name followed by its
                                                    // parameters, such as "qk_change_bgm qk_bgm=true".
                                                    // Without a parameter table the line is the name
                                                    // alone.
                                                    std::string line = arg(a, 0).toString();
                                                    for (const auto& [k, v] :
                                                         arg(a, 1).isTable() ? arg(a, 1).asTable()->entries()
                                                                             : std::vector<std::pair<Value, Value>>{})
                                                        line += " " + k.toString() + "=" + v.toString();
                                                    events.push_back(line);
                                                    return Values{};
                                                }))}})));
        run(1000);
        QKAudio::load();
    }

    // The records are emptied between the restart and the new run, so afterwards they hold only
    // what the new run's load sent.
    void restartRun() {
        restart();
        hits.clear();
        events.clear();
        beginRun();
    }

    Audio& platform() { return engine().audio(); }

    // Each call makes a new table and with it a new sound. A test that wants to stop, mute or look
    // up the same sound later has to keep the table. Being static, the helpers can also be called
    // from lambdas that capture nothing.
    static TablePtr effect(const char* file = "Sounds/click.wav") { return Table::make({{"file", file}}); }
    static TablePtr music() { return Table::make({{"file", "Sounds/music.wav"}, {"isBackground", true}}); }
    static Value v(const TablePtr& t) { return Value(t); }

    // The channel a play answered; fails the test when it answered nothing or channel 0.
    int played(const Value& sound, const Value& volume = {}) {
        // Uses EXPECT rather than ASSERT because a function that returns a value cannot be left by
        // a fatal assertion. After a failure the caller goes on with channel 0.
        auto result = QKAudio::playSound(sound, volume);
        EXPECT_TRUE(result.has_value());
        EXPECT_NE(result ? result->channel : 0, 0);
        return result ? result->channel : 0;
    }

    std::vector<std::string> hits;
    std::vector<std::string> events;
};

// --- Minimum interval ---

TEST_F(QKAudioTest, AMinimumIntervalDropsEveryPlayWithinItCountingFromTheLastAcceptedOne) {
    TablePtr sound = effect();
    sound->set("minimumInterval", 100);
    // Accepted at 1000 ms. The steps below then land at 1000, 1100, 1101, 1201 and 1202 ms.
    // Exactly 100 ms later is still too early, and the drop at 1100 does not move the limit, or
    // the play at 1101 would be dropped as well.
    ASSERT_TRUE(QKAudio::playSound(v(sound)));
    struct Step {
        double after;
        bool plays;
    };
    // Offsets from the accepted play at 1000 ms: dropped, dropped, played; then 101 ms after that.
    for (const Step& step : {Step{0, false}, Step{100, false}, Step{1, true}, Step{100, false}, Step{1, true}}) {
        run(step.after);
        EXPECT_EQ(QKAudio::playSound(v(sound)).has_value(), step.plays) << "at " << now();
    }
}

TEST_F(QKAudioTest, APlayRefusedBySwitchesStillCountsForTheMinimumIntervalAndASetHasItsOwn) {
    TablePtr sound = effect();
    sound->set("minimumInterval", 100);
    QKAudio::setEnableSfx(false);
    EXPECT_FALSE(QKAudio::playSound(v(sound)));
    QKAudio::setEnableSfx(true);
    run(50);
    EXPECT_FALSE(QKAudio::playSound(v(sound))) << "the refused play at 1000 ms was its last accepted play";
    // Now at 1101 ms, 101 ms after the refused play at 1000. The drop at 1050 did not start a new
    // interval.
    run(51);
    EXPECT_TRUE(QKAudio::playSound(v(sound)));

    // The set's interval holds across its entries, each entry being a different table.
    TablePtr set = Table::list({v(effect()), v(effect("Sounds/tap.wav"))});
    set->set("minimumInterval", 100);
    EXPECT_TRUE(QKAudio::playSound(v(set)));
    run(100);
    EXPECT_FALSE(QKAudio::playSound(v(set)));
    run(1);
    EXPECT_TRUE(QKAudio::playSound(v(set)));
}

// --- Variants ---

// Which entry of the set each play started, stopping its channel each time so the channels never
// run out while the set's memory of its last pick is left alone.
std::vector<int> pickSequence(const TablePtr& set, int plays) {
    std::vector<int> picks;
    for (int i = 0; i < plays; ++i) {
        auto result = QKAudio::playSound(Value(set));
        // A play that is refused or fails ends the sequence early, so callers notice it by a list
        // shorter than they asked for.
        if (!result || result->channel == 0) return picks;
        // Looked up before the channel is stopped, because stopping it clears the record. Entries
        // are compared by table identity, which tells them apart although they all play the same
        // file.
        const Value started = QKAudio::soundOnChannel(result->channel);
        for (std::size_t p = 1; p <= set->length(); ++p)
            if (set->get(p) == started) picks.push_back(static_cast<int>(p));
        // Stops by channel, not through stopSound on the set, which would also forget the last
        // pick and so undo what is being measured.
        QKAudio::stopChannels({result->channel});
    }
    return picks;
}

TEST_F(QKAudioTest, RandomVariantSetsNeverRepeatTheLastPickAndReachEveryOtherEntry) {
    for (int n : {2, 3, 5}) {
        TablePtr set = Table::make();
        for (int i = 0; i < n; ++i) set->append(v(effect()));
        // With 200 plays and at most five entries, each entry has ample chance to come up, so all
        // n must appear among the picks.
        const std::vector<int> picks = pickSequence(set, 200);
        ASSERT_EQ(picks.size(), 200u) << n << " entries";
        for (std::size_t i = 1; i < picks.size(); ++i) ASSERT_NE(picks[i], picks[i - 1]) << n << " entries, play " << i;
        EXPECT_EQ(std::set<int>(picks.begin(), picks.end()).size(), static_cast<std::size_t>(n)) << n << " entries";
        // Never repeating the last of two entries leaves only one choice, so the picks must
        // alternate: 1, 2, 1, 2 or the reverse.
        if (n == 2) {
            for (std::size_t i = 2; i < picks.size(); ++i) EXPECT_EQ(picks[i], picks[i - 2]);
        }
    }
}

TEST_F(QKAudioTest, ASetOfOneAlwaysPlaysItsEntryAndSequentialLoopCyclesFromOne) {
    TablePtr single = Table::list({v(effect())});
    EXPECT_EQ(pickSequence(single, 6), (std::vector<int>{1, 1, 1, 1, 1, 1}));

    TablePtr sequential = Table::list({v(effect()), v(effect()), v(effect())});
    sequential->set("mode", "sequentialLoop");
    // Seven plays over three entries wrap round twice and end on entry 1.
    EXPECT_EQ(pickSequence(sequential, 7), (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
    // Stopping the set forgets its pick: the cycle starts again at 1.
    EXPECT_EQ(QKAudio::stopSound(v(sequential))->success, true);
    // The last pick before the stop was entry 1, so a set that still remembered it would go on
    // with 2, 3 instead of 1, 2.
    EXPECT_EQ(pickSequence(sequential, 2), (std::vector<int>{1, 2}));
}

TEST_F(QKAudioTest, StoppingASetStopsItsLastPickAndASetNeverPlayedAnswersNothingStopped) {
    TablePtr set = Table::list({v(effect()), v(effect())});
    // Stopping a set that was never played is no misuse: an answer comes back, with count 0 and
    // success false.
    auto stopped = QKAudio::stopSound(v(set));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->count, 0);
    EXPECT_FALSE(stopped->success);

    const int channel = played(v(set));
    EXPECT_TRUE(platform().isChannelPlaying(channel));
    stopped = QKAudio::stopSound(v(set));
    EXPECT_EQ(stopped->count, 1);
    EXPECT_TRUE(stopped->success);
    EXPECT_FALSE(platform().isChannelActive(channel));
    EXPECT_TRUE(QKAudio::soundOnChannel(channel).isNil());
}

// Two looping music entries are exempt from the rule against repeats. An ordinary set of two would
// alternate, whereas here all five later plays must give the first pick again.
TEST_F(QKAudioTest, ASetKeepsItsLoopingMusicOnceItIsPicked) {
    TablePtr a = music();
    a->set("loops", -1);
    TablePtr b = music();
    b->set("loops", -1);
    TablePtr set = Table::list({v(a), v(b)});
    const int channel = played(v(set));
    const Value picked = QKAudio::soundOnChannel(channel);
    // Stopping the channel rather than the set keeps the pick remembered.
    QKAudio::stopChannels({channel});
    for (int i = 0; i < 5; ++i) {
        const int again = played(v(set));
        EXPECT_EQ(QKAudio::soundOnChannel(again), picked);
        QKAudio::stopChannels({again});
    }
}

// --- Switches ---

TEST_F(QKAudioTest, MusicPlaysOnlyWhileMusicIsOnAndEffectsOnlyWhileEffectsAreOn) {
    struct Case {
        bool bgm, sfx;
    };
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        QKAudio::setEnableBgm(c.bgm);
        QKAudio::setEnableSfx(c.sfx);
        auto m = QKAudio::playSound(v(music()));
        auto e = QKAudio::playSound(v(effect()));
        // Both an empty answer and channel 0 count as not playing, so the check asks only whether
        // the sound got a channel.
        EXPECT_EQ(m.has_value() && m->channel != 0, c.bgm) << "bgm " << c.bgm << " sfx " << c.sfx;
        EXPECT_EQ(e.has_value() && e->channel != 0, c.sfx) << "bgm " << c.bgm << " sfx " << c.sfx;
        QKAudio::stopAll();
    }
}

TEST_F(QKAudioTest, TheSwitchesAreStoredAtOnceAndSurviveARestart) {
    // These hits come from the load in the fixture's constructor, before the test body starts.
    EXPECT_EQ(hits, (std::vector<std::string>{"QK-Audio / BGM on Session Start / Enabled",
                                              "QK-Audio / SFX on Session Start / Enabled"}));
    QKAudio::setEnableBgm(false);
    QKAudio::setEnableSfx(false);
    EXPECT_EQ(QKSettingsFile::read(QKAudio::kBgmEnabledKey), Value(false));

    restartRun();
    EXPECT_FALSE(QKAudio::isBgmEnabled());
    EXPECT_FALSE(QKAudio::isSfxEnabled());
    EXPECT_FALSE(QKAudio::playSound(v(music())));
    EXPECT_FALSE(QKAudio::playSound(v(effect())));
    EXPECT_EQ(hits, (std::vector<std::string>{"QK-Audio / BGM on Session Start / Disabled",
                                              "QK-Audio / SFX on Session Start / Disabled"}));

    // Only effects are switched back on before the second restart, which shows that the two
    // choices are stored separately.
    QKAudio::setEnableSfx(true);
    restartRun();
    EXPECT_FALSE(QKAudio::getEnableBgm());
    EXPECT_TRUE(QKAudio::getEnableSfx());
    EXPECT_TRUE(QKAudio::playSound(v(effect())));
}

TEST_F(QKAudioTest, LoadingOnIosMixesWithOtherAppsAudioAndElsewhereLeavesTheSession) {
    for (bool ios : {true, false}) {
        // Uses restart and beginRun separately instead of restartRun, because the mix mode and
        // platform must be set after the restart but before QKAudio loads and looks at them.
        restart();
        // Starts from a mode other than the one expected on iOS, so that a load which changes
        // nothing is told apart from one that sets Ambient.
        engine().audio().setMixMode(AudioMixMode::Playback);
        QKGlobals::PlatformFlags flags;
        flags.name = ios ? "ios" : "linux";
        flags.ios = ios;
        QKGlobals::setPlatform(flags);
        beginRun();
        EXPECT_EQ(platform().mixMode(), ios ? AudioMixMode::Ambient : AudioMixMode::Playback) << "ios " << ios;
        EXPECT_DOUBLE_EQ(platform().volume(0), 1) << "the master volume";
        EXPECT_TRUE(QKAudio::getEnableBgm()) << "no other app's audio is playing here";
    }
}

TEST_F(QKAudioTest, ChangingASwitchWritesHitsAndLogsItsEventAndAnEqualStateDoesNothingUnlessForced) {
    // Drops the two session start hits, leaving only what the switches send.
    hits.clear();
    QKAudio::setEnableBgm(true);
    QKAudio::setEnableSfx(true);
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(QKSettingsFile::read(QKAudio::kBgmEnabledKey).isNil()) << "nothing was written";

    // The second argument forces the change: music is already on, yet the value is stored and both
    // the hit and the event go out. The effects call needs no force, because its state really
    // changes.
    QKAudio::setEnableBgm(true, true);
    QKAudio::setEnableSfx(false);
    EXPECT_EQ(QKSettingsFile::read(QKAudio::kBgmEnabledKey), Value(true));
    EXPECT_EQ(hits, (std::vector<std::string>{"QK-Audio / BGM State changed / Enabled",
                                              "QK-Audio / SFX State changed / Disabled"}));
    EXPECT_EQ(events, (std::vector<std::string>{"qk_change_bgm qk_bgm=true", "qk_change_sfx qk_sfx=false"}));

    // Without hit logging the hits stop (and the choice is stored), while the events go on.
    QKAudio::setAudioEventLog(false);
    QKAudio::setEnableSfx(true);
    // Still the two hits from before, while the event list has grown.
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_EQ(events.back(), "qk_change_sfx qk_sfx=true");
    // The new run sends no session start hits either, so the choice was read back before load
    // would have sent them.
    restartRun();
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(QKAudio::isAudioEventLogEnabled());
}

TEST_F(QKAudioTest, SwitchingEffectsOffStopsEveryEffectButThoseAskedToStayAndLeavesMusic) {
    // Three channels play at once: a plain effect, one flagged to stay and music. Switching
    // effects off may end only the first.
    TablePtr stays = effect();
    stays->set("dontStopSoundWhenDisablingSfx", true);
    const int plain = played(v(effect()));
    const int staying = played(v(stays));
    const int tune = played(v(music()));
    QKAudio::setEnableSfx(false);
    EXPECT_FALSE(platform().isChannelActive(plain));
    EXPECT_TRUE(platform().isChannelPlaying(staying));
    EXPECT_TRUE(platform().isChannelPlaying(tune));
    QKAudio::setEnableBgm(false);
    EXPECT_FALSE(platform().isChannelActive(tune));
}

// --- Groups ---

TEST_F(QKAudioTest, AMutedGroupRefusesNewPlaysAndStopsWhatPlaysUnlessAskedNotTo) {
    TablePtr a = effect();
    TablePtr b = effect("Sounds/tap.wav");
    // A group is a table with the sounds as keys, so loading or muting it walks its keys.
    TablePtr group = Table::make({{v(a), true}, {v(b), true}});
    QKAudio::loadSoundGroup(v(group));
    EXPECT_TRUE(QKAudio::soundIsLoaded(v(a)));
    EXPECT_TRUE(QKAudio::soundIsLoaded(v(b)));

    const int first = played(v(a));
    QKAudio::muteGroup(v(group));
    EXPECT_TRUE(QKAudio::isGroupMuted(v(group)));
    EXPECT_FALSE(platform().isChannelActive(first));
    EXPECT_FALSE(QKAudio::playSound(v(a)));
    // A new table for the same click file still plays, since muting goes by the sound's table and
    // not by its file.
    EXPECT_TRUE(QKAudio::playSound(v(effect()))) << "a sound outside the group";

    QKAudio::unmuteGroup(v(group));
    EXPECT_FALSE(QKAudio::isGroupMuted(v(group)));
    const int second = played(v(b));
    QKAudio::muteGroup(v(group), true);
    EXPECT_TRUE(platform().isChannelPlaying(second)) << "the do-not-stop flag lets it finish";
    EXPECT_FALSE(QKAudio::playSound(v(b)));
}

TEST_F(QKAudioTest, MutingTestsThePickedEntryOfASetAndGroupsPauseOnlyWhatTheyHold) {
    TablePtr entry = effect();
    TablePtr set = Table::list({v(entry)});
    // The group holds the set as its key, not the entry inside it. The checks below depend on that
    // difference.
    TablePtr setGroup = Table::make({{v(set), true}});
    QKAudio::muteGroup(v(setGroup));
    EXPECT_TRUE(QKAudio::playSound(v(set))) << "the set is muted, its entry is not";
    QKAudio::muteGroup(v(Table::make({{v(entry), true}})));
    EXPECT_FALSE(QKAudio::playSound(v(set)));
    // Empties the muted list directly, which lifts both mutes at once so that the set can play
    // again.
    QKAudio::mutedGroups()->clear();

    const int channel = played(v(set));
    QKAudio::pauseGroup(v(setGroup));
    EXPECT_TRUE(platform().isChannelPlaying(channel)) << "pausing does not reach a set's entries";
    QKAudio::stopGroup(v(setGroup));
    EXPECT_FALSE(platform().isChannelActive(channel)) << "stopping stops the set's last pick";

    TablePtr group = Table::make({{v(entry), true}});
    // Here the group holds the entry itself, so pausing and resuming do reach its channel.
    const int own = played(v(entry));
    QKAudio::pauseGroup(v(group));
    EXPECT_TRUE(platform().isChannelPaused(own));
    QKAudio::resumeGroup(v(group));
    EXPECT_TRUE(platform().isChannelPlaying(own));
}

// --- Channels ---

TEST_F(QKAudioTest, AChannelListIsTriedInOrderAndChannelOperationsCountWhatTheyReach) {
    const int busy = played(v(Table::make({{"file", "Sounds/click.wav"}, {"channel", 3}})));
    EXPECT_EQ(busy, 3);
    // Channel 3 is busy with the first sound, so the list falls through to 5, and 6 is never
    // needed.
    TablePtr listed = Table::make({{"file", "Sounds/tap.wav"}, {"channel", Value(Table::list({3, 5, 6}))}});
    EXPECT_EQ(played(v(listed)), 5);

    EXPECT_EQ(QKAudio::getChannelsPlaying(), (std::vector<int>{3, 5}));
    EXPECT_EQ(QKAudio::pauseChannels({3, 5, 40}), 2) << "-1 for a channel that does not exist counts as nothing";
    // A paused channel does not count as playing, although it keeps its sound and can be resumed.
    EXPECT_TRUE(QKAudio::getChannelsPlaying().empty());
    QKAudio::resumeAllChannels();
    EXPECT_EQ(QKAudio::getChannelsPlaying(), (std::vector<int>{3, 5}));
    EXPECT_EQ(QKAudio::stopChannels({5}), 1);
    EXPECT_TRUE(QKAudio::soundOnChannel(5).isNil());
    // Stopping channel 5 also removed it from the sound's own list of channels.
    EXPECT_EQ(QKAudio::channelsOf(v(listed)), std::vector<int>{});
}

TEST_F(QKAudioTest, APlayAppliesVolumePitchLoopsAndDurationAndHandsOverTheCompletion) {
    std::vector<Value> completions;
    TablePtr sound = Table::make({{"file", "Sounds/click.wav"}, {"loops", 1}, {"duration", 300}});
    // The arguments are sound, volume, pitch and completion callback. The volume also becomes the
    // channel's maximum, as the checks on 0.5 show.
    auto result = QKAudio::playSound(v(sound), Value(0.5), Value(1.5), Value(Function([&](const Values& a) {
                                         completions.push_back(arg(a, 0));
                                         return Values{};
                                     })));
    ASSERT_TRUE(result);
    EXPECT_DOUBLE_EQ(platform().volume(result->channel), 0.5);
    EXPECT_DOUBLE_EQ(platform().maxVolume(result->channel), 0.5);
    EXPECT_DOUBLE_EQ(platform().sourcePitch(result->source), 1.5);
    EXPECT_EQ(platform().sourceFromChannel(result->channel), result->source);
    ASSERT_FALSE(platform().history().empty());
    EXPECT_EQ(platform().history().back().loops, 1);
    EXPECT_EQ(platform().history().back().durationMs, 300);
    // Moves past the 300 ms duration, so the play has ended and its completion must have arrived
    // exactly once.
    run(400);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0]["completed"], Value(true));
    // Only a stop clears the record of a channel; a natural end leaves it in place.
    EXPECT_EQ(QKAudio::soundOnChannel(result->channel), v(sound)) << "a sound that ends stays recorded";
}

TEST_F(QKAudioTest, StopAllAndStopBgmWalkTheLoadedSoundsAndDisposingForgetsTheHandle) {
    TablePtr tune = music();
    played(v(effect()));
    played(v(effect("Sounds/tap.wav")));
    const int tuneChannel = played(v(tune));
    // Three sounds play, but only the music is stopped and counted; the two effects are left for
    // stopAll.
    auto bgm = QKAudio::stopBgm();
    EXPECT_EQ(bgm.count, 1);
    EXPECT_TRUE(bgm.success);
    EXPECT_FALSE(platform().isChannelActive(tuneChannel));
    EXPECT_TRUE(QKAudio::soundIsLoaded(v(tune))) << "stopped without dispose: rewound";
    // With dispose on, the count is 2 for the effects still playing. The music was stopped earlier
    // and adds nothing to the count, yet its handle is dropped as well.
    auto all = QKAudio::stopAll(true);
    EXPECT_EQ(all.count, 2);
    EXPECT_TRUE(all.success);
    EXPECT_FALSE(QKAudio::soundIsLoaded(v(tune)));
    EXPECT_TRUE(QKAudio::getChannelsPlaying().empty());
    played(v(tune));  // loaded again, with the warning
}

// --- Fades ---

TEST_F(QKAudioTest, AFadeInRampsTheChannelToThePlayVolume) {
    TablePtr sound = music();
    sound->set("fadein", 400);
    const int channel = played(v(sound), Value(0.8));
    // The channel starts silent and rises to 0.8 over 400 ms: about 0.4 after 200 ms, and the full
    // 0.8 by 450 ms.
    EXPECT_DOUBLE_EQ(platform().volume(channel), 0);
    run(200);
    EXPECT_NEAR(platform().volume(channel), 0.4, 0.05);
    run(250);
    EXPECT_DOUBLE_EQ(platform().volume(channel), 0.8);
}

TEST_F(QKAudioTest, AFadeOutAnswersAtOnceAndStopsTheChannelWhenItEnds) {
    TablePtr sound = music();
    sound->set("fadeout", 500);
    const int channel = played(v(sound));
    auto stopped = QKAudio::stopSound(v(sound));
    ASSERT_TRUE(stopped);
    // Nothing has stopped yet, so the count is 0, while success reports that the fade has begun.
    EXPECT_EQ(stopped->count, 0);
    EXPECT_TRUE(stopped->success);
    run(250);
    EXPECT_TRUE(platform().isChannelPlaying(channel));
    EXPECT_NEAR(platform().volume(channel), 0.5, 0.05);
    // Makes 550 ms in all, past the 500 ms fade, so the channel must now be stopped and forgotten.
    run(300);
    EXPECT_FALSE(platform().isChannelActive(channel));
    EXPECT_TRUE(QKAudio::channelsOf(v(sound)).empty());
}

TEST_F(QKAudioTest, PlayingMusicAgainDuringItsFadeOutKeepsItsChannelAndCallsTheStopOff) {
    struct Case {
        bool fadein;
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        TablePtr sound = music();
        if (c.fadein) sound->set("fadein", 400);
        const int channel = played(v(sound));
        // Long enough for a 400 ms fade in to finish, so in both cases the fade out starts from
        // volume 1 and is at about 0.5 after 200 of its 400 ms.
        run(500);
        QKAudio::stopWithFadeOut(v(sound), Value(400));
        run(200);
        const double halfway = platform().volume(channel);
        EXPECT_NEAR(halfway, 0.5, 0.05);
        EXPECT_EQ(played(v(sound)), channel) << "fadein " << c.fadein;
        if (c.fadein) {
            EXPECT_DOUBLE_EQ(platform().volume(channel), halfway) << "fades in from where it was";
            run(200);
            EXPECT_GT(platform().volume(channel), halfway);
        } else {
            EXPECT_DOUBLE_EQ(platform().volume(channel), 1) << "jumps to the play volume";
        }
        // The called-off fade had only 200 ms left when the music was played again, so a stop
        // still pending would have struck well within this wait.
        run(1000);
        EXPECT_TRUE(platform().isChannelPlaying(channel)) << "fadein " << c.fadein;
        EXPECT_DOUBLE_EQ(platform().volume(channel), 1);
        QKAudio::stopAll(true);
    }
}

TEST_F(QKAudioTest, AFadeNeverStopsAChannelThatAnotherSoundTookMeanwhile) {
    TablePtr fading = music();
    const int channel = played(v(fading));
    QKAudio::stopWithFadeOut(v(fading), Value(300));
    // Frees the channel while its 300 ms fade is still running, so that the next sound can take
    // it.
    QKAudio::stopChannels({channel});
    // Loops without end because the click lasts only 200 ms; played once, it would be over before
    // the check at 400 ms.
    TablePtr next = Table::make({{"file", "Sounds/click.wav"}, {"channel", channel}, {"loops", -1}});
    EXPECT_EQ(played(v(next), Value(0.7)), channel);
    // Beyond the end of the old fade. It must neither stop the new sound nor pull its volume away
    // from 0.7.
    run(400);
    EXPECT_TRUE(platform().isChannelPlaying(channel));
    EXPECT_DOUBLE_EQ(platform().volume(channel), 0.7);
}

// --- Interruptions ---

TEST_F(QKAudioTest, TwoAdVideosOneAfterTheOtherEachPauseAndResumeWhatPlays) {
    const auto& hub = QKNotification::shared();
    const int a = played(v(music()));
    const int b = played(v(effect()));
    // The second round checks that the first left nothing behind that would keep the sounds from
    // pausing or resuming again.
    for (int video = 1; video <= 2; ++video) {
        hub->notify(Value(AdConstants::kQKAdsWillStartVideo));
        EXPECT_TRUE(QKAudio::temporarilyDisabled());
        EXPECT_FALSE(platform().isChannelPlaying(a)) << "video " << video;
        EXPECT_TRUE(platform().isChannelPaused(b)) << "video " << video;
        // The getEnable calls answer whether sound may play right now and turn false during the
        // video, while isSfxEnabled keeps giving the player's own choice.
        EXPECT_FALSE(QKAudio::getEnableSfx());
        EXPECT_FALSE(QKAudio::getEnableBgm());
        EXPECT_FALSE(QKAudio::playSound(v(effect())));
        EXPECT_TRUE(QKAudio::isSfxEnabled()) << "the switches themselves stay";
        // Five times the length of the click, which can still resume afterwards only because it
        // was really paused.
        run(1000);
        hub->notify(Value(AdConstants::kQKAdsDidStopVideo));
        EXPECT_FALSE(QKAudio::temporarilyDisabled());
        EXPECT_TRUE(platform().isChannelPlaying(a)) << "video " << video;
        EXPECT_TRUE(platform().isChannelPlaying(b)) << "video " << video;
        EXPECT_TRUE(QKAudio::getEnableSfx());
    }
}

TEST_F(QKAudioTest, EveryChannelPausedByEitherOfTwoStartSignalsResumesAtTheStop) {
    const auto& hub = QKNotification::shared();
    TablePtr tune = music();
    const int a = played(v(effect()));
    const int m = played(v(tune));
    const int idle = played(v(effect("Sounds/tap.wav")));
    QKAudio::pauseSound(v(tune));
    // The effect's table was not kept, so it is looked up by its channel in order to pause it.
    QKAudio::pauseSound(QKAudio::soundOnChannel(idle));

    hub->notify(Value(AdConstants::kQKAdsWillStartVideo));
    EXPECT_TRUE(platform().isChannelPaused(a));
    // Something resumes the music while the video plays; the second start signal pauses it again.
    QKAudio::resumeSound(v(tune));
    hub->notify(Value(AdConstants::kQKAdsWillStartVideo));
    EXPECT_TRUE(platform().isChannelPaused(m));

    hub->notify(Value(AdConstants::kQKAdsDidStopVideo));
    EXPECT_TRUE(platform().isChannelPlaying(a)) << "paused by the first start signal";
    EXPECT_TRUE(platform().isChannelPlaying(m)) << "paused by the second start signal";
    EXPECT_TRUE(platform().isChannelPaused(idle)) << "paused before the video: stays paused";

    // A stop signal with no start before it changes nothing: what plays goes on playing.
    hub->notify(Value(AdConstants::kQKAdsDidStopVideo));
    EXPECT_TRUE(platform().isChannelPlaying(a));
}

TEST_F(QKAudioTest, SuspendPausesWhatPlaysAndResumeResumesOnlyThat) {
    const int a = played(v(music()));
    const int before = played(v(effect()));
    // Paused by the test before the suspend, so the resume must leave it paused.
    QKAudio::pauseChannels({before});
    runtime().dispatchSystemEvent("applicationSuspend");
    EXPECT_TRUE(platform().isChannelPaused(a));
    EXPECT_TRUE(QKAudio::getEnableBgm()) << "the switches are not touched";
    run(5000);
    runtime().dispatchSystemEvent("applicationResume");
    EXPECT_TRUE(platform().isChannelPlaying(a));
    EXPECT_TRUE(platform().isChannelPaused(before));

    // Two suspends before one resume: what either paused plays again.
    runtime().dispatchSystemEvent("applicationSuspend");
    // Resumed between the two suspends, so the second suspend is the one that pauses it. The music
    // was paused by the first, and its place on the list of channels to resume must survive the
    // second.
    QKAudio::resumeChannels({before});
    runtime().dispatchSystemEvent("applicationSuspend");
    EXPECT_TRUE(platform().isChannelPaused(before));
    runtime().dispatchSystemEvent("applicationResume");
    EXPECT_TRUE(platform().isChannelPlaying(a));
    EXPECT_TRUE(platform().isChannelPlaying(before));
}

// --- The older media branch ---

class QKAudioOlderMediaTest : public QKAudioTest {
protected:
    // Sets the platform name, the Android flag and the major version, the values that decide
    // between the older player and the channels.
    void runOn(bool android, int majorVersion) {
        QKGlobals::PlatformFlags flags;
        flags.name = android ? "android" : "linux";
        flags.android = android;
        flags.majorVersion = majorVersion;
        QKGlobals::setPlatform(flags);
    }

    // Must be declared before installed_, which is built from it; members are initialised in the
    // order of their declaration.
    std::shared_ptr<FakeOlderMedia> media = std::make_shared<FakeOlderMedia>();

private:
    // Puts the recording interface in place of the real one for as long as the test object lives.
    QKAudio::ScopedOlderMedia installed_{media};
};

TEST_F(QKAudioOlderMediaTest, EffectsWithAMediaTypeGoThroughTheOlderPlayerOnlyOnAndroidBeforeFive) {
    struct Case {
        bool android;
        int majorVersion;
        bool older;
    };
    // The cases change one condition at a time: Android 4 uses the older player, Android 5 does
    // not, and neither does version 4 on another platform.
    for (const Case& c : {Case{true, 4, true}, Case{true, 5, false}, Case{false, 4, false}}) {
        runOn(c.android, c.majorVersion);
        media->calls.clear();
        TablePtr sfx = Table::make({{"file", "Sounds/click.wav"}, {"mediaAPIType", "sfx"}});
        auto result = QKAudio::playSound(v(sfx));
        // The older player has no channels, so a play through it answers nothing even though the
        // sound was started.
        EXPECT_EQ(!result.has_value(), c.older) << c.android << " " << c.majorVersion;
        EXPECT_EQ(QKAudio::channelsOf(v(sfx)).empty(), c.older);
        // The play loads the file first and then hands the handle from that load to
        // playEventSound, so the order of the two calls matters.
        const std::vector<std::string> expected =
            c.older
                ? std::vector<std::string>{"newEventSound Sounds/click.wav", "playEventSound event:Sounds/click.wav"}
                : std::vector<std::string>{};
        EXPECT_EQ(media->calls, expected);
        QKAudio::stopAll();
    }
}

TEST_F(QKAudioOlderMediaTest, TheLongSoundPlayerPlaysAndStopsByFileAndMusicKeepsTheChannels) {
    runOn(true, 4);
    ScopedLogCapture log;
    TablePtr sfx = Table::make({{"file", "Sounds/click.wav"}, {"mediaAPIType", "sfx"}});
    EXPECT_EQ(QKAudio::loadSound(v(sfx)), Value("event:Sounds/click.wav"));
    EXPECT_TRUE(log.contains("QKAudio : loading sound with old media api : Sounds/click.wav"));

    TablePtr longSound = Table::make({{"file", "Sounds/tap.wav"}, {"mediaAPIType", "sound"}, {"fadein", 300}});
    // The volume and the fadein setting leave no trace in the recorded calls: this player is told
    // only which file to play.
    EXPECT_FALSE(QKAudio::playSound(v(longSound), Value(0.2)));
    EXPECT_EQ(QKAudio::loadSound(v(longSound)), Value()) << "loaded by the play: its handle is the file path";
    auto stopped = QKAudio::stopSound(v(longSound));
    EXPECT_EQ(stopped->count, 1);
    EXPECT_TRUE(stopped->success);
    // There is no fade on this player. The sound is stopped at once, which accounts for the second
    // "stopSound" below, and nothing is answered.
    EXPECT_FALSE(QKAudio::stopWithFadeOut(v(longSound), Value(100)));
    EXPECT_EQ(media->calls, (std::vector<std::string>{"newEventSound Sounds/click.wav", "playSound Sounds/tap.wav",
                                                      "stopSound", "stopSound"}));

    // Music ignores mediaAPIType and plays on a channel, so the number of recorded calls stays at
    // 4.
    TablePtr tune = music();
    tune->set("mediaAPIType", "sound");
    EXPECT_NE(played(v(tune)), 0);
    EXPECT_EQ(media->calls.size(), 4u);
}

// --- Misuse and loading ---

TEST_F(QKAudioTest, MisuseIsWarnedAboutAndOnlyTheFourFaultsRaise) {
    // The first table lists calls that are merely logged, most of them with nil; the second lists
    // the ones that raise. A nil sound only warns, whereas the number 7 is an error.
    ScopedLogCapture log;
    struct Warned {
        std::function<void()> call;
        const char* warning;
    };
    const std::vector<Warned> warned = {
        {[] { QKAudio::loadSound({}); }, "WARNING : QKAudio : Trying to load nil sound"},
        {[] { QKAudio::loadSound(v(Table::list({v(effect())}))); },
         "WARNING : QKAudio : Trying to load an array of sounds, skipped."},
        {[] { QKAudio::loadSoundGroup({}); }, "WARNING : QKAudio : Trying to load nil Sound Group"},
        {[] { EXPECT_FALSE(QKAudio::playSound({})); }, "WARNING : QKAudio : playSound - soundInfo is nil!"},
        {[] { EXPECT_FALSE(QKAudio::stopSound({})); }, "WARNING : QKAudio : Trying to stop nil sound"},
        {[] { EXPECT_FALSE(QKAudio::stopWithFadeOut({}, Value(5))); }, "WARNING : QKAudio : Trying to stop nil sound"},
        {[] { QKAudio::pauseSound({}); }, "WARNING : QKAudio : Trying to pause nil sound"},
        {[] { QKAudio::resumeSound({}); }, "WARNING : QKAudio : Trying to resume nil sound"},
        {[] { QKAudio::setSoundVolume({}, Value(1)); }, "WARNING : QKAudio : Trying to set volume of nil sound"},
        {[] { QKAudio::stopGroup({}); }, "WARNING : QKAudio : Trying to stop nil Sound Group"},
        {[] { QKAudio::pauseGroup({}); }, "WARNING : QKAudio : Trying to pause nil Sound Group"},
        {[] { QKAudio::resumeGroup({}); }, "WARNING : QKAudio : Trying to resume nil Sound Group"},
        {[] { QKAudio::muteGroup({}); }, "WARNING : QKAudio : Trying to mute nil sound group"},
        {[] { QKAudio::unmuteGroup({}); }, "WARNING : QKAudio : Trying to unmute nil sound group"},
        {[] { EXPECT_FALSE(QKAudio::isGroupMuted({})); },
         "WARNING : QKAudio : Trying to check if nil sound group is mute"},
    };
    for (const Warned& w : warned) {
        // Empties the log before each call, so a warning from an earlier entry cannot satisfy a
        // later one. Several entries share the same text.
        log.clear();
        EXPECT_NO_THROW(w.call());
        EXPECT_TRUE(log.contains(w.warning)) << w.warning;
    }

    struct Raised {
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Raised> raised = {
        {[] { QKAudio::loadSound(Value(7)); }, "ERROR : QKAudio : loadSound - soundInfo is not a table!"},
        {[] {
             QKAudio::loadSound(v(Table::make({{"loops", 1}})));
         },
         "ERROR : QKAudio : loadSound - sound.file not found!"},
        {[] { QKAudio::stopWithFadeOut(v(effect()), Value("slow")); },
         "ERROR : QKAudio : fadeOutSound - number expected got string instead in 'time' argument!"},
        {[] { QKAudio::loadSoundGroup(Value(5)); },
         "QKAudio : Trying to load invalid Sound Group, expected table got number '5'"},
    };
    for (const Raised& r : raised) {
        try {
            r.call();
            ADD_FAILURE() << "no error for: " << r.message;
        } catch (const Error& e) {
            // The whole text must match here, not just a part, so rewording an error in QKAudio
            // means changing this table too.
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
}

TEST_F(QKAudioTest, AnUnloadedSoundIsLoadedByItsFirstPlayAndAMissingFileFailsWithChannelZero) {
    ScopedLogCapture log;
    TablePtr sound = effect();
    EXPECT_FALSE(QKAudio::soundIsLoaded(v(sound)));
    played(v(sound));
    EXPECT_TRUE(log.contains(
        "WARNING : QKAudio : playSound - playing sound was not loaded (will load sound file: 'Sounds/click.wav')"));
    EXPECT_TRUE(QKAudio::soundIsLoaded(v(sound)));
    // A nil answer from loadSound means that nothing new was loaded, not that the call failed.
    EXPECT_TRUE(QKAudio::loadSound(v(sound)).isNil()) << "already loaded";

    TablePtr missing = effect("Sounds/none.wav");
    auto result = QKAudio::playSound(v(missing));
    // An answer does come back, unlike for a refused play, but with channel 0. The sound is not
    // recorded on a channel and not counted as loaded, so a later play tries the file again.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->channel, 0);
    EXPECT_TRUE(log.contains("WARNING : QKAudio : playSound - Failed on audio.play!"));
    EXPECT_TRUE(QKAudio::channelsOf(v(missing)).empty());
    EXPECT_FALSE(QKAudio::soundIsLoaded(v(missing)));
}

// --- The module through the loader ---

TEST_F(QKAudioTest, TheGamesConfigurationGroupLoadsAndPlaysThroughTheModuleTable) {
    TablePtr button =
        Table::make({{"file", "Sounds/click.wav"}, {"groups", Value(Table::list({"generalSoundGroup"}))}});
    TablePtr sounds = Table::make({{"buttonSound1", v(button)}});
    // The group uses the same button table as the sound list. A copy would be another sound, and
    // loading the group would leave the button unloaded.
    TablePtr groups = Table::make({{"generalSoundGroup", v(Table::make({{v(button), true}}))}});
    defineModule("QKConfig.QKAudioConfig", Value(Table::make({{"sounds", v(sounds)}, {"groups", v(groups)}})));
    // Registers a function rather than a finished value, so the module table comes from makeModule
    // when the loader asks for it.
    defineModule("qklibrary.QKAudio", [](const std::string&) { return QKAudio::makeModule(); });

    const Value config = QKRequire::require(QKGlobals::libConfigPath() + "QKAudioConfig");
    const Value module = QKRequire::require("qklibrary.QKAudio");
    ASSERT_TRUE(module.isTable());
    module["loadSoundGroup"].asFunction().call(config["groups"]["generalSoundGroup"]);
    EXPECT_EQ(module["soundIsLoaded"].asFunction().call(v(button)), Values{Value(true)});
    const Values answer = module["playSound"].asFunction().call(config["sounds"]["buttonSound1"]);
    // A play answers two values through the module, the first being the channel.
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_TRUE(platform().isChannelPlaying(static_cast<int>(answer[0].asNumber())));
    // Read as a plain field, yet it follows the switch: after setEnableSfx(false) the same field
    // reads false.
    EXPECT_EQ(module["isSfxEnabled"], Value(true));
    module["setEnableSfx"].asFunction().call(false);
    EXPECT_EQ(module["isSfxEnabled"], Value(false));
    // Through the module a refused play answers no values at all, not a nil or a 0. The group
    // check after it likewise answers an empty list when the group is not muted.
    EXPECT_TRUE(module["playSound"].asFunction().call(v(button)).empty());
    EXPECT_TRUE(module["isGroupMuted"].asFunction().call(config["groups"]["generalSoundGroup"]).empty());
}

}  // namespace
}  // namespace qk
