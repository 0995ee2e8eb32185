/*
 * Plays sounds on numbered channels, either through SDL_mixer or, when no real device is in use,
 * on a silent clock that the loop's frames advance. Loading a sound or stream opens the device and
 * yields a handle, and play binds a handle to a free channel. A play ends by a stop, by the clock,
 * by its duration limit or by a callback from the mixer, and these ends go through finish, which
 * queues a completion that the next step delivers. Channels count from 1 here and from 0 in
 * SDL_mixer, hence the ch - 1 in the mixer calls. What the mixer's thread shares with the rest is
 * limited to atomics and one locked queue.
 */
#include "platform/audio/Audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

// Owns the SDL_mixer data behind a handle: a sound fills chunk, a stream fills music and, when
// needed, fallback. It has to be destroyed while the mixer is still open, which dispose and
// Audio's destructor see to.
struct AudioHandle::Data {
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    // A stream decoded whole, for when the one music stream of SDL_mixer is taken.
    Mix_Chunk* fallback = nullptr;
    std::filesystem::path path;

    // Nulling the pointers after the frees lets this run twice without freeing anything twice.
    void release() {
        if (chunk) Mix_FreeChunk(chunk);
        if (music) Mix_FreeMusic(music);
        if (fallback) Mix_FreeChunk(fallback);
        chunk = nullptr;
        music = nullptr;
        fallback = nullptr;
    }
    ~Data() { release(); }
};

// Defaulted here, where Data is a complete type, so destroying a handle can free its mixer data.
AudioHandle::~AudioHandle() = default;

// The event shares the handle, so a listener that keeps the table keeps the handle object alive
// too. completed is true when the play reached its end or its duration limit, and false when it
// was cut short by a stop, a dispose or a failed rewind.
TablePtr AudioCompletion::toEvent() const {
    auto e = Table::make();
    e->set("name", "audio");
    e->set("phase", "stopped");
    e->set("channel", channel);
    e->set("source", source);
    e->set("handle", handle);
    e->set("completed", completed);
    return e;
}

namespace {

// Not owned; the destructor clears it when it points to the Audio being destroyed.
Audio* gCurrent = nullptr;
// A source number is this base plus the channel, so channel 3 is source 1003 and
// channelFromSource(1003) gives 3 again.
constexpr int kSourceBase = 1000;

// NaN and infinities become 0, so a bad volume silences instead of reaching std::clamp or the
// integer conversion.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }
// Maps 0..1 to the mixer's integer scale of 0..128, rounding to the nearest step: 0.5 gives 64.
int mixVolume(double v) { return static_cast<int>(std::lround(clamp01(v) * MIX_MAX_VOLUME)); }

}  // namespace

struct Audio::Impl {
    // State of one channel. Volume, its bounds and pitch belong to the channel and carry over from
    // one play to the next; play sets the other fields anew.
    struct Channel {
        AudioHandlePtr handle;
        bool active = false;
        bool paused = false;
        double volume = 1;
        double minVolume = 0;
        double maxVolume = 1;
        double fadeInMs = 0;
        double fadeElapsed = 0;
        // Repeats still to come after the current pass; -1 repeats without end. The silent clock
        // counts it down, while a real device does its own counting.
        int loopsLeft = 0;
        double position = 0;  // within the current pass (the silent clock)
        double elapsed = 0;   // since the play began, pauses excluded
        double limit = 0;
        std::function<void(const AudioCompletion&)> onComplete;
        // Number of the play now on the channel. An end reported by the mixer counts only if it
        // carries the same number, so a late report about an earlier play cannot end the present
        // one.
        std::uint64_t generation = 0;
        bool viaMusic = false;
        Mix_Chunk* chunk = nullptr;  // what SDL_mixer plays on it
        double pitch = 1;
    };
    struct Pending {
        AudioCompletion completion;
        std::function<void(const AudioCompletion&)> callback;
    };

    Loop& loop;
    const Files& files;
    // Stays true until open finds a real device, so volume changes made earlier are just stored.
    bool silent = true;
    bool subsystem = false;
    bool mixerOpen = false;
    bool opened = false;
    AudioOptions options;
    std::string driver = "none";
    // Slot 0 is unused, so that a channel number is its own index.
    std::array<Channel, kChannels + 1> channels;
    double master = 1;
    int reserved = 0;
    AudioMixMode mode = AudioMixMode::Ambient;
    std::vector<AudioPlayRecord> history;
    std::deque<Pending> pending;
    // Weak, so the list does not keep handles alive; the destructor uses it to take the mixer data
    // away from handles that outlive the Audio.
    std::vector<std::weak_ptr<AudioHandle>> handles;
    Loop::FrameHookId hook = 0;
    double lastNow = 0;
    bool pitchReported = false;
    std::uint64_t generationCounter = 0;
    // The channel that holds SDL_mixer's single music stream, or 0 when it is free.
    // musicChannelShared is its copy for the mixer's thread.
    int musicChannel = 0;

    // Shared with SDL_mixer's thread.
    std::mutex endedMutex;
    std::condition_variable endedSignal;
    std::vector<std::pair<int, std::uint64_t>> ended;
    // The generation each mixer channel is playing, kept apart from Channel so that the mixer's
    // thread can read it without touching the channels.
    std::array<std::atomic<std::uint64_t>, kChannels + 1> playingGeneration{};
    std::atomic<int> musicChannelShared{0};
    std::atomic<std::uint64_t> musicGeneration{0};
    static std::atomic<Impl*> live;

    Impl(Loop& l, const Files& f) : loop(l), files(f) {}

    static bool valid(int ch) { return ch >= 1 && ch <= kChannels; }

    // Starts SDL audio and the mixer once; until then the channels run on the silent clock, which
    // is all they need with nothing loaded. Volumes set before are handed to the mixer here.
    void open() {
        if (opened) return;
        // Set before the attempt, so a failed start is not tried again and later loads fail at
        // once with "no audio".
        opened = true;
        // The dummy driver (asked for, or when no device opens) still lets SDL_mixer decode files.
        // The hint overrides SDL_AUDIODRIVER only for this start and is taken back after it.
        bool hinted = false;
        auto useDriver = [&hinted](const char* name) {
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name, SDL_HINT_OVERRIDE);
            hinted = true;
        };
        auto useDummy = [&] { useDriver("dummy"); };
        if (options.silent) useDummy();
        else if (!options.driver.empty()) useDriver(options.driver.c_str());
        // When the wanted driver fails, a second try with the dummy driver still gives a mixer
        // that can decode files and so tell their length.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            useDummy();
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) subsystem = true;
        } else {
            subsystem = true;
        }
        if (subsystem) {
            Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
            if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
                mixerOpen = true;
            } else {
                logWarning(std::string("Audio: could not open the audio device (") + Mix_GetError() +
                           "); sound is off");
            }
            if (const char* d = SDL_GetCurrentAudioDriver()) driver = d;
        } else {
            logWarning(std::string("Audio: no audio (") + SDL_GetError() + "); sounds cannot be loaded");
        }
        if (hinted) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        // The dummy driver counts as silent even though the mixer is open: files load, but the
        // loop's clock decides when plays end and no mixer callbacks are installed.
        silent = options.silent || !mixerOpen || driver == "dummy";
        if (mixerOpen) {
            Mix_AllocateChannels(kChannels);
            if (!silent) {
                // Set before the callbacks are registered, because they find their Impl through
                // it.
                live = this;
                Mix_ChannelFinished(&Impl::channelFinished);
                Mix_HookMusicFinished(&Impl::musicFinished);
                Mix_VolumeMusic(MIX_MAX_VOLUME);
                for (int ch = 1; ch <= kChannels; ++ch) applyVolume(ch);
                applyMaster();
            }
        }
    }

    // The upper bound is raised to the lower one if they cross, as std::clamp needs ordered
    // bounds; the minimum then wins, so volume 0.5 with minimum 0.8 and maximum 0.3 gives 0.8. The
    // fade scales the result afterwards and may go below the minimum: 0.8 at 250 ms of a 1000 ms
    // fade is 0.2.
    double effective(const Channel& c) const {
        double v = std::clamp(c.volume, c.minVolume, std::max(c.minVolume, c.maxVolume));
        if (c.fadeInMs > 0) v *= std::clamp(c.fadeElapsed / c.fadeInMs, 0.0, 1.0);
        return clamp01(v);
    }

    void applyVolume(int ch) {
        if (silent) return;
        const Channel& c = channels[ch];
        // Mix_MasterVolume does not reach music, so the master is multiplied in by hand here. With
        // master and channel both at 0.5 the music gets 0.25, which is 32 of 128.
        if (c.active && c.viaMusic) Mix_VolumeMusic(mixVolume(effective(c) * master));
        else Mix_Volume(ch - 1, mixVolume(effective(c)));
    }

    void applyMaster() {
        if (silent) return;
        Mix_MasterVolume(mixVolume(master));
        // The music's volume contains the master, so it has to be worked out again when the master
        // changes.
        if (musicChannel) applyVolume(musicChannel);
    }

    // SDL_mixer may call this on its audio thread, and also from inside a call that halts or
    // replaces a playing channel. It must not call the mixer or touch the channels, so it just
    // queues the channel with its generation for step to judge.
    static void channelFinished(int mixChannel) {
        Impl* self = live.load();
        const int ch = mixChannel + 1;
        if (!self || !valid(ch)) return;
        {
            std::lock_guard<std::mutex> lock(self->endedMutex);
            self->ended.emplace_back(ch, self->playingGeneration[ch].load());
        }
        self->endedSignal.notify_all();
    }

    static void musicFinished() {
        Impl* self = live.load();
        if (!self) return;
        // finish sets this to 0 before halting the music, so the halt's own callback is dropped
        // here.
        const int ch = self->musicChannelShared.load();
        if (!valid(ch)) return;
        {
            std::lock_guard<std::mutex> lock(self->endedMutex);
            self->ended.emplace_back(ch, self->musicGeneration.load());
        }
        self->endedSignal.notify_all();
    }

    // Ends the play on a channel and queues its callback.
    void finish(int ch, bool completed) {
        Channel& c = channels[ch];
        // Makes a second end of the same play harmless: one play queues one completion.
        if (!c.active) return;
        c.active = false;
        if (c.handle && c.handle->isStream()) {
            // Where the stream's next play will start: 0 after a full play, otherwise the point it
            // was stopped at. It is read before the halt below, while the music still has a
            // position. SDL_mixer reports seconds, the handle keeps milliseconds.
            double at = 0;
            if (!completed) {
                if (silent || !c.viaMusic) {
                    at = c.position;
                } else if (c.handle->data_ && c.handle->data_->music) {
                    at = std::max(0.0, Mix_GetMusicPosition(c.handle->data_->music) * 1000.0);
                }
            }
            c.handle->streamPositionMs_ = at;
        }
        if (!silent) {
            if (c.viaMusic) {
                musicChannel = 0;
                musicChannelShared = 0;
                Mix_HaltMusic();
            } else {
                // Halting can call channelFinished at once and queue an end for this play. step
                // ignores it, since the channel is by then inactive or has a newer generation.
                Mix_HaltChannel(ch - 1);
            }
        }
        // The callback is queued instead of called, so stop, dispose and rewind never run user
        // code from within themselves. The completion holds the handle, which therefore lives
        // until delivery even though the channel lets go of it below.
        Pending p;
        p.completion.channel = ch;
        p.completion.source = kSourceBase + ch;
        p.completion.handle = c.handle;
        p.completion.completed = completed;
        p.callback = std::move(c.onComplete);
        pending.push_back(std::move(p));
        c.handle.reset();
        c.onComplete = nullptr;
        c.paused = false;
        c.viaMusic = false;
        c.chunk = nullptr;
        c.fadeInMs = 0;
    }

    // Starts the channel's current play again on the real device under a new generation. Must not
    // be called while silent, as it goes straight to the mixer.
    bool restartReal(int ch) {
        Channel& c = channels[ch];
        const std::uint64_t g = ++generationCounter;
        if (c.viaMusic) {
            Mix_RewindMusic();
            if (Mix_SetMusicPosition(0) != 0) {
                // Not every decoder seeks; playing it afresh rewinds it too.
                Mix_PlayMusic(c.handle->data_->music, c.loopsLeft < 0 ? -1 : c.loopsLeft + 1);
            }
            musicGeneration = g;
        } else {
            if (Mix_PlayChannel(ch - 1, c.chunk, c.loopsLeft) < 0) return false;
            // Stored after Mix_PlayChannel because replacing a playing sound reports the old one
            // as finished; that report then carries the old generation and step discards it.
            playingGeneration[ch] = g;
            // Playing a channel afresh leaves it running, so a paused one has to be paused again.
            if (c.paused) Mix_Pause(ch - 1);
        }
        c.generation = g;
        return true;
    }

    // A step changes something while a channel plays or a completion waits to be delivered.
    bool hasFrameWork() const {
        if (!pending.empty()) return true;
        for (int ch = 1; ch <= kChannels; ++ch) {
            if (channels[ch].active && !channels[ch].paused) return true;
        }
        return false;
    }

    void step() {
        const double now = loop.now();
        // Frames skipped while nothing played are not time a channel played in.
        const double dt = std::max(0.0, now - std::max(lastNow, loop.frameStart()));
        lastNow = now;

        if (!silent) {
            std::vector<std::pair<int, std::uint64_t>> done;
            {
                // The queue is swapped out so that the mutex is free before finish runs: halting a
                // channel there can call channelFinished, which takes the same mutex and would
                // deadlock.
                std::lock_guard<std::mutex> lock(endedMutex);
                done.swap(ended);
            }
            for (auto [ch, g] : done) {
                Channel& c = channels[ch];
                if (c.active && c.generation == g) finish(ch, true);
            }
        }

        for (int ch = 1; ch <= kChannels; ++ch) {
            Channel& c = channels[ch];
            // A paused channel stands still altogether: its fade, its duration limit and its
            // silent position wait for the resume.
            if (!c.active || c.paused) continue;
            c.elapsed += dt;
            if (c.fadeInMs > 0 && c.fadeElapsed < c.fadeInMs) {
                c.fadeElapsed = std::min(c.fadeInMs, c.fadeElapsed + dt);
                applyVolume(ch);
            }
            // The silent clock: passes end as the loop's time goes by.
            bool ended = false;
            if (silent) {
                const double length = c.handle ? c.handle->durationMs() : 0;
                c.position += dt;
                // One long frame may cover several passes. With a length of 1000, position 2150
                // and one repeat left, the first turn leaves 1150 and no repeats, and the second
                // ends the play. Endless plays keep wrapping. An unknown length of 0 skips the
                // loop, so the clock alone does not end such a play.
                while (length > 0 && c.position >= length) {
                    if (c.loopsLeft == 0) {
                        ended = true;
                        break;
                    }
                    c.position -= length;
                    if (c.loopsLeft > 0) --c.loopsLeft;
                }
            }
            // Reaching the maximum duration also counts as playing to the end.
            if (ended || (c.limit > 0 && c.elapsed >= c.limit)) {
                c.position = 0;
                finish(ch, true);
            }
        }

        while (!pending.empty()) {
            // Taken off the queue before its callback runs, since the callback may stop other
            // channels and push to the same queue. Completions added that way are delivered in
            // this same loop.
            Pending p = std::move(pending.front());
            pending.pop_front();
            if (p.callback) runGuarded([&] { p.callback(p.completion); });
        }
    }
};

std::atomic<Audio::Impl*> Audio::Impl::live{nullptr};

Audio::Audio(Loop& loop, const Files& files, AudioOptions options) : impl_(std::make_shared<Impl>(loop, files)) {
    Impl& s = *impl_;
    // The device and the mixer open with the first sound loaded (or the first question about the
    // device): a table that never makes a sound holds neither the library's buffers nor its threads.
    s.options = std::move(options);
    s.lastNow = loop.now();
    // The hooks hold the Impl weakly, so the loop does not keep it alive. The lock taken for a
    // step does keep it until that step returns, even if a callback destroys the Audio.
    std::weak_ptr<Impl> weak = impl_;
    s.hook = loop.addFrameHook(
        [weak] {
            if (auto impl = weak.lock()) impl->step();
        },
        [weak] {
            auto impl = weak.lock();
            return impl && impl->hasFrameWork();
        });
}

Audio::~Audio() {
    Impl& s = *impl_;
    s.loop.removeFrameHook(s.hook);
    if (!s.silent) {
        // The callbacks are removed and live is cleared before the halts, which would otherwise
        // report ends into an Impl that is going away.
        Mix_ChannelFinished(nullptr);
        Mix_HookMusicFinished(nullptr);
        Impl::live = nullptr;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    // Nothing is delivered any more; loaded data goes before the mixer closes.
    for (auto& weak : s.handles) {
        if (auto h = weak.lock()) {
            h->data_.reset();
            h->disposed_ = true;
        }
    }
    if (s.mixerOpen) Mix_CloseAudio();
    if (s.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (gCurrent == this) gCurrent = nullptr;
}

Audio* Audio::current() { return gCurrent; }
void Audio::setCurrent(Audio* audio) { gCurrent = audio; }

bool Audio::isSilent() const {
    // Asking opens the device, because the answer is not known before; the same goes for
    // driverName.
    impl_->open();
    return impl_->silent;
}
std::string Audio::driverName() const {
    impl_->open();
    return impl_->driver;
}

namespace {

AudioHandlePtr loadFailed(const std::string& name, const std::string& why) {
    logWarning("Audio: cannot load '" + name + "': " + why);
    return nullptr;
}

}  // namespace

AudioHandlePtr Audio::loadSound(const std::string& name, BaseDirectory base) {
    Impl& s = *impl_;
    auto path = s.files.path(name, base);
    if (!path) return loadFailed(name, path.message);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path.value, ec)) return loadFailed(name, "file not found");
    // Opened after the file check, so a wrong name does not start the audio device.
    s.open();
    if (!s.mixerOpen) return loadFailed(name, "no audio");
    Mix_Chunk* chunk = Mix_LoadWAV(path.value.c_str());
    if (!chunk) return loadFailed(name, Mix_GetError());

    auto handle = std::shared_ptr<AudioHandle>(new AudioHandle());
    handle->name_ = name;
    handle->data_ = std::make_unique<AudioHandle::Data>();
    handle->data_->chunk = chunk;
    handle->data_->path = path.value;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) && freq > 0 && channels > 0) {
        // The loaded chunk is already in the device's format, so its byte length gives the
        // duration. In 16-bit stereo a frame is 4 bytes; 352800 bytes are 88200 frames, which at
        // 44100 Hz last 2000 ms.
        const double frameBytes = (SDL_AUDIO_BITSIZE(format) / 8.0) * channels;
        handle->durationMs_ = chunk->alen / frameBytes / freq * 1000.0;
    }
    s.handles.push_back(handle);
    return handle;
}

AudioHandlePtr Audio::loadStream(const std::string& name, BaseDirectory base) {
    Impl& s = *impl_;
    auto path = s.files.path(name, base);
    if (!path) return loadFailed(name, path.message);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path.value, ec)) return loadFailed(name, "file not found");
    s.open();
    if (!s.mixerOpen) return loadFailed(name, "no audio");
    Mix_Music* music = Mix_LoadMUS(path.value.c_str());
    if (!music) return loadFailed(name, Mix_GetError());

    auto handle = std::shared_ptr<AudioHandle>(new AudioHandle());
    handle->name_ = name;
    handle->stream_ = true;
    handle->data_ = std::make_unique<AudioHandle::Data>();
    handle->data_->music = music;
    handle->data_->path = path.value;
    const double seconds = Mix_MusicDuration(music);
    // SDL_mixer answers a negative duration when it cannot tell; that is kept as 0, meaning
    // unknown.
    handle->durationMs_ = seconds > 0 ? seconds * 1000.0 : 0;
    s.handles.push_back(handle);
    return handle;
}

void Audio::dispose(const AudioHandlePtr& handle) {
    if (!handle || handle->disposed_) return;
    Impl& s = *impl_;
    for (int ch = 1; ch <= kChannels; ++ch) {
        // Must come before the data is reset: finish reads the music's position and halts the
        // mixer while the data still exists. The callbacks are still delivered later, with
        // completed false.
        if (s.channels[ch].active && s.channels[ch].handle == handle) s.finish(ch, false);
    }
    handle->data_.reset();
    handle->disposed_ = true;
    // Also sweeps out entries whose handles have died on their own.
    std::erase_if(s.handles, [&](const std::weak_ptr<AudioHandle>& w) {
        auto h = w.lock();
        return !h || h == handle;
    });
}

AudioPlayResult Audio::play(const AudioHandlePtr& handle, AudioPlayOptions options) {
    Impl& s = *impl_;
    auto fail = [](const std::string& why) {
        logWarning("Audio: play failed: " + why);
        return AudioPlayResult{};
    };
    if (!handle) return fail("no sound given");
    if (handle->disposed_ || !handle->data_) return fail("'" + handle->name_ + "' has been disposed");

    int ch = options.channel;
    if (ch == 0) {
        // Automatic choice skips the reserved channels, which can be had by naming them. With 2
        // reserved the search starts at channel 3.
        for (int c = s.reserved + 1; c <= kChannels; ++c) {
            if (!s.channels[c].active) {
                ch = c;
                break;
            }
        }
        if (ch == 0) return fail("no free channel for '" + handle->name_ + "'");
    } else if (!Impl::valid(ch)) {
        return fail("channel " + std::to_string(ch) + " is not between 1 and " + std::to_string(kChannels));
    } else if (s.channels[ch].active) {
        return fail("channel " + std::to_string(ch) + " is busy");
    }
    // A stream has one music object and one saved position, so it can be on one channel at a time.
    // Sounds may overlap themselves.
    if (handle->stream_) {
        for (int c = 1; c <= kChannels; ++c) {
            if (s.channels[c].active && s.channels[c].handle == handle) {
                return fail("the stream '" + handle->name_ + "' is already playing on channel " + std::to_string(c));
            }
        }
    }

    Impl::Channel& c = s.channels[ch];
    c.handle = handle;
    c.active = true;
    c.paused = false;
    c.loopsLeft = options.loops < 0 ? -1 : options.loops;
    // A stream goes on from where it was last stopped; rewind sets that point back to 0.
    c.position = handle->stream_ ? handle->streamPositionMs_ : 0;
    c.elapsed = 0;
    c.limit = std::max(0.0, options.durationMs);
    c.fadeInMs = std::max(0.0, options.fadeInMs);
    c.fadeElapsed = 0;
    c.onComplete = std::move(options.onComplete);
    c.viaMusic = false;
    c.chunk = nullptr;
    const std::uint64_t g = ++s.generationCounter;
    c.generation = g;

    if (!s.silent) {
        AudioHandle::Data& d = *handle->data_;
        bool ok = false;
        if (handle->stream_ && s.musicChannel == 0) {
            c.viaMusic = true;
            s.musicChannel = ch;
            // The shared channel and generation are set before the music starts, so an early end
            // is reported for the right play.
            s.musicChannelShared = ch;
            s.musicGeneration = g;
            Mix_VolumeMusic(mixVolume(s.effective(c) * s.master));
            ok = Mix_PlayMusic(d.music, c.loopsLeft < 0 ? -1 : c.loopsLeft + 1) == 0;
            if (ok && c.position > 0) Mix_SetMusicPosition(c.position / 1000.0);
            if (!ok) {
                s.musicChannel = 0;
                s.musicChannelShared = 0;
            }
        } else {
            if (handle->stream_) {
                // Decoded on first need and kept with the handle, so later overlapping plays reuse
                // it.
                if (!d.fallback) {
                    logInfo("Audio: '" + handle->name_ + "' plays as a whole sound while another stream plays");
                    d.fallback = Mix_LoadWAV(d.path.c_str());
                }
                c.chunk = d.fallback;
            } else {
                c.chunk = d.chunk;
            }
            if (c.chunk) {
                Mix_Volume(ch - 1, mixVolume(s.effective(c)));
                ok = Mix_PlayChannel(ch - 1, c.chunk, c.loopsLeft) >= 0;
                if (ok) s.playingGeneration[ch] = g;
            }
        }
        if (!ok) {
            // A failed start undoes the binding and drops the callback: the caller learns of it
            // from the empty result, and no completion follows.
            const std::string why = Mix_GetError();
            c.active = false;
            c.handle.reset();
            c.onComplete = nullptr;
            c.viaMusic = false;
            c.chunk = nullptr;
            c.fadeInMs = 0;
            return fail("'" + handle->name_ + "': " + why);
        }
    }

    AudioPlayRecord record;
    record.name = handle->name_;
    record.stream = handle->stream_;
    record.channel = ch;
    record.loops = c.loopsLeft;
    record.durationMs = c.limit;
    record.fadeInMs = c.fadeInMs;
    record.volume = c.volume;
    record.time = s.loop.now();
    s.history.push_back(record);
    return AudioPlayResult{ch, kSourceBase + ch};
}

// Answers how many channels were stopped, with 0 meaning all of them as the argument; -1 marks a
// channel number out of range, and 0 an idle channel. setPaused answers in the same way.
int Audio::stop(int channel) {
    Impl& s = *impl_;
    if (channel == 0) {
        int n = 0;
        for (int ch = 1; ch <= kChannels; ++ch) {
            if (s.channels[ch].active) {
                s.finish(ch, false);
                ++n;
            }
        }
        return n;
    }
    if (!Impl::valid(channel)) return -1;
    if (!s.channels[channel].active) return 0;
    s.finish(channel, false);
    return 1;
}

int Audio::setPaused(int channel, bool paused) {
    Impl& s = *impl_;
    auto one = [&](int ch) {
        Impl::Channel& c = s.channels[ch];
        // Channels already in the wanted state are not counted, so pausing twice answers 1 and
        // then 0.
        if (!c.active || c.paused == paused) return 0;
        c.paused = paused;
        if (!s.silent) {
            if (c.viaMusic) {
                paused ? Mix_PauseMusic() : Mix_ResumeMusic();
            } else {
                paused ? Mix_Pause(ch - 1) : Mix_Resume(ch - 1);
            }
        }
        return 1;
    };
    if (channel == 0) {
        int n = 0;
        for (int ch = 1; ch <= kChannels; ++ch) n += one(ch);
        return n;
    }
    if (!Impl::valid(channel)) return -1;
    return one(channel);
}

int Audio::pause(int channel) { return setPaused(channel, true); }

int Audio::resume(int channel) { return setPaused(channel, false); }

bool Audio::rewindChannel(int channel) {
    Impl& s = *impl_;
    if (!Impl::valid(channel) || !s.channels[channel].active) return false;
    Impl::Channel& c = s.channels[channel];
    // Only the position goes back; time already counted toward the duration limit and the fade is
    // kept.
    c.position = 0;
    if (!s.silent && !s.restartReal(channel)) {
        s.finish(channel, false);
        return false;
    }
    return true;
}

bool Audio::rewind(const AudioHandlePtr& handle) {
    if (!handle || handle->disposed_) return false;
    Impl& s = *impl_;
    // Done even when nothing is playing, so that an idle stream's next play starts from the
    // beginning.
    handle->streamPositionMs_ = 0;
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (s.channels[ch].active && s.channels[ch].handle == handle) rewindChannel(ch);
    }
    return true;
}

bool Audio::isChannelActive(int channel) const { return Impl::valid(channel) && impl_->channels[channel].active; }
bool Audio::isChannelPlaying(int channel) const {
    return Impl::valid(channel) && impl_->channels[channel].active && !impl_->channels[channel].paused;
}
bool Audio::isChannelPaused(int channel) const {
    return Impl::valid(channel) && impl_->channels[channel].active && impl_->channels[channel].paused;
}
AudioHandlePtr Audio::channelHandle(int channel) const {
    return Impl::valid(channel) ? impl_->channels[channel].handle : nullptr;
}

// Reserved channels are included, unlike in play's automatic choice. A start below 1 is taken as
// 1, and 0 means none is free.
int Audio::findFreeChannel(int start) const {
    for (int ch = std::max(1, start); ch <= kChannels; ++ch) {
        if (!impl_->channels[ch].active) return ch;
    }
    return 0;
}

int Audio::freeChannels() const {
    int n = 0;
    for (int ch = 1; ch <= kChannels; ++ch) n += !impl_->channels[ch].active;
    return n;
}

int Audio::unreservedFreeChannels() const {
    int n = 0;
    // Covers the same channels as play's automatic choice, so 0 here means that a play without a
    // named channel would fail.
    for (int ch = impl_->reserved + 1; ch <= kChannels; ++ch) n += !impl_->channels[ch].active;
    return n;
}

void Audio::reserveChannels(int n) { impl_->reserved = std::clamp(n, 0, kChannels); }
int Audio::reservedChannels() const { return impl_->reserved; }

void Audio::setVolume(double volume, int channel) {
    Impl& s = *impl_;
    if (channel == 0) {
        s.master = clamp01(volume);
        s.applyMaster();
        return;
    }
    if (!Impl::valid(channel)) return;
    // Stored without the bounds, which are applied on use: 0.9 under a maximum of 0.5 reads back
    // as 0.5, and becomes 0.9 once the maximum is raised to 1.
    s.channels[channel].volume = clamp01(volume);
    s.applyVolume(channel);
}

double Audio::volume(int channel) const {
    if (channel == 0) return impl_->master;
    if (!Impl::valid(channel)) return 0;
    const auto& c = impl_->channels[channel];
    // Leaves out the fade and the master volume, which effective and applyVolume add for the
    // mixer.
    return std::clamp(c.volume, c.minVolume, std::max(c.minVolume, c.maxVolume));
}

namespace {

// Sets one bound of the volume on a channel, or on every channel for channel 0, and applies it.
template <typename Impl, typename Field>
void setVolumeBound(Impl& s, Field field, double volume, int channel, int channels) {
    auto one = [&](int ch) {
        s.channels[ch].*field = clamp01(volume);
        s.applyVolume(ch);
    };
    if (channel == 0) {
        for (int ch = 1; ch <= channels; ++ch) one(ch);
    } else if (Impl::valid(channel)) {
        one(channel);
    }
}

}  // namespace

void Audio::setMaxVolume(double volume, int channel) {
    setVolumeBound(*impl_, &Impl::Channel::maxVolume, volume, channel, kChannels);
}

double Audio::maxVolume(int channel) const { return Impl::valid(channel) ? impl_->channels[channel].maxVolume : 0; }

void Audio::setMinVolume(double volume, int channel) {
    setVolumeBound(*impl_, &Impl::Channel::minVolume, volume, channel, kChannels);
}

double Audio::minVolume(int channel) const { return Impl::valid(channel) ? impl_->channels[channel].minVolume : 0; }

int Audio::sourceFromChannel(int channel) const { return Impl::valid(channel) ? kSourceBase + channel : 0; }

int Audio::channelFromSource(int source) const {
    const int ch = source - kSourceBase;
    return Impl::valid(ch) ? ch : 0;
}

void Audio::setSourcePitch(int source, double pitch) {
    const int ch = channelFromSource(source);
    if (!ch) return;
    // Written as a negated comparison so that NaN fails it too; zero, negative and infinite values
    // also fall back to 1.
    if (!(pitch > 0) || !std::isfinite(pitch)) pitch = 1;
    // Kept so that sourcePitch can answer it; playback does not use it.
    impl_->channels[ch].pitch = pitch;
    if (pitch != 1 && !impl_->pitchReported && !impl_->silent) {
        impl_->pitchReported = true;
        logInfo("Audio: SDL_mixer cannot change a sound's pitch; sounds play at their normal pitch");
    }
}

double Audio::sourcePitch(int source) const {
    const int ch = channelFromSource(source);
    return ch ? impl_->channels[ch].pitch : 1;
}

void Audio::setMixMode(AudioMixMode mode) { impl_->mode = mode; }
AudioMixMode Audio::mixMode() const { return impl_->mode; }

bool Audio::waitForDeviceEnd(std::chrono::milliseconds timeout) const {
    Impl& s = *impl_;
    if (s.silent) return false;
    std::unique_lock<std::mutex> lock(s.endedMutex);
    // Waits for the mixer to report an end but leaves it in the queue, so the next step still has
    // to handle it. The wait releases the mutex, which lets the callbacks add to the queue. False
    // means the timeout passed with nothing reported.
    return s.endedSignal.wait_for(lock, timeout, [&] { return !s.ended.empty(); });
}

const std::vector<AudioPlayRecord>& Audio::history() const { return impl_->history; }
void Audio::clearHistory() { impl_->history.clear(); }

}  // namespace qk
