#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "qkskeleton/bonekit/SkeletonData.hpp"

namespace bonekit {

// The crossfade time for each pair of animations of one skeleton data; shared by the animation
// states of one skeleton object.
class AnimationStateData {
public:
    // Raises qk::Error "skeletonData cannot be nil" for null data.
    explicit AnimationStateData(std::shared_ptr<const SkeletonData> skeletonData);

    // Raises qk::Error for seconds that are not a finite number.
    void setMix(const std::string& fromName, const std::string& toName, double seconds);
    // The stored seconds, else `defaultMix`.
    double getMix(std::string_view fromName, std::string_view toName) const;

    std::shared_ptr<const SkeletonData> skeletonData;
    std::map<std::string, std::map<std::string, double, std::less<>>, std::less<>> animationToMixTime;
    double defaultMix = 0;
};

}  // namespace bonekit
