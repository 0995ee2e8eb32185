#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "qkskeleton/bonekit/Animation.hpp"
#include "qkskeleton/bonekit/AnimationStateData.hpp"

namespace bonekit {

class Skeleton;
struct TrackEntry;
using TrackEntryPtr = std::shared_ptr<TrackEntry>;

// Listeners get the entry and its track index; complete listeners also the completion count, event
// listeners the event (valid for the call). For each happening the entry's own listener runs before
// the state's. Listeners may set, queue or clear animations on any track.
using TrackListener = std::function<void(const TrackEntryPtr& entry, int trackIndex)>;
using CompleteListener = std::function<void(const TrackEntryPtr& entry, int trackIndex, int loopCount)>;
using EventListener = std::function<void(const TrackEntryPtr& entry, int trackIndex, const Event& event)>;

// One playing or queued animation of a track.
struct TrackEntry {
    TrackEntryPtr next;      // queued after this one
    TrackEntryPtr previous;  // fading out while this one fades in
    const Animation* animation = nullptr;
    bool loop = false;
    double delay = 0;  // for a queued entry: seconds of the preceding entry's time before it starts
    double time = 0;
    double lastTime = kNotApplied;
    double endTime = 0;  // the animation's duration
    double timeScale = 1;
    double mixTime = 0;
    double mixDuration = 0;  // 0: no crossfade
    double mix = 1;          // weight of the animation
    TrackListener onStart, onEnd;
    CompleteListener onComplete;
    EventListener onEvent;
    // Set when its end listeners have run: an entry ends once, also when an end listener sets or
    // clears its own track.
    bool ended = false;
};

// Plays animations on numbered tracks (0 and up) of one skeleton: queues them, crossfades from one
// to the next, reports start, end, completion and events, and applies everything once per frame.
// It keeps its mix table (and so the skeleton data) alive.
class AnimationState {
public:
    // Raises qk::Error "data cannot be nil" for a null mix table.
    explicit AnimationState(std::shared_ptr<const AnimationStateData> data);

    // Advances every track by delta x timeScale: starts queued entries, clears finished ones.
    void update(double delta);
    // Poses the skeleton from every track, lowest first; delivers events and completions.
    void apply(Skeleton& skeleton);

    void clearTracks();
    void clearTrack(int trackIndex);
    // The animation of that name in the skeleton data, or null.
    const Animation* hasAnimation(std::string_view name) const;
    // Raise qk::Error "Animation not found: " + name when the data lacks it. A negative track index
    // raises qk::Error.
    TrackEntryPtr setAnimationByName(int trackIndex, std::string_view name, bool loop);
    TrackEntryPtr setAnimation(int trackIndex, const Animation* animation, bool loop);
    TrackEntryPtr addAnimationByName(int trackIndex, std::string_view name, bool loop, double delay = 0);
    // On an empty track this is `setAnimation` (the delay ignored). Otherwise the entry follows the
    // last one queued; a delay at or below 0 becomes delay + that entry's endTime - the mix between
    // them, so the crossfade ends when that entry ends.
    TrackEntryPtr addAnimation(int trackIndex, const Animation* animation, bool loop, double delay = 0);
    TrackEntryPtr getCurrent(int trackIndex) const;

    std::shared_ptr<const AnimationStateData> data;
    std::map<int, TrackEntryPtr> tracks;
    int maxTrack = -1;
    TrackListener onStart, onEnd;
    CompleteListener onComplete;
    EventListener onEvent;
    double timeScale = 1;

private:
    void setCurrent(int trackIndex, const TrackEntryPtr& entry);
    void notifyEnd(const TrackEntryPtr& entry, int trackIndex);
};

}  // namespace bonekit
