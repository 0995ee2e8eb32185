#pragma once

// The one sound service of the app: every effect and every piece of music of the game and of the
// library goes through it, over the platform's audio channels.
//
// A sound is a sound-info table ({file, isBackground, loops, duration, channel, fadein, fadeout,
// minimumInterval, mediaAPIType, dontStopSoundWhenDisablingSfx}), identified by the table itself and
// never by its contents. An array of sound infos is a variant set played as one sound (`mode`
// "sequentialLoop" or random, and its own `minimumInterval`); a sound group is a table keyed by
// sound infos, loaded, stopped, paused, resumed and muted as a whole.
//
// The service keeps, for the whole run: the loaded handles (until disposed), the channel table
// (channel -> the sound info last started on it here; a sound that ends by itself stays recorded),
// the last pick of every variant set and the last accepted play of every table (neither memory keeps
// a table alive), the fades under the keys "fadeInChannel<n>" and "fadeOutChannel<n>" over the
// platform's property tweens, and the music (BGM) and effects (SFX) switches, stored in the settings
// store and reported to analytics ("QK-Audio" hits, events "qk_change_bgm" and "qk_change_sfx").
//
// It pauses what plays while the app is suspended and while a full-screen ad video plays (hub
// signals kQKAdsWillStartVideo and kQKAdsDidStopVideo): every channel paused for one or more videos
// resumes at the stop signal, a second start signal before the stop adding the channels it finds
// playing to those already paused. During a video no sound starts.
//
// On Android before major version 5 a sound effect with `mediaAPIType` goes through the platform's
// older media player instead of the channels ("sfx" as a short event sound, "sound" on the single
// long-sound player); this desktop platform has none, so a stand-in that plays nothing answers unless
// one is installed with `ScopedOlderMedia`.
//
// Loaded once per run (first use); the game entry binds the module to the global QKAudio.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ScopedSeam.hpp"
#include "platform/Value.hpp"

namespace qk::QKAudio {

inline constexpr const char* kModuleName = "QKAudio";
inline constexpr const char* kBgmEnabledKey = "kQKBgmEnabled";
inline constexpr const char* kSfxEnabledKey = "kQKSfxEnabled";
inline constexpr const char* kLogEventSettingsKey = "kLogEventSettingsKey";
inline constexpr const char* kHitCategory = "QK-Audio";
inline constexpr const char* kFadeInKeyPrefix = "fadeInChannel";
inline constexpr const char* kFadeOutKeyPrefix = "fadeOutChannel";

// The platform's older media interface (Android before major version 5).
class OlderMedia {
public:
    virtual ~OlderMedia() = default;
    // Loads a short event sound from a resource file; the handle is whatever the platform answers.
    virtual Value newEventSound(const std::string& file) = 0;
    virtual void playEventSound(const Value& handle) = 0;
    // Plays a file on the single long-sound player, replacing what it played.
    virtual void playSound(const std::string& file) = 0;
    virtual void stopSound() = 0;
};

// Installs an older media player for the guard's life (null stands for the silent stand-in) and puts
// back the one before it.
class ScopedOlderMedia : public ScopedSeam<std::shared_ptr<OlderMedia>> {
public:
    explicit ScopedOlderMedia(std::shared_ptr<OlderMedia> media);
};

// Loads the service for this run when it has not loaded: the settings store, the analytics facade
// and the ad signal constants first, then the switches (two "QK-Audio" hits when hit logging is on),
// the hub and system listeners and the master volume.
void load();
bool isLoaded();

struct PlayResult {
    int channel = 0;  // 0 when the platform's play failed
    int source = 0;
};

struct StopResult {
    int count = 0;
    bool success = false;
};

// Sends the "QK-Audio" hits or not; stored under "kLogEventSettingsKey" at once.
void setAudioEventLog(bool enabled);
bool isAudioEventLogEnabled();

// --- Loading ---

bool soundIsLoaded(const Value& soundInfo);
// The handle recorded for the table: an AudioHandle for the channels, the file path for the older
// long-sound player, the older media's event-sound handle for "sfx". Nothing when it was already
// loaded, was skipped (nil, a variant set) or the file could not be loaded. Raises
// "ERROR : QKAudio : loadSound - soundInfo is not a table!" and
// "ERROR : QKAudio : loadSound - sound.file not found!".
Value loadSound(const Value& soundInfo);
// Loads every key of the group. Raises "QKAudio : Trying to load invalid Sound Group, expected table
// got <type> '<text>'" for a value that is not a table.
void loadSoundGroup(const Value& group);

// --- Playing ---

// A sound info or a variant set, with a volume (0 to 1, default 1), a pitch (default 1) and a
// function the platform calls with its completion event when the sound ends. Nothing when the play
// was dropped by the minimum interval, refused (switch off, ad video, muted group) or went to the
// older media player; channel 0 when the platform's play failed.
std::optional<PlayResult> playSound(const Value& sound, const Value& volume = {}, const Value& pitch = {},
                                    const Value& onComplete = {});
void rewindSound(const Value& soundInfo);

// --- Channels ---

// The sum of the platform's answers for the listed channels, -1 counting as nothing. Stopping also
// takes each channel out of the channel table.
int stopChannels(const std::vector<int>& channels);
int pauseChannels(const std::vector<int>& channels);
int resumeChannels(const std::vector<int>& channels);
void pauseAllChannels();
void resumeAllChannels();
// The channels of the channel table that the platform reports as playing, in ascending order.
std::vector<int> getChannelsPlaying();
// The channels that the channel table maps to the sound, in ascending order (the first of them is
// the sound's first channel, under whose keys its fades run).
std::vector<int> channelsOf(const Value& soundInfo);
// The sound info last started on a channel here (nil when none is recorded).
Value soundOnChannel(int channel);

// --- By sound ---

void pauseSound(const Value& soundInfo);
void resumeSound(const Value& soundInfo);
void setSoundVolume(const Value& soundInfo, const Value& volume);
// Fades every channel of the sound to silence over `time` ms, then stops it and rewinds (or, with
// `dispose`, releases) the sound. Answers {0, true} at once; nothing for nil (with a warning) or for
// a sound of the older media player. Raises "ERROR : QKAudio : fadeOutSound - number expected got
// <type> instead in 'time' argument!" for a time that is not a number.
std::optional<StopResult> stopWithFadeOut(const Value& soundInfo, const Value& time, bool dispose = false);
// Stops a sound info, or the last pick of a variant set (then forgotten; {0, false} for a set never
// picked), fading out when it has `fadeout`; then rewinds it, or releases it with `dispose`.
std::optional<StopResult> stopSound(const Value& sound, bool dispose = false);

// --- By group, by kind, all ---

void stopGroup(const Value& group, bool dispose = false);
void pauseGroup(const Value& group);
void resumeGroup(const Value& group);
// `stopSound` on every loaded music sound, on every loaded effect not flagged
// `dontStopSoundWhenDisablingSfx`, or on every loaded sound; counts added, success when every stop
// succeeded.
StopResult stopBgm(bool dispose = false);
StopResult stopSfx(bool dispose = false);
StopResult stopAll(bool dispose = false);

// --- Switches ---

bool initEnableBgm();
// The music switch and not paused for an ad video.
bool getEnableBgm();
void setEnableBgm(bool enabled, bool force = false);
bool initEnableSfx();
bool getEnableSfx();
void setEnableSfx(bool enabled, bool force = false);

// The public fields of the module table: the switches as set, and whether an ad video plays.
bool isBgmEnabled();
bool isSfxEnabled();
bool temporarilyDisabled();

// --- Muting ---

// Stops the group (no dispose) unless `doNotStop`, then refuses new plays of its keys until unmuted.
void muteGroup(const Value& group, bool doNotStop = false);
void unmuteGroup(const Value& group);
bool isGroupMuted(const Value& group);
// `mutedGroups`: group -> true.
TablePtr mutedGroups();

// --- The module ---

// The module table: the operations above (called with a dot) and the public fields
// `isBgmEnabled`, `isSfxEnabled`, `temporarilyDisabled` and `mutedGroups`, kept current. Registered
// under libPath .. "QKAudio".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKAudio
