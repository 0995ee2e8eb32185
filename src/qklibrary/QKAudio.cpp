/*
 * Plays, fades, pauses and stops sounds described by tables, and keeps music and effects under two
 * stored switches. Its functions meet in one State per loop, which maps sound tables to platform
 * handles and channels to the table last started there; nearly every entry point reaches it
 * through loadedState(), which does the set-up at first use. A play passes the interval check, the
 * variant pick, the switches and the muted groups before it gets a channel, and that channel entry
 * is what later pauses, fades and stops look up. Video and suspend signals pause what is playing
 * and remember it for their counterpart. The same table that holds the public fields is filled by
 * makeModule() with the dynamic functions.
 */
#include "qklibrary/QKAudio.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/tween/Transitions.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTransition.hpp"

namespace qk::QKAudio {
namespace {

// This desktop platform has no older media interface: until a player is installed, the branch that
// would use it plays nothing.
class SilentOlderMedia : public OlderMedia {
public:
    Value newEventSound(const std::string& file) override { return Value(file); }
    void playEventSound(const Value&) override {}
    void playSound(const std::string&) override {}
    void stopSound() override {}
};

// Answers the slot by reference so that ScopedOlderMedia can exchange its content. The slot is one
// static, shared by the whole process and not part of a run's State.
std::shared_ptr<OlderMedia>& installedOlderMedia() {
    static std::shared_ptr<OlderMedia> media;
    return media;
}

// The slot is looked at on each call, so an exchanged player takes effect with the next call; an
// empty slot falls back to the silent one.
OlderMedia& olderMedia() {
    static SilentOlderMedia silent;
    return installedOlderMedia() ? *installedOlderMedia() : silent;
}

// Raises instead of answering null, so callers can use the reference at once. Code that may run
// after the service is gone, such as ChannelVolume, asks Audio::current() first.
Audio& audio() {
    Audio* service = Audio::current();
    if (!service) throw Error("QKAudio : the platform's audio is not available");
    return *service;
}

// The service of one run. The hub is the run's too and ends with it, so nothing is taken off it;
// every listener holds the state weakly and does nothing once it is gone.
struct State {
    explicit State(Loop&) {}

    // Set at the very start of loadedState(), so it means that set-up has begun, not that it has
    // finished.
    bool loaded = false;
    // The module table, which also holds the public fields.
    TablePtr module = Table::make();
    // Sound info -> handle; the entry goes only when the sound is disposed.
    TablePtr handles = Table::make();
    // Channel -> the sound info last started on it here.
    std::map<int, TablePtr> channels;
    // Variant set -> last pick; table -> time of its last accepted play. Neither keeps a table alive.
    TablePtr lastPicks = Table::makeWeak(Table::Weakness::Keys);
    TablePtr lastPlays = Table::makeWeak(Table::Weakness::Keys);
    // The fade slots live on this holder; `fades` maps each busy key to the token of the fade that
    // holds it, so a late callback of a replaced fade never frees its successor's key.
    TablePtr fadeHolder = Table::make();
    // Null until loadedState() has run, which is why startFade and cancelFade call that before
    // they touch the slots.
    std::shared_ptr<PlatformTransitionSlots> fadeSlots;
    std::unordered_map<std::string, std::uint64_t> fades;
    // Incremented before use, so the first fade gets token 1 and 0 is not handed out.
    std::uint64_t nextFadeToken = 0;

    bool logHits = true;
    // Taken once, during set-up on iOS, and not refreshed afterwards; initSwitch reads it to start
    // both switches off.
    bool otherAudioPlaying = false;
    std::vector<int> pausedForVideo;
    std::vector<int> pausedForSuspend;
    // The State owns these three listeners and they hold the State weakly. A strong capture would
    // close a circle and keep the State alive after its run.
    Function willStartVideo;
    Function didStopVideo;
    Function systemListener;
};

// Answers the current loop's State without setting it up. Use it directly only where that is
// wanted, as isLoaded() does; other code goes through loadedState().
std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// Declared ahead because the dependence runs both ways: the helpers below call it, and its set-up
// calls functions built on those helpers.
State& loadedState();

// --- Reading sound infos ---

bool isVariantSet(const TablePtr& t) { return t && t->get(1).isTable(); }
bool isMusic(const TablePtr& t) { return t->get("isBackground").truthy(); }

// Answers a time only when it is a finite number above zero. A `fadein` of 0, -5, NaN or a text
// therefore counts as no fade at all, the same as a missing field.
std::optional<double> positiveTime(const TablePtr& t, const char* field) {
    auto v = numberIn(t->get(field), Finite::Required);
    if (!v || *v <= 0) return std::nullopt;
    return v;
}

// Three conditions must meet: the sound names a `mediaAPIType`, it is not music, and the platform
// is Android below major version 5. Music thus goes through the stream path on every platform.
bool usesOlderMedia(const TablePtr& t) {
    if (t->get("mediaAPIType").isNil() || isMusic(t)) return false;
    const QKGlobals::PlatformFlags flags = QKGlobals::platform();
    return flags.android && flags.majorVersion < 5;
}

// Any type other than "sfx" counts as long, a missing one included, so the answer has a meaning
// only after usesOlderMedia() said yes.
bool isOlderLongSound(const TablePtr& t) { return t->get("mediaAPIType") != Value("sfx"); }

// Fade-in and fade-out of one channel have separate keys and can both be busy. Code that takes
// over or stops a channel has to cancel both, or the two ramps would work against each other.
std::string fadeInKey(int channel) { return kFadeInKeyPrefix + std::to_string(channel); }
std::string fadeOutKey(int channel) { return kFadeOutKeyPrefix + std::to_string(channel); }

void printNilWarning(const char* message) { logWarning(message); }

// --- Public fields ---

void setField(const char* name, Value value) { loadedState().module->set(name, std::move(value)); }
// The switches live in the module table and not in State, so a value that a script writes into the
// table is followed here. A missing field reads as false.
bool field(const char* name) { return loadedState().module->get(name).truthy(); }

// The event log setting silences these hits only; the logEvent call in setSwitch does not depend
// on it.
void sendHit(const char* action, bool enabled) {
    if (!loadedState().logHits) return;
    QKAnalytics::sendEventHit(Value(kHitCategory), Value(action), Value(enabled ? "Enabled" : "Disabled"));
}

// --- Channels ---

std::vector<int> channelsOfTable(const TablePtr& sound) {
    // Sounds are compared by table identity: two tables with equal content are two sounds. The map
    // is ordered, so the channels come out ascending and front() is the lowest one, on which
    // playEntry relies for its fade keys.
    std::vector<int> out;
    if (!sound) return out;
    for (const auto& [channel, info] : loadedState().channels)
        if (info == sound) out.push_back(channel);
    return out;
}

bool ownsChannel(const State& s, int channel, const TablePtr& sound) {
    auto found = s.channels.find(channel);
    return found != s.channels.end() && found->second == sound;
}

// The volume of one channel as the platform's property tweens see it: the number "volume". It acts
// only while the channel still belongs to the sound it was made for, so a fade never ramps (or, at
// its end, stops) a channel that another sound has taken meanwhile.
class ChannelVolume : public TweenTarget {
public:
    // Holds the sound and the State weakly, so a tween that is still pending keeps neither of them
    // alive.
    ChannelVolume(int channel, const TablePtr& sound, const std::shared_ptr<State>& owner)
        : channel_(channel), sound_(sound), owner_(owner) {}
    std::string typeName() const override { return "QKAudioChannelVolume"; }

    std::optional<double> get(const std::string& name) const override {
        if (name != "volume" || !owns()) return std::nullopt;
        return audio().volume(channel_);
    }
    void set(const std::string& name, double value) override {
        if (name == "volume" && owns()) audio().setVolume(std::clamp(value, 0.0, 1.0), channel_);
    }
    // Looks at the service and the State, not at who owns the channel. When another sound takes
    // the channel, the target still counts as alive, but get() answers nothing and set() has no
    // effect.
    bool alive() const override { return Audio::current() && !owner_.expired(); }
    // shared_from_this() needs an object that a shared_ptr already owns, so create this class with
    // std::make_shared as startFade does. The cast is needed because the method is const.
    Value value() const override { return Value(std::const_pointer_cast<Object>(shared_from_this())); }

private:
    bool owns() const {
        auto s = owner_.lock();
        auto sound = sound_.lock();
        return s && sound && Audio::current() && ownsChannel(*s, channel_, sound);
    }

    int channel_;
    std::weak_ptr<Table> sound_;
    std::weak_ptr<State> owner_;
};

bool fadeRuns(const std::string& key) { return loadedState().fades.count(key) != 0; }

// Erases the key itself as well, so fadeRuns() answers false right after this call whether or not
// the slot reports the cancellation through `onCancel`.
void cancelFade(const std::string& key) {
    State& s = loadedState();
    s.fadeSlots->cancelTransition(Value(key));
    s.fades.erase(key);
}

// Ramps one channel of the sound to `target` over `time` ms under `key`; `completion` runs when the
// fade ends, never when it is cancelled.
void startFade(const TablePtr& sound, int channel, double target, double time, const std::string& key,
               std::function<void()> completion) {
    // Called for its effect: it makes sure fadeSlots exists before the fade uses it.
    loadedState();
    auto s = state();
    const std::uint64_t token = ++s->nextFadeToken;
    // The new token is stored before transitionTo() runs. If fade 7 is replaced by fade 8 under
    // one key, a callback of 7 then finds 8 in the map, changes nothing and answers false.
    s->fades[key] = token;
    std::weak_ptr<State> weak = s;
    // Frees the key if this fade still holds it and answers whether it did. That answer is also
    // what lets the completion run, so it runs at most once and not for a replaced fade.
    auto release = [weak, key, token]() -> bool {
        auto owner = weak.lock();
        if (!owner) return false;
        auto found = owner->fades.find(key);
        if (found == owner->fades.end() || found->second != token) return false;
        owner->fades.erase(found);
        return true;
    };
    TablePtr params = Table::make({{"volume", target}, {"time", time}});
    // The key is released before the completion runs, so the completion already sees the fade as
    // ended. A null completion is allowed; the fade-in of playEntry passes one.
    params->set("onComplete", Function::fromVoid([release, completion](const Values&) {
                    if (release() && completion) completion();
                }));
    // A cancelled fade frees its key and does nothing else. This is how music that is played again
    // during its fade-out escapes the stop at the end.
    params->set("onCancel", Function::fromVoid([release](const Values&) { release(); }));
    auto volume = std::make_shared<ChannelVolume>(channel, sound, s);
    s->fadeSlots->transitionTo(Value(volume), params, Value(key));
}

// A handle that is no AudioHandle, such as the file name kept for older media, is not passed to
// the platform; its entry is just dropped. Once the entry is gone, soundIsLoaded() is false and
// the next play loads the file again.
void disposeSound(const TablePtr& sound) {
    State& s = loadedState();
    const Value handle = s.handles->get(Value(sound));
    if (auto h = handle.as<AudioHandle>()) audio().dispose(h);
    s.handles->set(Value(sound), Value());
}

void rewindTable(const TablePtr& sound) {
    if (auto h = loadedState().handles->get(Value(sound)).as<AudioHandle>()) audio().rewind(h);
}

void releaseOrRewind(const TablePtr& sound, bool dispose) {
    if (dispose) disposeSound(sound);
    else rewindTable(sound);
}

template <class Apply>
int sumOver(const std::vector<int>& channels, Apply apply) {
    // An answer of -1 is left out of the sum instead of lowering it: answers 1, -1 and 1 give 2.
    int total = 0;
    for (int channel : channels) {
        const int answer = apply(channel);
        if (answer != -1) total += answer;
    }
    return total;
}

// Copies the numbers, so a caller may change the channel map while it goes over the list. An entry
// leaves the map only through stopChannels, so a sound that ended by itself can still be listed
// here.
std::vector<int> allChannels() {
    std::vector<int> out;
    for (const auto& entry : loadedState().channels) out.push_back(entry.first);
    return out;
}

// Adds the channels that are not yet in `into`.
void remember(std::vector<int>& into, const std::vector<int>& channels) {
    for (int channel : channels)
        if (std::find(into.begin(), into.end(), channel) == into.end()) into.push_back(channel);
}

// --- Interruptions ---

// Every channel paused for a video stays remembered until the stop signal, however many start
// signals came before it: a second start adds what it finds playing.
void videoWillStart() {
    State& s = loadedState();
    // While this field is set, getEnableBgm() and getEnableSfx() are false, so new plays are
    // refused during the video although the user's switches keep their values.
    setField("temporarilyDisabled", true);
    const std::vector<int> playing = getChannelsPlaying();
    remember(s.pausedForVideo, playing);
    pauseChannels(playing);
}

void videoDidStop() {
    State& s = loadedState();
    setField("temporarilyDisabled", Value());
    // The list is moved out and then cleared, since a moved-from vector has no guaranteed content.
    // The next video starts with an empty list.
    const std::vector<int> paused = std::move(s.pausedForVideo);
    s.pausedForVideo.clear();
    resumeChannels(paused);
}

// Sets no flag, unlike a video start: a suspend pauses channels but does not make playEntry refuse
// new plays. It has its own list, so a resume does not use up what a video remembered.
void applicationSuspended() {
    State& s = loadedState();
    const std::vector<int> playing = getChannelsPlaying();
    remember(s.pausedForSuspend, playing);
    pauseChannels(playing);
}

void applicationResumed() {
    State& s = loadedState();
    const std::vector<int> paused = std::move(s.pausedForSuspend);
    s.pausedForSuspend.clear();
    resumeChannels(paused);
}

// Sets the service up at the first call in a run and answers the State afterwards. Since nearly
// every function calls it, no caller has to call load() first.
State& loadedState() {
    auto s = state();
    if (s->loaded) return *s;
    // Must come before the rest: initEnableBgm() and others called below come back into this
    // function and would recurse without end if the flag were still false.
    s->loaded = true;
    QKSettingsFile::load();
    QKAnalytics::load();
    AdConstants::load();
    s->fadeSlots = QKTransition::addControlsToTable(Value(s->fadeHolder));

    // This block and the log setting after it have to precede the two init calls, because
    // initSwitch reads otherAudioPlaying and sendHit reads logHits.
    if (QKGlobals::platform().ios) {
        audio().setMixMode(AudioMixMode::Ambient);
        s->otherAudioPlaying = audio().isOtherAudioPlaying();
    }
    const Value logHits = QKSettingsFile::read(kLogEventSettingsKey);
    // A setting that was never stored counts as on.
    s->logHits = logHits.isNil() ? true : logHits.truthy();
    initEnableBgm();
    initEnableSfx();

    std::weak_ptr<State> weak = s;
    s->willStartVideo = Function::fromVoid([weak](const Values&) {
        if (weak.lock()) videoWillStart();
    });
    s->didStopVideo = Function::fromVoid([weak](const Values&) {
        if (weak.lock()) videoDidStop();
    });
    QKNotification::shared()->register_(Value(AdConstants::kQKAdsWillStartVideo), Value(s->willStartVideo));
    QKNotification::shared()->register_(Value(AdConstants::kQKAdsDidStopVideo), Value(s->didStopVideo));
    // Reacts to suspend and resume; other system events pass without effect. It answers no values
    // for any of them.
    s->systemListener = Function([weak](const Values& args) -> Values {
        if (!weak.lock()) return {};
        const Value type = arg(args, 0)["type"];
        if (type == Value("applicationSuspend")) applicationSuspended();
        else if (type == Value("applicationResume")) applicationResumed();
        return {};
    });
    kernel::runtime().addEventListener("system", s->systemListener);

    // The volume comes first and the channel second: this sets volume 1 for channel 0, the number
    // that playEntry reads as "no channel" in a play result.
    audio().setVolume(1, 0);
    s->module->set("mutedGroups", Table::make());
    return *s;
}

// A muted group is a table whose keys are sounds, and it is searched at each play. A sound added
// to a group after the muting is therefore refused too. Keys of mutedGroups that are no tables are
// skipped.
bool isMutedSound(const TablePtr& sound) {
    bool muted = false;
    mutedGroups()->forEach([&](const Value& group, const Value&) {
        if (group.isTable() && group.asTable()->has(Value(sound))) muted = true;
        return !muted;
    });
    return muted;
}

// The entry a play of a variant set plays: a new pick, or the looping music the set keeps once it has
// picked it (until the set is stopped).
struct Pick {
    TablePtr entry;
    bool keepsLoopingMusic = false;
};

// Callers check isVariantSet() first. It found a table at position 1, so the length is at least 1
// and the modulo and random ranges below are valid.
Pick pickVariant(const TablePtr& set) {
    State& s = loadedState();
    const long long n = static_cast<long long>(set->length());
    const Value remembered = s.lastPicks->get(Value(set));
    std::optional<long long> last;
    if (auto l = numberIn(remembered, Finite::Required)) last = static_cast<long long>(*l);

    // The set can have become shorter since the last pick, so the remembered position is checked
    // against the present length before it is used.
    if (last && *last >= 1 && *last <= n) {
        const Value entry = set->get(*last);
        if (entry.isTable() && !isVariantSet(entry.asTable()) && isMusic(entry.asTable())) {
            auto loops = numberIn(entry.asTable()->get("loops"), Finite::Required);
            // Endless music stays picked, so playing the set again addresses the same entry
            // instead of laying another track over it. Nothing is written to lastPicks here;
            // stopSound clears the pick.
            if (loops && *loops < 0) return {entry.asTable(), true};
        }
    }

    long long pick = 1;
    if (set->get("mode") == Value("sequentialLoop")) {
        // Steps to the next position and wraps round: with n = 3, last 2 gives 3 and last 3 gives
        // 3 % 3 + 1 = 1. Without a last pick the sequence starts at 1.
        pick = last ? ((*last % n) + n) % n + 1 : 1;
    } else if (!last) {
        pick = Engine::current().random().integer(1, n);
    } else if (n >= 2) {
        // Draws from one position fewer and steps over the last pick, so no entry comes twice in a
        // row and the others are equally likely. With n = 4 and last = 2, the draws 1, 2, 3 become
        // 1, 3, 4. A set of one entry skips this branch and keeps position 1.
        const long long r = Engine::current().random().integer(1, n - 1);
        pick = *last <= r ? r + 1 : r;
    }
    s.lastPicks->set(Value(set), Value(pick));
    const Value entry = set->get(pick);
    return {entry.isTable() ? entry.asTable() : nullptr, false};
}

AudioPlayResult playOn(const AudioHandlePtr& handle, AudioPlayOptions options, int channel) {
    options.channel = channel;
    return audio().play(handle, std::move(options));
}

// What is no finite number becomes -1, which is handed on as a channel like any other number. A
// missing `channel` field is handled by the caller, which passes 0 instead.
int channelOption(const Value& v) {
    auto n = numberIn(v, Finite::Required);
    return n ? clampToInt(*n) : -1;
}

// Plays one sound that is not a variant set. An empty answer means that the play was refused or
// went to the older media player; PlayResult{0, 0} means that the platform was asked and gave no
// channel.
std::optional<PlayResult> playEntry(const TablePtr& sound, double volume, double pitch, const Value& onComplete) {
    State& s = loadedState();
    if (isMusic(sound) ? !getEnableBgm() : !getEnableSfx()) return std::nullopt;
    if (isMutedSound(sound)) return std::nullopt;

    // A sound need not be loaded beforehand. The late load costs its time at the moment of the
    // play, hence the warning.
    if (!soundIsLoaded(Value(sound))) {
        logWarning("WARNING : QKAudio : playSound - playing sound was not loaded (will load sound file: '" +
                   sound->get("file").toString() + "')");
        loadSound(Value(sound));
    }
    const Value handleValue = s.handles->get(Value(sound));

    // The older player gives no channel, so nothing is recorded for such a sound; volume, pitch
    // and the completion callback have no part in this branch.
    if (usesOlderMedia(sound)) {
        if (isOlderLongSound(sound)) olderMedia().playSound(sound->get("file").toString());
        else olderMedia().playEventSound(handleValue);
        return std::nullopt;
    }

    AudioPlayOptions options;
    if (auto loops = numberIn(sound->get("loops"), Finite::Required))
        options.loops = *loops < 0 ? -1 : clampToInt(*loops);
    if (auto duration = positiveTime(sound, "duration")) options.durationMs = *duration;
    if (onComplete.isFunction()) {
        Function callback = onComplete.asFunction();
        options.onComplete = [callback](const AudioCompletion& completion) {
            callback.call(Value(completion.toEvent()));
        };
    }

    const Value channelValue = sound->get("channel");
    const AudioHandlePtr handle = handleValue.as<AudioHandle>();
    AudioPlayResult played;
    std::optional<double> takenVolume;

    const std::vector<int> current = channelsOfTable(sound);
    bool takeOver = false;
    // Music that is still fading on its lowest channel is continued rather than started a second
    // time. The test uses front() because the fade-in below is filed under the lowest channel of
    // the sound.
    if (isMusic(sound) && !current.empty() &&
        (fadeRuns(fadeInKey(current.front())) || fadeRuns(fadeOutKey(current.front())))) {
        takeOver = true;
        if (channelValue.isTable()) {
            // With a list of channels, the music is continued only if each listed channel has an
            // entry in the map. One without an entry sends the play down the ordinary path.
            for (const Value& listed : channelValue.asTable()->listValues())
                if (!s.channels.count(channelOption(listed))) takeOver = false;
        }
    }

    if (takeOver) {
        // The music is still on its channel, fading: it goes on there, and the fade's final stop is
        // called off.
        const int channel = current.front();
        played.channel = channel;
        played.source = audio().sourceFromChannel(channel);
        // The volume is read before anything sets it anew. Music caught at 0.4 during its fade-out
        // then fades in from 0.4 and does not drop to silence first. The running play keeps the
        // options it was started with.
        takenVolume = audio().volume(channel);
        cancelFade(fadeInKey(channel));
        cancelFade(fadeOutKey(channel));
    } else if (channelValue.isTable()) {
        // The channels are tried in their listed order until one takes the sound: for {5, 6}, an
        // answer of 0 for channel 5 leads to a try on 6.
        for (const Value& listed : channelValue.asTable()->listValues()) {
            played = playOn(handle, options, channelOption(listed));
            if (played.channel != 0) break;
        }
    } else {
        played = playOn(handle, options, channelValue.isNil() ? 0 : channelOption(channelValue));
    }

    if (played.channel == 0) {
        logWarning("WARNING : QKAudio : playSound - Failed on audio.play!");
        return PlayResult{0, 0};
    }

    // Must come before the fade starts. ChannelVolume acts only on a channel recorded for its
    // sound, and channelsOfTable(sound).front() below needs at least this one entry.
    s.channels[played.channel] = sound;
    const auto fadein = positiveTime(sound, "fadein");
    // With a fade-in, the sound starts at the volume taken over, or at 0 for a fresh play, and
    // startFade ramps it to `volume`. Without one it gets the full volume at once.
    audio().setVolume(fadein ? takenVolume.value_or(0) : volume, played.channel);
    audio().setMaxVolume(volume, played.channel);
    audio().setSourcePitch(played.source, pitch);
    if (fadein) {
        // The key uses the sound's lowest channel, which need not be the one just started: a sound
        // on channels 3 and 5 files its fade-in under 3.
        const int first = channelsOfTable(sound).front();
        startFade(sound, played.channel, volume, *fadein, fadeInKey(first), nullptr);
    }
    return PlayResult{played.channel, played.source};
}

// In a group the sounds are the keys; the values have no meaning here. Call checkGroup() first, as
// the group is taken as a table without a test.
void eachKey(const Value& group, const std::function<void(const Value&)>& apply) {
    for (const auto& [key, value] : group.asTable()->entries()) apply(key);
}

void checkGroup(const Value& group, const char* operation) {
    if (!group.isTable()) {
        throw Error(fmt::format("QKAudio : Trying to {} invalid Sound Group, expected table got {} '{}'", operation,
                                group.typeName(), group.toString()));
    }
}

// Goes over the loaded sounds, not over the channels, so sounds that are not playing are included
// and get rewound or disposed too. Counts are added up, and one missing or failed answer makes the
// total unsuccessful. A sound with a `fadeout` adds 0, since its channels stop later.
StopResult stopLoaded(bool dispose, const std::function<bool(const TablePtr&)>& chosen) {
    StopResult total{0, true};
    for (const auto& [key, handle] : loadedState().handles->entries()) {
        if (!key.isTable() || !chosen(key.asTable())) continue;
        const auto answer = stopSound(key, dispose);
        total.count += answer ? answer->count : 0;
        total.success = total.success && answer && answer->success;
    }
    return total;
}

}  // namespace

ScopedOlderMedia::ScopedOlderMedia(std::shared_ptr<OlderMedia> media)
    : ScopedSeam(installedOlderMedia(), std::move(media)) {}

void load() { loadedState(); }
// Uses state(), because loadedState() would perform the very set-up that is being asked about.
bool isLoaded() { return state()->loaded; }

// Changes the running State and the stored setting together; the stored one is read back by the
// set-up of the next run.
void setAudioEventLog(bool enabled) {
    loadedState().logHits = enabled;
    QKSettingsFile::write(kLogEventSettingsKey, Value(enabled));
}

bool isAudioEventLogEnabled() { return loadedState().logHits; }

bool soundIsLoaded(const Value& soundInfo) {
    return !soundInfo.isNil() && !loadedState().handles->get(soundInfo).isNil();
}

// Answers the handle only when this call loaded the sound. Nil covers several cases: a nil sound,
// a variant set, a file that could not be loaded and a sound that was loaded before. Use
// soundIsLoaded() to ask for the state.
Value loadSound(const Value& soundInfo) {
    State& s = loadedState();
    if (soundInfo.isNil()) {
        logWarning("WARNING : QKAudio : Trying to load nil sound");
        return {};
    }
    if (soundIsLoaded(soundInfo)) return {};
    if (!soundInfo.isTable()) throw Error("ERROR : QKAudio : loadSound - soundInfo is not a table!");
    const TablePtr& sound = soundInfo.asTable();
    if (isVariantSet(sound)) {
        logWarning("WARNING : QKAudio : Trying to load an array of sounds, skipped.");
        return {};
    }
    const Value file = sound->get("file");
    if (!file.isString()) throw Error("ERROR : QKAudio : loadSound - sound.file not found!");

    Value handle;
    // Music is opened as a stream, while effects further down go through loadSound(). Changing
    // `isBackground` after the load does not change the handle that is already kept.
    if (isMusic(sound)) {
        handle = Value(audio().loadStream(file.asString()));
    } else if (usesOlderMedia(sound) && !isOlderLongSound(sound)) {
        logInfo("QKAudio : loading sound with old media api : " + file.asString());
        handle = olderMedia().newEventSound(file.asString());
    } else if (usesOlderMedia(sound)) {
        // Long sounds for the older player are not loaded ahead. The file name stands in as the
        // handle, so that soundIsLoaded() answers true and playEntry does not warn.
        handle = file;
    } else {
        handle = Value(audio().loadSound(file.asString()));
    }
    // A file the platform could not load leaves no handle: a later play tries it again.
    if (handle.isNil() || (handle.isObject() && !handle.asObject())) return {};
    s.handles->set(soundInfo, handle);
    return handle;
}

void loadSoundGroup(const Value& group) {
    loadedState();
    if (group.isNil()) {
        logWarning("WARNING : QKAudio : Trying to load nil Sound Group");
        return;
    }
    checkGroup(group, "load");
    eachKey(group, [](const Value& key) { loadSound(key); });
}

// Checks the argument, applies `minimumInterval`, settles which entry of a variant set is meant
// and normalises volume and pitch; playEntry does the rest.
std::optional<PlayResult> playSound(const Value& sound, const Value& volume, const Value& pitch,
                                    const Value& onComplete) {
    State& s = loadedState();
    if (sound.isNil()) {
        const char* message = "WARNING : QKAudio : playSound - soundInfo is nil!";
        if (kernel::isDebug()) kernel::warnWithTrace(message);
        else logWarning(message);
        return std::nullopt;
    }
    if (!sound.isTable()) throw Error("ERROR : QKAudio : loadSound - soundInfo is not a table!");
    const TablePtr& given = sound.asTable();

    // The interval belongs to the table that was passed, so a variant set is limited as a whole. A
    // refused call does not move the time: with an interval of 100 and plays at 1000, 1060 and
    // 1101, the second is refused and the third, 101 after the first, goes through.
    if (auto interval = numberIn(given->get("minimumInterval"), Finite::Required)) {
        const double now = kernel::now();
        const double last = s.lastPlays->get(sound).numberOr(0);
        if (now - last <= *interval) return std::nullopt;
        // Noted before the switches and muted groups are checked, so a play that those refuse
        // still starts a new interval.
        s.lastPlays->set(sound, Value(now));
    }

    TablePtr entry = given;
    if (isVariantSet(given)) {
        const Pick pick = pickVariant(given);
        // Goes through this function again, so the kept entry is also held to a `minimumInterval`
        // of its own.
        if (pick.keepsLoopingMusic) return playSound(Value(pick.entry), volume, pitch, onComplete);
        if (!pick.entry) throw Error("ERROR : QKAudio : loadSound - soundInfo is not a table!");
        entry = pick.entry;
    }
    // Missing or non-finite numbers become 1. The volume is limited to 0 to 1, so 1.5 plays as 1;
    // the pitch is passed on without limits.
    const double playVolume = std::clamp(numberIn(volume, Finite::Required).value_or(1), 0.0, 1.0);
    const double playPitch = numberIn(pitch, Finite::Required).value_or(1);
    return playEntry(entry, playVolume, playPitch, onComplete);
}

void rewindSound(const Value& soundInfo) {
    if (soundInfo.isTable()) rewindTable(soundInfo.asTable());
}

int stopChannels(const std::vector<int>& channels) {
    State& s = loadedState();
    return sumOver(channels, [&](int channel) {
        const int answer = audio().stop(channel);
        // Dropping the entry also disarms a fade that still runs on this channel, because
        // ChannelVolume no longer finds the sound as its owner.
        s.channels.erase(channel);
        return answer;
    });
}

// The channel entries stay in place, so resumeSound() and resumeAllChannels() can find the paused
// channels again.
int pauseChannels(const std::vector<int>& channels) {
    loadedState();
    return sumOver(channels, [](int channel) { return audio().pause(channel); });
}

int resumeChannels(const std::vector<int>& channels) {
    loadedState();
    return sumOver(channels, [](int channel) { return audio().resume(channel); });
}

void pauseAllChannels() { pauseChannels(allChannels()); }
void resumeAllChannels() { resumeChannels(allChannels()); }

// Looks only at channels that were started through this service; a channel in use by other code is
// not reported, and so is not paused for a video or a suspend.
std::vector<int> getChannelsPlaying() {
    std::vector<int> out;
    for (int channel : allChannels())
        if (audio().isChannelPlaying(channel)) out.push_back(channel);
    return out;
}

// A play of a variant set records the picked entry and not the set, so the channels are found
// under the entry's table.
std::vector<int> channelsOf(const Value& soundInfo) {
    return soundInfo.isTable() ? channelsOfTable(soundInfo.asTable()) : std::vector<int>{};
}

Value soundOnChannel(int channel) {
    const auto& channels = loadedState().channels;
    auto found = channels.find(channel);
    return found == channels.end() ? Value() : Value(found->second);
}

void pauseSound(const Value& soundInfo) {
    if (soundInfo.isNil()) return printNilWarning("WARNING : QKAudio : Trying to pause nil sound");
    pauseChannels(channelsOf(soundInfo));
}

void resumeSound(const Value& soundInfo) {
    if (soundInfo.isNil()) return printNilWarning("WARNING : QKAudio : Trying to resume nil sound");
    resumeChannels(channelsOf(soundInfo));
}

void setSoundVolume(const Value& soundInfo, const Value& volume) {
    if (soundInfo.isNil()) return printNilWarning("WARNING : QKAudio : Trying to set volume of nil sound");
    const auto v = numberIn(volume, Finite::Required);
    // Unlike a play, which falls back to 1, this leaves the volume alone when the number is
    // missing or not finite.
    if (!v)
        return logWarning("WARNING : QKAudio : setSoundVolume - number expected got " + std::string(volume.typeName()) +
                          " instead in 'volume' argument!");
    for (int channel : channelsOf(soundInfo)) audio().setVolume(std::clamp(*v, 0.0, 1.0), channel);
}

// Starts a fade to silence on each channel of the sound and returns at once. The channels are
// still playing then, so the answer is a count of 0 with success.
std::optional<StopResult> stopWithFadeOut(const Value& soundInfo, const Value& time, bool dispose) {
    loadedState();
    if (soundInfo.isNil()) {
        printNilWarning("WARNING : QKAudio : Trying to stop nil sound");
        return std::nullopt;
    }
    if (!time.isNumber()) {
        throw Error("ERROR : QKAudio : fadeOutSound - number expected got " + std::string(time.typeName()) +
                    " instead in 'time' argument!");
    }
    if (!soundInfo.isTable()) return StopResult{0, true};
    const TablePtr sound = soundInfo.asTable();
    if (usesOlderMedia(sound)) {
        if (isOlderLongSound(sound)) olderMedia().stopSound();
        return std::nullopt;
    }
    // NaN, infinite or negative times fade over no time at all.
    const double fadeTime = std::isfinite(time.asNumber()) ? std::max(0.0, time.asNumber()) : 0.0;
    const std::vector<int> channels = channelsOfTable(sound);
    bool fading = false;
    // One running fade on any of the channels is enough to have both keys of each channel
    // cancelled below, so no earlier ramp goes on against the new one.
    for (int channel : channels) fading = fading || fadeRuns(fadeInKey(channel)) || fadeRuns(fadeOutKey(channel));
    std::weak_ptr<Table> weakSound = sound;
    for (int channel : channels) {
        if (fading) {
            cancelFade(fadeInKey(channel));
            cancelFade(fadeOutKey(channel));
        }
        std::weak_ptr<State> weakState = state();
        // Runs when the ramp is over, perhaps long after the call, so everything is looked up
        // again. The channel is stopped only if it still belongs to the faded sound; another sound
        // that took it meanwhile goes on playing.
        startFade(sound, channel, 0, fadeTime, fadeOutKey(channel), [weakState, weakSound, channel, dispose]() {
            auto owner = weakState.lock();
            auto faded = weakSound.lock();
            if (!owner || !faded) return;
            if (ownsChannel(*owner, channel, faded)) stopChannels({channel});
            releaseOrRewind(faded, dispose);
        });
    }
    // Without a channel there is no fade and no completion to do the disposal, so it happens here.
    if (channels.empty() && dispose) disposeSound(sound);
    return StopResult{0, true};
}

// Stops a sound on all its channels, or hands over to stopWithFadeOut when it has a `fadeout`. For
// a variant set, the entry picked last is stopped.
std::optional<StopResult> stopSound(const Value& sound, bool dispose) {
    State& s = loadedState();
    if (sound.isNil()) {
        printNilWarning("WARNING : QKAudio : Trying to stop nil sound");
        return std::nullopt;
    }
    if (!sound.isTable()) return StopResult{0, true};
    TablePtr entry = sound.asTable();
    if (isVariantSet(entry)) {
        const Value last = s.lastPicks->get(sound);
        // Forgetting the pick is what ends the hold on looping music and restarts a sequential set
        // at 1. A set without a remembered pick answers count 0 and no success.
        s.lastPicks->set(sound, Value());
        const Value picked = last.isNumber() ? entry->get(last) : Value();
        if (!picked.isTable()) return StopResult{0, false};
        entry = picked.asTable();
    }
    if (usesOlderMedia(entry)) {
        if (isOlderLongSound(entry)) olderMedia().stopSound();
        // The older player reports no channels, so the count is a fixed 1.
        return StopResult{1, true};
    }
    if (auto fadeout = positiveTime(entry, "fadeout")) return stopWithFadeOut(Value(entry), Value(*fadeout), dispose);
    const int count = stopChannels(channelsOfTable(entry));
    // A sound that is not disposed is rewound, so the next play starts at its beginning without
    // loading it again.
    releaseOrRewind(entry, dispose);
    return StopResult{count, true};
}

void stopGroup(const Value& group, bool dispose) {
    loadedState();
    if (group.isNil()) return printNilWarning("WARNING : QKAudio : Trying to stop nil Sound Group");
    checkGroup(group, "stop");
    eachKey(group, [dispose](const Value& key) { stopSound(key, dispose); });
}

void pauseGroup(const Value& group) {
    loadedState();
    if (group.isNil()) return printNilWarning("WARNING : QKAudio : Trying to pause nil Sound Group");
    checkGroup(group, "pause");
    eachKey(group, [](const Value& key) { pauseSound(key); });
}

void resumeGroup(const Value& group) {
    loadedState();
    if (group.isNil()) return printNilWarning("WARNING : QKAudio : Trying to resume nil Sound Group");
    checkGroup(group, "resume");
    eachKey(group, [](const Value& key) { resumeSound(key); });
}

StopResult stopBgm(bool dispose) {
    return stopLoaded(dispose, [](const TablePtr& sound) { return isMusic(sound); });
}

// Effects that carry `dontStopSoundWhenDisablingSfx` play on to their end, also when setSwitch
// turns the effects off.
StopResult stopSfx(bool dispose) {
    return stopLoaded(dispose, [](const TablePtr& sound) {
        return !isMusic(sound) && !sound->get("dontStopSoundWhenDisablingSfx").truthy();
    });
}

StopResult stopAll(bool dispose) {
    return stopLoaded(dispose, [](const TablePtr&) { return true; });
}

namespace {

// What differs between the music and the effects switch, so that initSwitch and setSwitch can
// serve both. `field` is the name in the module table and `key` the name in the settings file.
struct Switch {
    const char* field;
    const char* key;
    const char* sessionStartAction;
    const char* changedAction;
    const char* event;
    const char* parameter;
    StopResult (*stop)(bool);
};

const Switch kBgm{"isBgmEnabled", kBgmEnabledKey, "BGM on Session Start", "BGM State changed", "qk_change_bgm",
                  "qk_bgm",       &stopBgm};
const Switch kSfx{"isSfxEnabled", kSfxEnabledKey, "SFX on Session Start", "SFX State changed", "qk_change_sfx",
                  "qk_sfx",       &stopSfx};

// The stored choice is never written back here, so a run muted by another app's audio leaves it as
// the user set it.
bool initSwitch(const Switch& which) {
    State& s = loadedState();
    const Value stored = QKSettingsFile::read(which.key);
    bool enabled = stored.isNil() ? true : stored.truthy();
    if (s.otherAudioPlaying) enabled = false;
    sendHit(which.sessionStartAction, enabled);
    setField(which.field, enabled);
    return enabled;
}

void setSwitch(const Switch& which, bool enabled, bool force) {
    // Setting the present value again writes, stops and reports nothing. `force` makes the whole
    // sequence run all the same.
    if (enabled == field(which.field) && !force) return;
    // The field changes before the sounds are stopped, so a play attempted from then on is already
    // refused.
    setField(which.field, enabled);
    QKSettingsFile::write(which.key, Value(enabled));
    // Sounds are rewound but stay loaded. Turning the switch on again starts nothing by itself;
    // whoever wants the music back has to play it.
    if (!enabled) which.stop(false);
    sendHit(which.changedAction, enabled);
    QKAnalytics::logEvent(which.event, Table::make({{which.parameter, enabled}}));
}

}  // namespace

bool initEnableBgm() { return initSwitch(kBgm); }
// Differs from isBgmEnabled() during a video: the user's choice stays true there while this
// answers false. Plays ask this one.
bool getEnableBgm() { return isBgmEnabled() && !temporarilyDisabled(); }
void setEnableBgm(bool enabled, bool force) { setSwitch(kBgm, enabled, force); }
bool initEnableSfx() { return initSwitch(kSfx); }
bool getEnableSfx() { return isSfxEnabled() && !temporarilyDisabled(); }
void setEnableSfx(bool enabled, bool force) { setSwitch(kSfx, enabled, force); }

bool isBgmEnabled() { return field("isBgmEnabled"); }
bool isSfxEnabled() { return field("isSfxEnabled"); }
bool temporarilyDisabled() { return field("temporarilyDisabled"); }

TablePtr mutedGroups() {
    State& s = loadedState();
    Value groups = s.module->get("mutedGroups");
    // The field is open to scripts through the module table. If one removed it or put something
    // else there, an empty table takes its place, which means that no group is muted.
    if (!groups.isTable()) {
        groups = Value(Table::make());
        s.module->set("mutedGroups", groups);
    }
    return groups.asTable();
}

// Stops the group's sounds unless told not to, and then marks the group. The mark keeps later
// plays out; with `doNotStop`, sounds already playing go on to their end.
void muteGroup(const Value& group, bool doNotStop) {
    loadedState();
    if (group.isNil()) return printNilWarning("WARNING : QKAudio : Trying to mute nil sound group");
    if (!doNotStop) stopGroup(group, false);
    // The group table itself is the key, so unmuting needs the same table and not a copy with the
    // same sounds.
    mutedGroups()->set(group, true);
}

// Only lets future plays through again; sounds stopped by the muting are not restarted.
void unmuteGroup(const Value& group) {
    loadedState();
    if (group.isNil()) return printNilWarning("WARNING : QKAudio : Trying to unmute nil sound group");
    mutedGroups()->set(group, Value());
}

bool isGroupMuted(const Value& group) {
    loadedState();
    if (group.isNil()) {
        printNilWarning("WARNING : QKAudio : Trying to check if nil sound group is mute");
        return false;
    }
    return mutedGroups()->has(group);
}

namespace {

// Something that is no table gives an empty list. Elements that are no finite numbers are kept as
// -1, so the list keeps its length.
std::vector<int> channelList(const Value& list) {
    std::vector<int> out;
    if (!list.isTable()) return out;
    for (const Value& v : list.asTable()->listValues()) out.push_back(channelOption(v));
    return out;
}

// An absent result becomes no values at all, which a dynamic caller can tell from a count of 0.
Values answer(const std::optional<StopResult>& r) {
    if (!r) return {};
    return {Value(r->count), Value(r->success)};
}

// Three shapes reach the dynamic caller: nothing for a refused play, a single 0 for a play that
// got no channel, and channel with source for a running one.
Values answer(const std::optional<PlayResult>& r) {
    if (!r) return {};
    if (r->channel == 0) return {Value(0)};
    return {Value(r->channel), Value(r->source)};
}

TablePtr intList(const std::vector<int>& channels) {
    TablePtr t = Table::make();
    for (int channel : channels) t->append(Value(channel));
    return t;
}

}  // namespace

Value makeModule() {
    State& s = loadedState();
    TablePtr m = s.module;
    // The functions go into the table that already holds the public fields. The check makes a
    // second call answer the same table without putting fresh functions over those that are there.
    if (m->has("playSound")) return Value(m);
    auto set = [&](const char* name, Function::Callable body) { m->set(name, Function(std::move(body))); };
    // The channel functions answer only a count in C++; the dynamic ones add a success value that
    // is true in each case.
    auto counted = [](int count) { return Values{Value(count), Value(true)}; };
    set("setAudioEventLog", [](const Values& a) -> Values {
        setAudioEventLog(arg(a, 0).truthy());
        return {};
    });
    set("soundIsLoaded", [](const Values& a) -> Values { return {Value(soundIsLoaded(arg(a, 0)))}; });
    set("loadSound", [](const Values& a) -> Values { return {loadSound(arg(a, 0))}; });
    set("loadSoundGroup", [](const Values& a) -> Values {
        loadSoundGroup(arg(a, 0));
        return {};
    });
    set("playSound",
        [](const Values& a) -> Values { return answer(playSound(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3))); });
    set("rewindSound", [](const Values& a) -> Values {
        rewindSound(arg(a, 0));
        return {};
    });
    set("stopChannels", [counted](const Values& a) -> Values { return counted(stopChannels(channelList(arg(a, 0)))); });
    set("pauseChannels",
        [counted](const Values& a) -> Values { return counted(pauseChannels(channelList(arg(a, 0)))); });
    set("resumeChannels",
        [counted](const Values& a) -> Values { return counted(resumeChannels(channelList(arg(a, 0)))); });
    set("pauseAllChannels", [](const Values&) -> Values {
        pauseAllChannels();
        return {};
    });
    set("resumeAllChannels", [](const Values&) -> Values {
        resumeAllChannels();
        return {};
    });
    set("getChannelsPlaying", [](const Values&) -> Values { return {Value(intList(getChannelsPlaying()))}; });
    set("pauseSound", [](const Values& a) -> Values {
        pauseSound(arg(a, 0));
        return {};
    });
    set("resumeSound", [](const Values& a) -> Values {
        resumeSound(arg(a, 0));
        return {};
    });
    set("setSoundVolume", [](const Values& a) -> Values {
        setSoundVolume(arg(a, 0), arg(a, 1));
        return {};
    });
    set("stopWithFadeOut",
        [](const Values& a) -> Values { return answer(stopWithFadeOut(arg(a, 0), arg(a, 1), arg(a, 2).truthy())); });
    set("stopSound", [](const Values& a) -> Values { return answer(stopSound(arg(a, 0), arg(a, 1).truthy())); });
    set("stopGroup", [](const Values& a) -> Values {
        stopGroup(arg(a, 0), arg(a, 1).truthy());
        return {};
    });
    set("pauseGroup", [](const Values& a) -> Values {
        pauseGroup(arg(a, 0));
        return {};
    });
    set("resumeGroup", [](const Values& a) -> Values {
        resumeGroup(arg(a, 0));
        return {};
    });
    set("stopBgm", [](const Values& a) -> Values { return answer(std::optional(stopBgm(arg(a, 0).truthy()))); });
    set("stopSfx", [](const Values& a) -> Values { return answer(std::optional(stopSfx(arg(a, 0).truthy()))); });
    set("stopAll", [](const Values& a) -> Values { return answer(std::optional(stopAll(arg(a, 0).truthy()))); });
    set("initEnableBgm", [](const Values&) -> Values { return {Value(initEnableBgm())}; });
    set("getEnableBgm", [](const Values&) -> Values { return {Value(getEnableBgm())}; });
    set("setEnableBgm", [](const Values& a) -> Values {
        setEnableBgm(arg(a, 0).truthy(), arg(a, 1).truthy());
        return {};
    });
    set("initEnableSfx", [](const Values&) -> Values { return {Value(initEnableSfx())}; });
    set("getEnableSfx", [](const Values&) -> Values { return {Value(getEnableSfx())}; });
    set("setEnableSfx", [](const Values& a) -> Values {
        setEnableSfx(arg(a, 0).truthy(), arg(a, 1).truthy());
        return {};
    });
    set("muteGroup", [](const Values& a) -> Values {
        muteGroup(arg(a, 0), arg(a, 1).truthy());
        return {};
    });
    set("unmuteGroup", [](const Values& a) -> Values {
        unmuteGroup(arg(a, 0));
        return {};
    });
    set("isGroupMuted", [](const Values& a) -> Values {
        // Answers true or no value, so a dynamic caller should test for truth and not compare with
        // false.
        if (isGroupMuted(arg(a, 0))) return {Value(true)};
        return {};
    });
    return Value(m);
}

void defineModule(const std::string& libPath) {
    // Registers a factory and sets nothing up itself. The service is loaded when the factory calls
    // makeModule(), or earlier if another function here is used first.
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKAudio
