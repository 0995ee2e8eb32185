/*
 * Plays one current entry per numbered track, with a queue hanging off its next pointer and the
 * entry it replaced fading out in previous. Each frame expects update and then apply: update moves
 * the clocks, starts queued entries and clears finished ones, while apply poses the skeleton and
 * reports events and completions. The two meet in lastTime, which apply stores and the following
 * update reads to decide whether a track moves on. Replacing an entry goes through setCurrent and
 * removing one through clearTrack, and both run the end listeners.
 */
#include "qkskeleton/bonekit/AnimationState.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Error.hpp"
#include "qkskeleton/bonekit/Skeleton.hpp"

namespace bonekit {

namespace {

// Negative indices are refused because maxTrack uses -1 for "no tracks" and the walks run up to
// maxTrack.
void checkTrack(int trackIndex) {
    if (trackIndex < 0) throw qk::Error("AnimationState: track index " + std::to_string(trackIndex) + " is negative");
}

double mixBetween(const AnimationStateData& data, const Animation* from, const Animation* to) {
    // An entry without an animation has no name to look up, so the default mix stands in.
    if (!from || !to) return data.defaultMix;
    return data.getMix(from->name, to->name);
}

}  // namespace

// The parameter hides the member and has been moved from by the time the body runs, hence the
// check on this->data.
AnimationState::AnimationState(std::shared_ptr<const AnimationStateData> data) : data(std::move(data)) {
    if (!this->data) throw qk::Error("data cannot be nil");
}

void AnimationState::notifyEnd(const TrackEntryPtr& entry, int trackIndex) {
    if (entry->ended) return;
    // Set before the listeners run, so that one which clears or replaces this same track comes
    // back to the early return above instead of being called again.
    entry->ended = true;
    // Copies: a listener may replace the entry's or the state's listeners while it runs.
    if (TrackListener own = entry->onEnd) own(entry, trackIndex);
    if (TrackListener all = onEnd) all(entry, trackIndex);
}

// Listeners run while the tracks are walked; the walks therefore hold the entries they work on (a
// listener may replace or clear any track) and look each track up afresh, within the range of
// indices they started with.
void AnimationState::update(double delta) {
    delta *= timeScale;
    const int lastTrack = maxTrack;
    for (auto it = tracks.begin(); it != tracks.end() && it->first <= lastTrack;) {
        const int index = it->first;
        TrackEntryPtr current = it->second;
        current->time += delta * current->timeScale;
        if (current->previous) {
            // The fade runs on the clock of the outgoing entry: slowing that entry down also
            // stretches the crossfade.
            const double previousDelta = delta * current->previous->timeScale;
            current->previous->time += previousDelta;
            current->mixTime += previousDelta;
        }
        if (TrackEntryPtr next = current->next) {
            // Measured from the time last applied, so the queued entry keeps the overshoot: with a
            // delay of 2 and a lastTime of 2.1 it starts at 0.1. Before the first apply lastTime
            // is -1, which keeps an entry with a delay of 0 or more waiting.
            next->time = current->lastTime - next->delay;
            if (next->time >= 0) setCurrent(index, next);
        } else if (!current->loop && current->lastTime >= current->endTime) {
            clearTrack(index);
        }
        it = tracks.upper_bound(index);
    }
}

void AnimationState::apply(Skeleton& skeleton) {
    const int lastTrack = maxTrack;
    FiredEvents events;
    for (auto it = tracks.begin(); it != tracks.end() && it->first <= lastTrack;) {
        const int index = it->first;
        TrackEntryPtr current = it->second;
        events.clear();

        double time = current->time;
        const bool loop = current->loop;
        // Only the local copy is clamped; current->time runs on past the end, and the completion
        // test below relies on that.
        if (!loop && time > current->endTime) time = current->endTime;

        if (TrackEntryPtr previous = current->previous) {
            double previousTime = previous->time;
            if (!previous->loop && previousTime > previous->endTime) previousTime = previous->endTime;
            // Equal times and no event list: an entry that is fading out still poses the skeleton
            // but fires no events.
            previous->animation->apply(skeleton, previousTime, previousTime, previous->loop, nullptr);
            // With mix 1, a mixTime of 0.1 out of 0.4 gives an alpha of 0.25 over the pose just
            // written by the previous entry. At 1 the fade is over and the previous entry is let
            // go.
            double alpha = current->mixDuration > 0 ? current->mixTime / current->mixDuration * current->mix : 1;
            if (alpha >= 1) {
                alpha = 1;
                current->previous = nullptr;
            }
            current->animation->mix(skeleton, current->lastTime, time, loop, &events, alpha);
        } else if (current->mix == 1) {
            current->animation->apply(skeleton, current->lastTime, time, loop, &events);
        } else {
            current->animation->mix(skeleton, current->lastTime, time, loop, &events, current->mix);
        }

        // Events go out once this track's pose is written, and before its completion is reported.
        for (const Event* event : events) {
            if (EventListener own = current->onEvent) own(current, index, *event);
            if (EventListener all = onEvent) all(current, index, *event);
        }

        const double lastTime = current->lastTime;
        bool complete;
        if (loop) {
            // The first application is no wrap, whatever the duration: nothing has completed yet.
            if (lastTime == kNotApplied) complete = false;
            else if (current->endTime > 0)
                complete = loopTime(lastTime, current->endTime) > loopTime(time, current->endTime);
            else complete = true;
        } else {
            // True just for the application that reaches the end: the unclamped time stored below
            // puts lastTime at or past endTime from then on.
            complete = lastTime < current->endTime && current->endTime <= time;
        }
        current->lastTime = current->time;

        if (complete) {
            // The floor of 1/60 avoids dividing by a zero duration. A looped time of 4.1 with an
            // endTime of 2 reports 2.
            const int count = static_cast<int>(std::floor(time / std::max(current->endTime, 1.0 / 60)));
            if (CompleteListener own = current->onComplete) own(current, index, count);
            if (CompleteListener all = onComplete) all(current, index, count);
        }
        it = tracks.upper_bound(index);
    }
}

void AnimationState::clearTracks() {
    const int lastTrack = maxTrack;
    for (auto it = tracks.begin(); it != tracks.end() && it->first <= lastTrack;) {
        const int index = it->first;
        clearTrack(index);
        it = tracks.upper_bound(index);
    }
    // Also drops what end listeners set on tracks already passed or above lastTrack; those entries
    // get no end call.
    tracks.clear();
    maxTrack = -1;
}

void AnimationState::clearTrack(int trackIndex) {
    auto it = tracks.find(trackIndex);
    if (it == tracks.end()) return;
    TrackEntryPtr current = it->second;
    // Entries still queued behind this one go with it unannounced, and one fading out had its end
    // call when it was replaced.
    notifyEnd(current, trackIndex);
    // The listener may have changed the tracks; only the entry it was told about leaves.
    it = tracks.find(trackIndex);
    if (it != tracks.end() && it->second == current) tracks.erase(it);
    maxTrack = tracks.empty() ? -1 : tracks.rbegin()->first;
}

const Animation* AnimationState::hasAnimation(std::string_view name) const {
    return data->skeletonData->findAnimation(name);
}

TrackEntryPtr AnimationState::setAnimationByName(int trackIndex, std::string_view name, bool loop) {
    const Animation* animation = hasAnimation(name);
    if (!animation) throw qk::Error("Animation not found: " + std::string(name));
    return setAnimation(trackIndex, animation, loop);
}

TrackEntryPtr AnimationState::setAnimation(int trackIndex, const Animation* animation, bool loop) {
    checkTrack(trackIndex);
    if (!animation) throw qk::Error("AnimationState: animation cannot be nil");
    auto entry = std::make_shared<TrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    setCurrent(trackIndex, entry);
    return entry;
}

TrackEntryPtr AnimationState::addAnimationByName(int trackIndex, std::string_view name, bool loop, double delay) {
    const Animation* animation = hasAnimation(name);
    if (!animation) throw qk::Error("Animation not found: " + std::string(name));
    return addAnimation(trackIndex, animation, loop, delay);
}

TrackEntryPtr AnimationState::addAnimation(int trackIndex, const Animation* animation, bool loop, double delay) {
    checkTrack(trackIndex);
    if (!animation) throw qk::Error("AnimationState: animation cannot be nil");
    auto it = tracks.find(trackIndex);
    // With nothing playing there is no entry whose time the delay could count from.
    if (it == tracks.end()) return setAnimation(trackIndex, animation, loop);
    auto entry = std::make_shared<TrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    TrackEntryPtr last = it->second;
    while (last->next) last = last->next;
    last->next = entry;
    // After an entry of 2 seconds with a mix of 0.3, a delay of 0 becomes 1.7 and a delay of -0.5
    // becomes 1.2.
    if (delay <= 0) delay += last->endTime - mixBetween(*data, last->animation, animation);
    entry->delay = delay;
    return entry;
}

TrackEntryPtr AnimationState::getCurrent(int trackIndex) const {
    auto it = tracks.find(trackIndex);
    return it == tracks.end() ? nullptr : it->second;
}

void AnimationState::setCurrent(int trackIndex, const TrackEntryPtr& entry) {
    auto it = tracks.find(trackIndex);
    if (it != tracks.end()) {
        TrackEntryPtr current = it->second;
        // Detached before anything else, so that entries that have faded out do not pile up in a
        // chain behind each new one.
        TrackEntryPtr previous = std::move(current->previous);
        current->previous = nullptr;
        // The ending entry no longer leads anywhere: whatever was queued behind it is dropped, and a
        // queued entry that becomes current takes its own queue along.
        current->next = nullptr;
        notifyEnd(current, trackIndex);
        entry->mixDuration = mixBetween(*data, current->animation, entry->animation);
        // Without a positive mix the new entry takes over at once and nothing fades out.
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            // When the running fade is less than half done, for example 0.1 of 0.4, the older
            // entry still dominates the pose, so the new fade starts from it and the interrupted
            // entry is skipped.
            const bool ratherPrevious =
                previous && current->mixDuration > 0 && current->mixTime / current->mixDuration < 0.5;
            entry->previous = ratherPrevious ? previous : current;
        }
    }
    // An end listener above may have set another entry on this track; the entry being set now was
    // asked for first and takes the track.
    tracks[trackIndex] = entry;
    maxTrack = std::max(maxTrack, trackIndex);
    // Start listeners run after the entry is stored, so getCurrent already returns it to them
    // unless a listener changes the track.
    if (TrackListener own = entry->onStart) own(entry, trackIndex);
    if (TrackListener all = onStart) all(entry, trackIndex);
}

}  // namespace bonekit
