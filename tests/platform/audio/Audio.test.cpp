/*
 * Exercises loading, playing, pausing, stopping and disposing of sounds on numbered channels, with
 * short silent WAV files written at run time. In the fixture a Loop supplies the clock: a test
 * plays a sound, runs the loop to just before and just after the expected end, then reads the
 * channel's state and the completions gathered in `ends`. Completions arrive during a turn of the
 * loop, so after a stop a test must step it before one shows up. The last test leaves the fixture
 * and plays through SDL's disk driver, where an end starts on another thread but must be delivered
 * on the one stepping the loop.
 */
#include "platform/audio/Audio.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <thread>

#include "platform/Log.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/system/Loop.hpp"

#include <SDL2/SDL.h>

namespace qk {
namespace {

// A PCM WAV file of silence, `ms` long, 22050 Hz mono 16-bit.
void writeWav(const std::filesystem::path& path, int ms) {
    const std::uint32_t rate = 22050;
    // Multiplying before dividing keeps short lengths exact: 100 ms gives 22050 * 100 / 1000 =
    // 2205 samples, hence 4410 data bytes. The product has to fit in 32 bits, which holds up to
    // about 194 seconds.
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(ms) / 1000;
    const std::uint32_t dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    // Both helpers copy the number as it lies in memory. WAV fields are little-endian, so this
    // relies on a little-endian host.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size does not count its own 8-byte header: 4 bytes of "WAVE", 24 of the fmt chunk
    // and 8 of the data chunk's header make 36, and the samples follow.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second, 44100 here. It must agree with the 2 bytes per frame and 16 bits per
    // sample written next.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    std::string silence(dataBytes, '\0');
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

class AudioTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's files. It
    // is static because the suite-wide set-up and tear-down have no fixture object.
    static std::filesystem::path dir() {
        return std::filesystem::temp_directory_path() / ("qk-audio-" + std::to_string(::getpid()));
    }
    // Runs once before the first test of the suite, so the tests share these files and must leave
    // them unchanged.
    static void SetUpTestSuite() {
        std::filesystem::create_directories(dir() / "Sounds");
        writeWav(dir() / "Sounds" / "click.wav", 100);
        writeWav(dir() / "Sounds" / "music.wav", 1000);
        std::ofstream(dir() / "Sounds" / "corrupt.wav", std::ios::binary) << "RIFF\x10\0\0\0WAVEnot really a sound";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir()); }

    // An ASSERT cannot be used in a function that returns a value, so a failed load is recorded
    // and the null handle still goes back to the test.
    AudioHandlePtr click() {
        auto h = audio.loadSound("Sounds/click.wav");
        EXPECT_TRUE(h);
        return h;
    }

    // The order of these members matters: `audio` is built from `loop` and `files`, so they must
    // come before it, and they are destroyed after it.
    Files files{FilesOptions{dir().string(), (dir() / "data").string()}};
    Loop loop;
    Audio audio{loop, files};
    std::vector<AudioCompletion> ends;
    // Adds the recording callback to a copy of the given options and replaces any onComplete
    // already there. The callback holds `this`, so it is only good for sounds played within the
    // fixture's lifetime.
    AudioPlayOptions recording(AudioPlayOptions o = {}) {
        o.onComplete = [this](const AudioCompletion& c) { ends.push_back(c); };
        return o;
    }
};

TEST_F(AudioTest, TestsRunSilentlyOnTheDummyDevice) {
    EXPECT_TRUE(audio.isSilent());
    EXPECT_EQ(audio.isOtherAudioPlaying(), false);
}

// A table that makes no sound holds no audio device: SDL audio starts with the first sound loaded
// (not with a file that is missing), and that first sound plays to its end.
TEST_F(AudioTest, OpensTheDeviceWithTheFirstSoundLoadedAndPlaysIt) {
    // SDL's audio state belongs to the whole process. If an earlier test has started it, the
    // moment it starts can no longer be observed here.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "SDL audio was started elsewhere in this process";
    // Set while there is no device yet; the check after play shows that the value survives the
    // opening of the device.
    audio.setVolume(0.5, 2);
    {
        ScopedLogCapture log;
        EXPECT_EQ(audio.loadSound("Sounds/none.wav"), nullptr);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    auto sound = click();
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    AudioPlayResult r = audio.play(sound, recording());
    ASSERT_EQ(r.channel, 1);
    EXPECT_TRUE(audio.isChannelPlaying(1));
    EXPECT_DOUBLE_EQ(audio.volume(2), 0.5);
    // Ten milliseconds more than the 100 ms sound, so a first sound lost while the device opens
    // would leave `ends` empty.
    loop.runFor(110);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].completed);
}

TEST_F(AudioTest, LoadsSoundsAndStreamsWithTheirLength) {
    auto sound = click();
    EXPECT_FALSE(sound->isStream());
    // The file holds 2205 frames at 22050 Hz, exactly 100 ms; the tolerance leaves 1 ms for
    // rounding on the way through the decoder.
    EXPECT_NEAR(sound->durationMs(), 100, 1);
    auto stream = audio.loadStream("Sounds/music.wav");
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->isStream());
    EXPECT_NEAR(stream->durationMs(), 1000, 1);
}

TEST_F(AudioTest, MissingOrCorruptFilesFailWithAClearWarning) {
    struct Case {
        const char* name;
        const char* fragment;
    };
    for (const Case& c : {Case{"Sounds/none.wav", "file not found"}, Case{"Sounds/corrupt.wav", "corrupt.wav"},
                          Case{"../escape.wav", "escape.wav"}}) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a warning about one file cannot satisfy the check for
        // the next.
        ScopedLogCapture log;
        EXPECT_EQ(audio.loadSound(c.name), nullptr);
        EXPECT_EQ(audio.loadStream(c.name), nullptr);
        EXPECT_TRUE(log.contains("Audio: cannot load"));
        // The fragment ties the warning to this case, either by its reason or by the name of the
        // file, so the person reading the log can find the culprit.
        EXPECT_TRUE(log.contains(c.fragment));
    }
    // The service goes on.
    EXPECT_TRUE(audio.play(click()));
}

TEST_F(AudioTest, ASoundEndsWhenTheClockPassesItsLengthAndCallsBack) {
    auto sound = click();
    AudioPlayResult r = audio.play(sound, recording());
    ASSERT_EQ(r.channel, 1);
    // Channel and source are two numbers for the same voice, and the lookups must undo each other.
    EXPECT_EQ(r.source, audio.sourceFromChannel(1));
    EXPECT_EQ(audio.channelFromSource(r.source), 1);
    EXPECT_TRUE(audio.isChannelPlaying(1));
    EXPECT_EQ(audio.channelHandle(1), sound);
    // The 100 ms sound is bracketed: still playing at 90 ms, ended by 110 ms.
    loop.runFor(90);
    EXPECT_TRUE(audio.isChannelPlaying(1));
    EXPECT_TRUE(ends.empty());
    loop.runFor(20);
    EXPECT_FALSE(audio.isChannelActive(1));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].completed);
    EXPECT_EQ(ends[0].channel, 1);
    EXPECT_EQ(ends[0].source, r.source);
    EXPECT_EQ(ends[0].handle, sound);
    // The same completion as an event table, with the fields a listener would read.
    TablePtr event = ends[0].toEvent();
    EXPECT_EQ(event->get("name"), Value("audio"));
    EXPECT_EQ(event->get("completed"), Value(true));
    EXPECT_EQ(event->get("channel"), Value(1));
}

TEST_F(AudioTest, LoopsAndMaximumDuration) {
    struct Case {
        // `loops` counts repeats after the first pass, so 2 gives three passes of 100 ms, ending
        // at 300, between the checks at 290 and 310. A negative count repeats without end, and a
        // duration above 0 cuts the sound wherever it is: 450 ms falls in the middle of the fifth
        // pass.
        const char* name;
        int loops;
        double durationMs;
        double stillPlayingAt;
        double endedBy;  // 0: never ends by itself
    };
    const std::vector<Case> cases = {
        {"three passes", 2, 0, 290, 310},
        {"cut short", 0, 40, 35, 45},
        {"for ever, cut by the duration", -1, 450, 440, 460},
        {"for ever", -1, 0, 5000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        AudioPlayOptions o;
        o.loops = c.loops;
        o.durationMs = c.durationMs;
        const double start = loop.now();
        AudioPlayResult r = audio.play(click(), recording(o));
        ASSERT_TRUE(r);
        // Times are measured from `start`, so the second wait covers only the remainder: for three
        // passes it runs 290 ms, then 20 more.
        loop.runFor(start + c.stillPlayingAt - loop.now());
        EXPECT_TRUE(audio.isChannelPlaying(r.channel));
        if (c.endedBy > 0) {
            loop.runFor(start + c.endedBy - loop.now());
            EXPECT_FALSE(audio.isChannelActive(r.channel));
            ASSERT_EQ(ends.size(), 1u);
            // An end brought on by the maximum duration counts as completed; only a stop reports
            // false.
            EXPECT_TRUE(ends[0].completed);
        } else {
            // Nothing else would end this sound. The stop returns the number of channels it
            // stopped, and the step after it delivers the completion.
            EXPECT_EQ(audio.stop(r.channel), 1);
            loop.step();
            ASSERT_EQ(ends.size(), 1u);
            EXPECT_FALSE(ends[0].completed);
        }
    }
}

TEST_F(AudioTest, ChannelChoiceBusyChannelsAndReservations) {
    ScopedLogCapture log;
    auto sound = click();
    AudioPlayOptions on3;
    on3.channel = 3;
    EXPECT_EQ(audio.play(sound, on3).channel, 3);
    EXPECT_EQ(audio.play(sound, on3).channel, 0);  // busy
    EXPECT_TRUE(log.contains("channel 3 is busy"));
    // Numbers outside the range of channels are refused with channel 0, the same answer as for a
    // busy channel or a null handle.
    for (int bad : {-1, 33}) {
        AudioPlayOptions o;
        o.channel = bad;
        EXPECT_EQ(audio.play(sound, o).channel, 0);
    }
    EXPECT_EQ(audio.play(nullptr).channel, 0);

    // Reserving does not disturb channel 3, which goes on playing inside the reserved range.
    audio.reserveChannels(4);
    EXPECT_EQ(audio.reservedChannels(), 4);
    EXPECT_EQ(audio.play(sound).channel, 5);  // automatic picks skip the reserved ones
    // The search for a free channel includes reserved ones, unlike an automatic pick. With a start
    // of 5 it passes over busy channel 5 and answers 6.
    EXPECT_EQ(audio.findFreeChannel(), 1);
    EXPECT_EQ(audio.findFreeChannel(5), 6);
    // Channels 3 and 5 are busy. Among the unreserved ones only 5 is, hence the count below takes
    // off the four reserved and one more.
    EXPECT_EQ(audio.freeChannels(), Audio::kChannels - 2);
    EXPECT_EQ(audio.unreservedFreeChannels(), Audio::kChannels - 4 - 1);

    // The same sound plays on several channels at once; every channel can be filled.
    int played = 0;
    while (audio.play(sound)) ++played;
    // The loop stops at the first result with channel 0. Channel 5 was already taken, so it fills
    // what is left above the reserved four.
    EXPECT_EQ(played, Audio::kChannels - 4 - 1);
    EXPECT_TRUE(log.contains("no free channel"));
    EXPECT_EQ(audio.findFreeChannel(4), 4);
    // The unreserved channels are all busy, and channel 3 adds one. They are free again as soon as
    // stop returns.
    EXPECT_EQ(audio.stop(), Audio::kChannels - 4 + 1);
    EXPECT_EQ(audio.freeChannels(), Audio::kChannels);
}

TEST_F(AudioTest, PausedChannelsKeepTheirPlace) {
    auto sound = click();
    audio.play(sound, recording());
    audio.play(sound, recording());
    // Halfway through: channel 1 is paused with 50 ms left, while channel 2 runs on to its end.
    loop.runFor(50);
    EXPECT_EQ(audio.pause(1), 1);
    EXPECT_EQ(audio.pause(1), 0);  // already paused
    EXPECT_TRUE(audio.isChannelPaused(1));
    EXPECT_TRUE(audio.isChannelActive(1));
    EXPECT_FALSE(audio.isChannelPlaying(1));
    loop.runFor(500);
    ASSERT_EQ(ends.size(), 1u);  // channel 2 ended, channel 1 waits
    EXPECT_EQ(ends[0].channel, 2);
    EXPECT_EQ(audio.resume(1), 1);
    // Resumed with 50 ms left, it still plays after 40 and has ended after 60. Had the pause not
    // held its place, it would have ended during the long wait or started over.
    loop.runFor(40);
    EXPECT_TRUE(audio.isChannelPlaying(1));
    loop.runFor(20);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].channel, 1);

    // A channel number out of range gives -1. Channel 0 is accepted and gives 0, since nothing is
    // active by now.
    EXPECT_EQ(audio.pause(40), -1);
    EXPECT_EQ(audio.resume(0), 0);
    EXPECT_EQ(audio.stop(0), 0);
    EXPECT_EQ(audio.stop(-3), -1);
}

TEST_F(AudioTest, StopCallsBackOnTheNextFrameWithCompletedFalse) {
    auto sound = click();
    audio.play(sound, recording());
    audio.play(sound, recording());
    EXPECT_EQ(audio.stop(), 2);
    EXPECT_TRUE(ends.empty());  // delivered from the loop's turn, not from inside stop
    loop.step();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[0].completed);
    EXPECT_FALSE(ends[1].completed);
    loop.runFor(500);
    EXPECT_EQ(ends.size(), 2u);  // a stopped sound never ends again
}

TEST_F(AudioTest, ACompletionCanStartTheNextSoundOnItsChannel) {
    auto sound = click();
    int plays = 0;
    AudioPlayOptions o;
    o.channel = 7;
    // The function refers to itself to start the next sound, so it needs a named std::function,
    // and it must stay alive until the last sound has ended.
    std::function<void(const AudioCompletion&)> again = [&](const AudioCompletion& c) {
        if (++plays < 3) {
            AudioPlayOptions next;
            next.channel = c.channel;
            next.onComplete = again;
            // Works only if the channel is already free when its completion is delivered;
            // otherwise channel 7 would be refused as busy.
            EXPECT_EQ(audio.play(sound, next).channel, 7);
        }
    };
    o.onComplete = again;
    audio.play(sound, o);
    // Three sounds of 100 ms fit into 400 ms. The ends raise `plays` to 1 and 2, each starting
    // another sound, then to 3, which starts none.
    loop.runFor(400);
    EXPECT_EQ(plays, 3);
    EXPECT_FALSE(audio.isChannelActive(7));
    EXPECT_EQ(audio.history().size(), 3u);
}

TEST_F(AudioTest, AFailingCallbackIsReportedAndTheOthersRun) {
    std::vector<std::string> reported;
    // The handler is global and refers to the local `reported`, so the previous one has to be put
    // back before this test returns.
    auto previous = setUnhandledErrorHandler([&](const std::string& m, const std::string&) { reported.push_back(m); });
    auto sound = click();
    AudioPlayOptions bad;
    bad.onComplete = [](const AudioCompletion&) { throw Error("callback failed"); };
    // Both sounds end within the same run of the loop. The error must be caught around each
    // callback, or the second completion could be lost.
    audio.play(sound, bad);
    audio.play(sound, recording());
    loop.runFor(150);
    setUnhandledErrorHandler(previous);
    EXPECT_EQ(reported, std::vector<std::string>{"callback failed"});
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(AudioTest, VolumesAreClampedBetweenMinimumAndMaximum) {
    audio.setVolume(0.8, 2);
    EXPECT_DOUBLE_EQ(audio.volume(2), 0.8);
    audio.setMaxVolume(0.5, 2);
    EXPECT_DOUBLE_EQ(audio.maxVolume(2), 0.5);
    // Lowering the maximum takes effect at once on a volume set earlier: 0.8 now reads as 0.5.
    EXPECT_DOUBLE_EQ(audio.volume(2), 0.5);
    audio.setMinVolume(0.6, 3);
    audio.setVolume(0.1, 3);
    EXPECT_DOUBLE_EQ(audio.volume(3), 0.6);
    audio.setVolume(7, 4);
    EXPECT_DOUBLE_EQ(audio.volume(4), 1);
    audio.setVolume(0.25);
    EXPECT_DOUBLE_EQ(audio.volume(), 0.25);
    EXPECT_DOUBLE_EQ(audio.volume(1), 1);  // the master volume is not a channel's
    audio.setMaxVolume(0.3);               // channel 0: every channel
    EXPECT_DOUBLE_EQ(audio.maxVolume(17), 0.3);
    // A channel that does not exist reads as volume 0.
    EXPECT_DOUBLE_EQ(audio.volume(99), 0);

    AudioPlayOptions o;
    o.channel = 2;
    o.fadeInMs = 200;
    audio.play(click(), o);
    ASSERT_EQ(audio.history().size(), 1u);
    // The history keeps the 0.8 that was set for channel 2, not the value the later maximums of
    // 0.5 and 0.3 leave of it.
    EXPECT_DOUBLE_EQ(audio.history()[0].volume, 0.8);
    EXPECT_DOUBLE_EQ(audio.history()[0].fadeInMs, 200);
}

TEST_F(AudioTest, AStreamPlaysOnceAtATimeAndGoesOnWhereItStopped) {
    ScopedLogCapture log;
    auto music = audio.loadStream("Sounds/music.wav");
    ASSERT_TRUE(music);
    AudioPlayResult r = audio.play(music, recording());
    ASSERT_TRUE(r);
    EXPECT_EQ(audio.play(music).channel, 0);
    EXPECT_TRUE(log.contains("already playing"));
    // 400 of the 1000 ms are used up before the stop. The step then delivers that stop's
    // completion, and clearing `ends` keeps it out of the next count.
    loop.runFor(400);
    audio.stop(r.channel);
    loop.step();
    ends.clear();

    // Played again, it ends after the 600 ms it had left.
    r = audio.play(music, recording());
    loop.runFor(590);
    EXPECT_TRUE(ends.empty());
    loop.runFor(30);
    ASSERT_EQ(ends.size(), 1u);

    // After its end, or after a rewind, it starts from the beginning.
    ends.clear();
    audio.play(music, recording());
    // Without the rewind the stream would end 700 ms later. Staying silent for 990 ms and ending
    // by 1020 shows that the full length started again.
    loop.runFor(300);
    EXPECT_TRUE(audio.rewind(music));
    loop.runFor(990);
    EXPECT_TRUE(ends.empty());
    loop.runFor(30);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(AudioTest, RewindingAChannelRestartsItsPass) {
    audio.play(click(), recording());
    // The rewind at 80 ms moves the end from 100 to 180 ms after the start: the sound still plays
    // at 160 and is over at 190.
    loop.runFor(80);
    EXPECT_TRUE(audio.rewindChannel(1));
    loop.runFor(80);
    EXPECT_TRUE(ends.empty());
    loop.runFor(30);
    EXPECT_EQ(ends.size(), 1u);
    // The channel is idle now, so there is nothing to rewind.
    EXPECT_FALSE(audio.rewindChannel(1));
}

TEST_F(AudioTest, DisposingStopsItsChannelsAndEndsItsUse) {
    ScopedLogCapture log;
    auto sound = click();
    audio.play(sound, recording());
    audio.dispose(sound);
    EXPECT_TRUE(sound->isDisposed());
    EXPECT_FALSE(audio.isChannelActive(1));
    // Disposing frees the channel immediately, but the completion waits for the loop, as it does
    // after a stop.
    loop.step();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].completed);
    EXPECT_EQ(audio.play(sound).channel, 0);
    EXPECT_TRUE(log.contains("has been disposed"));
    audio.dispose(sound);  // twice does nothing
    audio.dispose(nullptr);
    EXPECT_FALSE(audio.rewind(sound));
}

TEST_F(AudioTest, SourcePitchAndMixMode) {
    const int source = audio.sourceFromChannel(5);
    EXPECT_DOUBLE_EQ(audio.sourcePitch(source), 1);
    // The pitch belongs to the source and can be set while nothing plays on it.
    audio.setSourcePitch(source, 1.5);
    EXPECT_DOUBLE_EQ(audio.sourcePitch(source), 1.5);
    audio.setSourcePitch(source, -2);  // nonsense counts as the normal pitch
    EXPECT_DOUBLE_EQ(audio.sourcePitch(source), 1);
    // 0 stands for "none" in both directions, for channel 0 as well as for an unknown source
    // number.
    EXPECT_EQ(audio.sourceFromChannel(0), 0);
    EXPECT_EQ(audio.channelFromSource(12345), 0);

    EXPECT_EQ(audio.mixMode(), AudioMixMode::Ambient);
    audio.setMixMode(AudioMixMode::Playback);
    EXPECT_EQ(audio.mixMode(), AudioMixMode::Playback);
}

TEST_F(AudioTest, HandlesOutliveTheServiceSafely) {
    AudioHandlePtr kept;
    {
        // `other` is destroyed before its loop, while the sound is still playing. The handle kept
        // outside must then report itself disposed, and another service must refuse it.
        Loop otherLoop;
        Audio other(otherLoop, files);
        kept = other.loadSound("Sounds/click.wav");
        ASSERT_TRUE(kept);
        other.play(kept);
    }
    EXPECT_TRUE(kept->isDisposed());
    EXPECT_EQ(audio.play(kept).channel, 0);
}

// SDL's "disk" driver is a real device whose output goes to a file: sounds are mixed and played in
// real time there, and their ends come from SDL_mixer's own thread.
TEST(AudioDevice, ASoundReallyPlaysAndItsEndComesBackOnTheLoopThread) {
    const auto dir = std::filesystem::temp_directory_path() / ("qk-audio-device-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    writeWav(dir / "beep.wav", 60);
    const auto output = dir / "output.raw";
    ::setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    {
        // This inner scope destroys the service before the variables are unset and the output file
        // is measured.
        Files files{FilesOptions{dir.string(), (dir / "data").string()}};
        Loop loop;
        AudioOptions disk;
        disk.driver = "disk";
        Audio audio(loop, files, disk);
        if (audio.driverName() != "disk") GTEST_SKIP() << "no disk audio driver in this SDL";
        EXPECT_FALSE(audio.isSilent());
        auto beep = audio.loadSound("beep.wav");
        ASSERT_TRUE(beep);
        std::vector<AudioCompletion> ends;
        AudioPlayOptions o;
        o.onComplete = [&](const AudioCompletion& c) { ends.push_back(c); };
        const auto testThread = std::this_thread::get_id();
        std::thread::id callbackThread;
        o.onComplete = [&](const AudioCompletion& c) {
            ends.push_back(c);
            callbackThread = std::this_thread::get_id();
        };
        AudioPlayResult r = audio.play(beep, o);
        ASSERT_TRUE(r);
        EXPECT_TRUE(audio.isChannelPlaying(r.channel));
        // Each turn waits for word from the device, then steps the loop, which runs the callback
        // on this thread. The limit of 50 turns makes a lost end fail the assertion below instead
        // of hanging the test.
        for (int i = 0; i < 50 && ends.empty(); ++i) {
            audio.waitForDeviceEnd(std::chrono::seconds(5));
            loop.step();
        }
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_TRUE(ends[0].completed);
        EXPECT_EQ(callbackThread, testThread);
        EXPECT_FALSE(audio.isChannelActive(r.channel));

        // A stop ends it at once, as a stop.
        ends.clear();
        AudioPlayOptions forever = o;
        // Endless, so the completion that follows can only come from the stop.
        forever.loops = -1;
        r = audio.play(beep, forever);
        EXPECT_EQ(audio.stop(r.channel), 1);
        loop.step();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_FALSE(ends[0].completed);
    }
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_DISKAUDIODELAY");
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(output, ec), 0u);  // the mixer wrote out what it played
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qk
