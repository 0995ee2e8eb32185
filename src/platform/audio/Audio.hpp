#pragma once

// The platform's audio, over SDL_mixer: sounds loaded whole, music streamed, 32 channels (numbered
// from 1) each with one source, per-channel volume between a minimum and a maximum, a master volume,
// loops, a maximum duration, fade-in, pause, resume, rewind, dispose and completion callbacks.
//
// Two ways to sound, one bookkeeping:
// - With an audio device, SDL_mixer plays and reports the end of each sound (on its own thread;
//   the end is queued and handled on the loop's thread).
// - Without one (no device, SDL_AUDIODRIVER=dummy as in tests and CI, or asked for), the service is
//   silent: files are still decoded (a missing or corrupt file fails the same way) and every
//   channel advances with the loop's clock, so a sound "ends" when the loop has stepped past its
//   length and tests observe plays and completions by stepping time by hand.
// Completion callbacks always run on the loop's thread, from a frame hook: the end of a sound, and a
// stop or a dispose (then with `completed` false), are delivered after the frame in which they
// happened.
//
// What SDL_mixer cannot do: a source's pitch is kept and answered, but the sound plays at its normal
// pitch (a pitch other than 1 is reported once in the log). SDL_mixer has one music stream; a second
// stream that starts while another plays is decoded whole and played as a sound.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/system/Files.hpp"

namespace qk {

class Loop;
class Audio;

// A loaded sound or stream. Travels in Values as an object. Its decoded data is released by
// `Audio::dispose` or when the last reference goes.
class AudioHandle : public Object {
public:
    ~AudioHandle() override;
    std::string typeName() const override { return "AudioHandle"; }

    const std::string& name() const { return name_; }
    bool isStream() const { return stream_; }
    // Length of one pass in ms; 0 when the decoder cannot tell (some streams).
    double durationMs() const { return durationMs_; }
    bool isDisposed() const { return disposed_; }

    struct Data;

private:
    friend class Audio;
    AudioHandle() = default;

    std::string name_;
    bool stream_ = false;
    double durationMs_ = 0;
    bool disposed_ = false;
    // Where a stream stopped; the next play goes on from there unless it is rewound.
    double streamPositionMs_ = 0;
    std::unique_ptr<Data> data_;
};
using AudioHandlePtr = std::shared_ptr<AudioHandle>;

struct AudioCompletion {
    int channel = 0;
    int source = 0;
    AudioHandlePtr handle;
    // True when the sound played to its end (or its maximum duration); false when it was stopped
    // or disposed.
    bool completed = true;

    // {name = "audio", channel, source, handle, completed, phase = "stopped"}.
    TablePtr toEvent() const;
};

struct AudioPlayOptions {
    // The channel to play on; 0 picks the first free channel that is not reserved.
    int channel = 0;
    // Extra passes: 0 plays once, 1 twice, -1 for ever.
    int loops = 0;
    // Stops the sound after this many ms (0: no limit).
    double durationMs = 0;
    // Ramps the channel from silence to its volume over this many ms.
    double fadeInMs = 0;
    std::function<void(const AudioCompletion&)> onComplete;
};

struct AudioPlayResult {
    int channel = 0;  // 0 when the play failed
    int source = 0;
    explicit operator bool() const { return channel != 0; }
};

// One accepted play, for tests and diagnostics.
struct AudioPlayRecord {
    std::string name;
    bool stream = false;
    int channel = 0;
    int loops = 0;
    double durationMs = 0;
    double fadeInMs = 0;
    double volume = 1;  // the channel's volume when it started
    double time = 0;    // loop time of the play
};

enum class AudioMixMode { Ambient, SoloAmbient, Playback };

struct AudioOptions {
    // Never open a device, even when one is there.
    bool silent = false;
    // The SDL audio driver to start with ("disk" writes what plays to a file); empty lets SDL
    // choose (SDL_AUDIODRIVER).
    std::string driver;
};

class Audio {
public:
    static constexpr int kChannels = 32;

    // The loop and the files must outlive the service.
    Audio(Loop& loop, const Files& files, AudioOptions options = {});
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // The service the program's code reaches (set by whoever makes the engine).
    static Audio* current();
    static void setCurrent(Audio* audio);

    // Whether sound goes nowhere (no device, or asked to be silent). The device opens with the first
    // sound loaded; asking this (or the driver) opens it too.
    bool isSilent() const;
    // "dummy", "pulseaudio", ...: the SDL audio driver in use.
    std::string driverName() const;

    // Loads a whole sound or opens a stream. A missing, unreadable or undecodable file answers null
    // and logs a warning that names the file and the reason.
    AudioHandlePtr loadSound(const std::string& name, BaseDirectory base = BaseDirectory::Resource);
    AudioHandlePtr loadStream(const std::string& name, BaseDirectory base = BaseDirectory::Resource);
    // Stops every channel playing the handle (their callbacks get `completed` false) and releases
    // its data; later plays of it fail. Null or an already disposed handle does nothing.
    void dispose(const AudioHandlePtr& handle);

    // Answers the channel and its source, or channel 0 when the play fails (a null or disposed
    // handle, a channel out of range or busy, no free channel, a stream already playing), with a
    // warning.
    AudioPlayResult play(const AudioHandlePtr& handle, AudioPlayOptions options = {});

    // Channel 0 means every channel. Answer the number of channels affected, or -1 for a channel
    // outside 1..32.
    int stop(int channel = 0);
    int pause(int channel = 0);
    int resume(int channel = 0);
    // Back to the start: every channel playing the handle, and a stream's kept position.
    bool rewind(const AudioHandlePtr& handle);
    bool rewindChannel(int channel);

    bool isChannelActive(int channel) const;  // playing or paused
    bool isChannelPlaying(int channel) const;
    bool isChannelPaused(int channel) const;
    // The handle a channel plays (null when idle).
    AudioHandlePtr channelHandle(int channel) const;
    // The first channel from `start` on that is not active (reserved ones included), 0 when none.
    int findFreeChannel(int start = 1) const;
    int freeChannels() const;
    int unreservedFreeChannels() const;
    // Channels 1..n are left out of automatic picks.
    void reserveChannels(int n);
    int reservedChannels() const;

    // Volumes from 0 to 1. Channel 0 is the master volume. A channel's effective volume is its
    // volume clamped between its minimum and maximum. Out-of-range channels are ignored (answer 0).
    void setVolume(double volume, int channel = 0);
    double volume(int channel = 0) const;
    // Channel 0 sets every channel.
    void setMaxVolume(double volume, int channel = 0);
    double maxVolume(int channel) const;
    void setMinVolume(double volume, int channel = 0);
    double minVolume(int channel) const;

    // Every channel has one source; 0 for a channel out of range.
    int sourceFromChannel(int channel) const;
    int channelFromSource(int source) const;
    void setSourcePitch(int source, double pitch);
    double sourcePitch(int source) const;

    // The session: the mix mode is kept; no other application's audio is ever reported.
    void setMixMode(AudioMixMode mode);
    AudioMixMode mixMode() const;
    bool isOtherAudioPlaying() const { return false; }

    const std::vector<AudioPlayRecord>& history() const;
    void clearHistory();

    // With a device: waits (without stepping the loop) until the device has reported the end of a
    // sound that the next frame will handle, or `timeout` has passed. Silent: answers false at once.
    bool waitForDeviceEnd(std::chrono::milliseconds timeout) const;

private:
    // Pauses or resumes one channel, or every channel for 0; answers how many changed, -1 for a
    // channel that does not exist.
    int setPaused(int channel, bool paused);

    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qk
