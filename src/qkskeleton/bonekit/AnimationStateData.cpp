/*
 * Keeps crossfade times in a two-level map, from name and then to name, with one default for pairs
 * that were not set.
 */
#include "qkskeleton/bonekit/AnimationStateData.hpp"

#include <cmath>

#include "platform/Error.hpp"

namespace bonekit {

AnimationStateData::AnimationStateData(std::shared_ptr<const SkeletonData> skeletonData)
    : skeletonData(std::move(skeletonData)) {
    if (!this->skeletonData) throw qk::Error("skeletonData cannot be nil");
}

void AnimationStateData::setMix(const std::string& fromName, const std::string& toName, double seconds) {
    // An infinite mix would hold the fade at 0 for good, since mixTime is divided by it.
    if (!std::isfinite(seconds))
        throw qk::Error("AnimationStateData: the mix from " + fromName + " to " + toName + " is not a finite number");
    // One direction only: setting walk to run leaves run to walk at the default. Setting a pair
    // again overwrites it.
    animationToMixTime[fromName][toName] = seconds;
}

double AnimationStateData::getMix(std::string_view fromName, std::string_view toName) const {
    auto from = animationToMixTime.find(fromName);
    if (from == animationToMixTime.end()) return defaultMix;
    auto to = from->second.find(toName);
    return to == from->second.end() ? defaultMix : to->second;
}

}  // namespace bonekit
