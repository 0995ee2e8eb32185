#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qkskeleton/bonekit/Attachment.hpp"
#include "qkskeleton/bonekit/Event.hpp"

namespace bonekit {

class Bone;
class Skeleton;

// Where event timelines put the events they fire; the events belong to the timelines.
using FiredEvents = std::vector<const Event*>;

// The lastTime of a track entry that has not been applied yet. An application from it is not a loop
// wrap: it fires what is keyed in [0, time].
inline constexpr double kNotApplied = -1;

// The remainder of time by duration that takes the sign of the divisor: in [0, duration) for a
// positive duration.
double loopTime(double time, double duration);

// One keyed property over time. Key times ascend; keys count from 0. `apply` writes the keyed value
// into the skeleton, weighted by alpha for crossfades; a timeline whose target the skeleton lacks
// (a name the file did not match, or another skeleton's data) does nothing.
class Timeline {
public:
    virtual ~Timeline() = default;
    virtual void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents,
                       double alpha) const = 0;
    virtual int getFrameCount() const = 0;
    // The time of the last key.
    virtual double getDuration() const = 0;
};

// The base of timelines whose values change along a curve from each key to the next.
class CurveTimeline : public Timeline {
public:
    enum CurveType { Linear = 0, Stepped = 1, Bezier = 2 };
    static constexpr int kBezierSegments = 10;
    static constexpr int kBezierSize = 19;  // the type, then 9 inner sample points (x, y)

    explicit CurveTimeline(int frameCount);

    void setLinear(int key);
    void setStepped(int key);
    // A cubic Bezier from (0, 0) to (1, 1) with the two control points, sampled in 10 segments.
    void setCurve(int key, double cx1, double cy1, double cx2, double cy2);
    // The curved fraction of the way from key to key + 1 for a linear fraction.
    double getCurvePercent(int key, double percent) const;
    int getCurveType(int key) const;

    // One block of kBezierSize values per key, from key * kBezierSize.
    std::vector<double> curves;
};

class RotateTimeline : public CurveTimeline {
public:
    static constexpr int kEntries = 2;  // time, angle
    explicit RotateTimeline(int frameCount);
    void setFrame(int key, double time, double angle);
    int getFrameCount() const override;
    double getDuration() const override;
    void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents, double alpha) const override;

    int boneIndex = -1;
    std::vector<double> frames;
};

class TranslateTimeline : public CurveTimeline {
public:
    static constexpr int kEntries = 3;  // time, x, y
    explicit TranslateTimeline(int frameCount);
    void setFrame(int key, double time, double x, double y);
    int getFrameCount() const override;
    double getDuration() const override;
    void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents, double alpha) const override;

    int boneIndex = -1;
    std::vector<double> frames;

protected:
    // The keyed (x, y) at time; false before the first key.
    bool keyedValues(double time, double& x, double& y) const;
};

// Keys are factors on the setup scale.
class ScaleTimeline : public TranslateTimeline {
public:
    explicit ScaleTimeline(int frameCount);
    void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents, double alpha) const override;
};

class ColorTimeline : public CurveTimeline {
public:
    static constexpr int kEntries = 5;  // time, r, g, b, a
    explicit ColorTimeline(int frameCount);
    void setFrame(int key, double time, double r, double g, double b, double a);
    int getFrameCount() const override;
    double getDuration() const override;
    void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents, double alpha) const override;

    int slotIndex = -1;
    std::vector<double> frames;
};

class AttachmentTimeline : public Timeline {
public:
    explicit AttachmentTimeline(int frameCount);
    // No name clears the slot when the key applies.
    void setFrame(int key, double time, std::optional<std::string> attachmentName);
    int getFrameCount() const override;
    double getDuration() const override;
    void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents, double alpha) const override;

    std::string slotName;
    std::vector<double> frames;
    std::vector<std::optional<std::string>> attachmentNames;
};

class EventTimeline : public Timeline {
public:
    explicit EventTimeline(int frameCount);
    void setFrame(int key, double time, Event event);
    int getFrameCount() const override;
    double getDuration() const override;
    // Fires the events keyed in (lastTime, time]; a wrap (time < lastTime) fires what lies after
    // lastTime first. Nothing without firedEvents.
    void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents, double alpha) const override;

    std::vector<double> frames;
    std::vector<std::optional<Event>> events;  // one per key; a key never set fires nothing
};

class DrawOrderTimeline : public Timeline {
public:
    explicit DrawOrderTimeline(int frameCount);
    // drawOrder: the slot position (from 0) drawn at each place, one per slot; nothing restores the
    // setup order.
    void setFrame(int key, double time, std::optional<std::vector<int>> drawOrder);
    int getFrameCount() const override;
    double getDuration() const override;
    void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents, double alpha) const override;

    std::vector<double> frames;
    std::vector<std::optional<std::vector<int>>> drawOrders;
};

// Free-form deformation: keyed vertex values of one mesh attachment on one slot.
class FfdTimeline : public CurveTimeline {
public:
    explicit FfdTimeline(int frameCount);
    void setFrame(int key, double time, std::vector<double> vertices);
    int getFrameCount() const override;
    double getDuration() const override;
    void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents, double alpha) const override;

    int slotIndex = -1;
    const Attachment* attachment = nullptr;
    std::vector<double> frames;
    std::vector<std::vector<double>> frameVertices;
};

class IkConstraintTimeline : public CurveTimeline {
public:
    static constexpr int kEntries = 3;  // time, mix, bend direction
    explicit IkConstraintTimeline(int frameCount);
    void setFrame(int key, double time, double mix, int bendDirection);
    int getFrameCount() const override;
    double getDuration() const override;
    void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents, double alpha) const override;

    int ikConstraintIndex = -1;
    std::vector<double> frames;
};

class FlipXTimeline : public Timeline {
public:
    static constexpr int kEntries = 2;  // time, flip (0 or 1)
    explicit FlipXTimeline(int frameCount);
    void setFrame(int key, double time, bool flip);
    int getFrameCount() const override;
    double getDuration() const override;
    void apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents, double alpha) const override;

    int boneIndex = -1;
    std::vector<double> frames;

protected:
    virtual void setFlip(Bone& bone, bool flip) const;
};

class FlipYTimeline : public FlipXTimeline {
public:
    explicit FlipYTimeline(int frameCount);

protected:
    void setFlip(Bone& bone, bool flip) const override;
};

// A named set of timelines. Owned by its SkeletonData.
class Animation {
public:
    Animation(std::string name, std::vector<std::unique_ptr<Timeline>> timelines, double duration);
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Applies every timeline in order with alpha 1. With loop and a duration above 0, time and
    // lastTime are reduced by `loopTime` first; lastTime kNotApplied stays as it is.
    void apply(Skeleton& skeleton, double lastTime, double time, bool loop, FiredEvents* firedEvents) const;
    // The same with the given alpha.
    void mix(Skeleton& skeleton, double lastTime, double time, bool loop, FiredEvents* firedEvents, double alpha) const;

    std::string name;
    std::vector<std::unique_ptr<Timeline>> timelines;
    double duration;
};

}  // namespace bonekit
