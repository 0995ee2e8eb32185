/*
 * Poses a skeleton from keyed timelines. Animation::mix folds the last and the current time into
 * the loop and hands both to its timelines, which look up their keys and write straight into
 * bones, slots, constraints or the draw order. Alpha moves continuous values part of the way from
 * the present pose to the keyed one, so what the skeleton held before matters. Attachments, events
 * and flips look at the span between the two times instead, and read a current time below the last
 * one as a wrapped loop.
 */
#include "qkskeleton/bonekit/Animation.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Error.hpp"
#include "qkskeleton/bonekit/Skeleton.hpp"

namespace bonekit {

namespace {

// Application time of the extra pass that lets keys not yet passed before a loop wrapped take effect.
constexpr double kPastTheEnd = 999999;

// Brings degrees into [-180, 180] the way repeated subtraction or addition of 360 would, without
// looping (an absurd angle in a file must not hang the frame).
double wrapDegrees(double degrees) {
    // The rounding up counts the whole turns needed: 190 gives -170, 540 gives 180 with one turn,
    // and 541 needs two and gives -179.
    if (degrees > 180) return degrees - 360 * std::ceil((degrees - 180) / 360);
    if (degrees < -180) return degrees + 360 * std::ceil((-180 - degrees) / 360);
    return degrees;
}

// Keys lie flat in one array, `entries` numbers per key with the time first, so key k starts at k
// * entries.
int keyCount(const std::vector<double>& frames, int entries) { return static_cast<int>(frames.size()) / entries; }

// The first key (from 1) whose time is greater than time, among keys 1 to count - 1. Only asked when
// the first key's time <= time < the last key's, so such a key exists.
int nextKey(const std::vector<double>& frames, int entries, double time) {
    const int count = keyCount(frames, entries);
    int low = 1, high = count - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        // The answer stays within low to high throughout. The comparison is strict, so keys at
        // exactly `time` count as passed: with times 0, 1, 1, 2 and time 1 the result is key 3.
        if (frames[static_cast<std::size_t>(middle * entries)] > time) high = middle;
        else low = middle + 1;
    }
    return low;
}

// The key in force at time for timelines without curves: the last when it is passed, else the one
// before the next key.
int keyInForce(const std::vector<double>& frames, int entries, double time) {
    const int count = keyCount(frames, entries);
    // Handling the passed last key first keeps nextKey within its precondition, and also covers a
    // timeline of a single key, for which there is no next one.
    if (time >= frames[static_cast<std::size_t>((count - 1) * entries)]) return count - 1;
    return nextKey(frames, entries, time) - 1;
}

// Between keys: the index of the next key and the curved percent of the way from the previous one.
int interpolationKey(const CurveTimeline& timeline, const std::vector<double>& frames, int entries, double time,
                     double& percent) {
    const int next = nextKey(frames, entries, time);
    const double previousTime = frames[static_cast<std::size_t>((next - 1) * entries)];
    const double nextTime = frames[static_cast<std::size_t>(next * entries)];
    // The next key is strictly later than `time` and the previous one is not, so with ascending
    // keys the divisor is above zero even where several keys share a time.
    percent = std::clamp((time - previousTime) / (nextTime - previousTime), 0.0, 1.0);
    // A curve belongs to the key it starts from, hence next - 1.
    percent = timeline.getCurvePercent(next - 1, percent);
    return next;
}

template <class T>
T* at(const std::vector<std::unique_ptr<T>>& list, int index) {
    // An index outside the list gives null, which the timelines take as nothing to do, so an
    // animation with more bones or slots than the skeleton does not read past the end.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

void checkKey(int key, int count) {
    if (key < 0 || key >= count) throw qk::Error("Timeline: key " + std::to_string(key) + " is out of range");
}

}  // namespace

// Remainder that takes the sign of the duration, so for a positive duration the result is in [0,
// duration): with duration 1, a time of 2.5 gives 0.5, -0.25 gives 0.75 and 1 gives 0. A duration
// of zero would give NaN; mix keeps that out.
double loopTime(double time, double duration) {
    double remainder = std::fmod(time, duration);
    if (remainder != 0 && (remainder < 0) != (duration < 0)) remainder += duration;
    // A tiny negative time plus the duration rounds to the duration itself, which is not in range.
    if (remainder == duration) remainder = 0;
    return remainder;
}

// Curves.

CurveTimeline::CurveTimeline(int frameCount)
    : curves(static_cast<std::size_t>(std::max(frameCount, 0)) * kBezierSize, 0) {}

void CurveTimeline::setLinear(int key) {
    checkKey(key, static_cast<int>(curves.size() / kBezierSize));
    // Only the type is written. Points left from an earlier setCurve stay in the array, but
    // getCurvePercent returns before reading them.
    curves[static_cast<std::size_t>(key) * kBezierSize] = Linear;
}

void CurveTimeline::setStepped(int key) {
    checkKey(key, static_cast<int>(curves.size() / kBezierSize));
    curves[static_cast<std::size_t>(key) * kBezierSize] = Stepped;
}

// Samples the cubic from (0, 0) to (1, 1) with the two given control points at equal steps of its
// parameter. The polynomial is evaluated by forward differences: the value, its first and its
// second difference are advanced by additions alone, the third being constant for a cubic.
void CurveTimeline::setCurve(int key, double cx1, double cy1, double cx2, double cy2) {
    checkKey(key, static_cast<int>(curves.size() / kBezierSize));
    const double step = 1.0 / kBezierSegments, step2 = step * step, step3 = step2 * step;
    const double pre1 = 3 * step, pre2 = 3 * step2, pre4 = 6 * step2, pre5 = 6 * step3;
    const double tmp1x = -cx1 * 2 + cx2, tmp1y = -cy1 * 2 + cy2;
    const double tmp2x = (cx1 - cx2) * 3 + 1, tmp2y = (cy1 - cy2) * 3 + 1;
    double dfx = cx1 * pre1 + tmp1x * pre2 + tmp2x * step3;
    double dfy = cy1 * pre1 + tmp1y * pre2 + tmp2y * step3;
    double ddfx = tmp1x * pre4 + tmp2x * pre5, ddfy = tmp1y * pre4 + tmp2y * pre5;
    const double dddfx = tmp2x * pre5, dddfy = tmp2y * pre5;
    std::size_t i = static_cast<std::size_t>(key) * kBezierSize;
    curves[i++] = Bezier;
    double x = dfx, y = dfy;
    // One point fewer than there are segments is stored, because the end (1, 1) is known and
    // getCurvePercent supplies it.
    for (int n = 0; n < kBezierSegments - 1; ++n) {
        curves[i++] = x;
        curves[i++] = y;
        // The order of the additions matters: each difference has to take in the next higher one
        // before that one moves on. With cx1 = cx2 = 0, x is the parameter cubed; in units of
        // step3 it runs 1, 8, 27 while dfx runs 1, 7, 19 and ddfx 6, 12, 18.
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

int CurveTimeline::getCurveType(int key) const {
    checkKey(key, static_cast<int>(curves.size() / kBezierSize));
    return static_cast<int>(curves[static_cast<std::size_t>(key) * kBezierSize]);
}

// Maps the linear share of the way between two keys to the curved one by finding the stored
// segment that holds `percent` on the x axis and interpolating y within it.
double CurveTimeline::getCurvePercent(int key, double percent) const {
    const int type = getCurveType(key);
    if (type == Linear) return percent;
    // Zero keeps the value of the previous key until the next key is reached.
    if (type == Stepped) return 0;
    std::size_t i = static_cast<std::size_t>(key) * kBezierSize + 1;
    const std::size_t end = i + (kBezierSegments - 1) * 2;
    double previousX = 0, previousY = 0;
    for (; i < end; i += 2) {
        const double x = curves[i], y = curves[i + 1];
        if (x >= percent) {
            // Happens when percent is 0 and the first stored x is 0 as well; the division below
            // would then be by zero.
            if (x == previousX) return y;
            // Between the points (0.2, 0.1) and (0.4, 0.5), a percent of 0.25 gives 0.1 + 0.4 *
            // 0.05 / 0.2 = 0.2.
            return previousY + (y - previousY) * (percent - previousX) / (x - previousX);
        }
        previousX = x;
        previousY = y;
    }
    if (previousX >= 1) return previousY;
    // The last segment runs from the last stored point to (1, 1): from (0.9, 0.8), a percent of
    // 0.95 gives 0.9. The check above keeps the divisor from being zero.
    return previousY + (1 - previousY) * (percent - previousX) / (1 - previousX);
}

// Rotation.

RotateTimeline::RotateTimeline(int frameCount)
    : CurveTimeline(frameCount), frames(static_cast<std::size_t>(std::max(frameCount, 0)) * kEntries, 0) {}

// Neither sorts nor checks times. Here and in the other timelines keys have to be set in ascending
// time, since the key search and getDuration, which reads the last key's time, depend on it.
void RotateTimeline::setFrame(int key, double time, double angle) {
    checkKey(key, getFrameCount());
    frames[static_cast<std::size_t>(key) * kEntries] = time;
    frames[static_cast<std::size_t>(key) * kEntries + 1] = angle;
}

int RotateTimeline::getFrameCount() const { return keyCount(frames, kEntries); }
double RotateTimeline::getDuration() const { return frames.empty() ? 0 : frames[frames.size() - kEntries]; }

void RotateTimeline::apply(Skeleton& skeleton, double, double time, FiredEvents*, double alpha) const {
    Bone* bone = at(skeleton.bones, boneIndex);
    // Before the first key the bone is left as it is, not put back to its setup pose.
    if (!bone || frames.empty() || time < frames[0]) return;
    double amount;
    if (time >= frames[frames.size() - kEntries]) {
        // Keyed angles are offsets from the setup rotation. `amount` is the distance from the
        // bone's present rotation to the target, so that alpha can scale it.
        amount = bone->data->rotation + frames[frames.size() - 1] - bone->rotation;
    } else {
        double percent;
        const std::size_t next = static_cast<std::size_t>(interpolationKey(*this, frames, kEntries, time, percent));
        const double previousAngle = frames[(next - 1) * kEntries + 1];
        // Turns the short way between keys: from 170 to -170 the raw difference of -340 becomes
        // 20, and halfway the angle is 180 instead of 0.
        const double turn = wrapDegrees(frames[next * kEntries + 1] - previousAngle);
        amount = bone->data->rotation + (previousAngle + turn * percent) - bone->rotation;
    }
    // Wrapping before scaling makes a mix take the short way as well. With setup 10, a keyed 30
    // and a present rotation of 0, alpha 0.5 adds 20 of the 40 degrees. The rotation itself is not
    // wrapped and may leave the range of one turn.
    bone->rotation += wrapDegrees(amount) * alpha;
}

// Translation and scale.

TranslateTimeline::TranslateTimeline(int frameCount)
    : CurveTimeline(frameCount), frames(static_cast<std::size_t>(std::max(frameCount, 0)) * kEntries, 0) {}

void TranslateTimeline::setFrame(int key, double time, double x, double y) {
    checkKey(key, getFrameCount());
    const std::size_t i = static_cast<std::size_t>(key) * kEntries;
    frames[i] = time;
    frames[i + 1] = x;
    frames[i + 2] = y;
}

int TranslateTimeline::getFrameCount() const { return keyCount(frames, kEntries); }
double TranslateTimeline::getDuration() const { return frames.empty() ? 0 : frames[frames.size() - kEntries]; }

// Shared by translation and scale. On false, x and y are left unset, so callers must look at the
// result before reading them.
bool TranslateTimeline::keyedValues(double time, double& x, double& y) const {
    if (frames.empty() || time < frames[0]) return false;
    // From the last key on its values hold; x and y are the final two numbers of the array.
    if (time >= frames[frames.size() - kEntries]) {
        x = frames[frames.size() - 2];
        y = frames[frames.size() - 1];
        return true;
    }
    double percent;
    const std::size_t next = static_cast<std::size_t>(interpolationKey(*this, frames, kEntries, time, percent));
    const std::size_t previous = (next - 1) * kEntries;
    x = frames[previous + 1] + (frames[next * kEntries + 1] - frames[previous + 1]) * percent;
    y = frames[previous + 2] + (frames[next * kEntries + 2] - frames[previous + 2]) * percent;
    return true;
}

void TranslateTimeline::apply(Skeleton& skeleton, double, double time, FiredEvents*, double alpha) const {
    Bone* bone = at(skeleton.bones, boneIndex);
    double x, y;
    if (!bone || !keyedValues(time, x, y)) return;
    // Keyed positions are offsets from the setup position: with setup 5, a keyed 10 and the bone
    // at 5, alpha 0.5 moves it to 10, halfway to 15.
    bone->x += (bone->data->x + x - bone->x) * alpha;
    bone->y += (bone->data->y + y - bone->y) * alpha;
}

ScaleTimeline::ScaleTimeline(int frameCount) : TranslateTimeline(frameCount) {}

void ScaleTimeline::apply(Skeleton& skeleton, double, double time, FiredEvents*, double alpha) const {
    Bone* bone = at(skeleton.bones, boneIndex);
    double x, y;
    if (!bone || !keyedValues(time, x, y)) return;
    // Keyed scales are factors on the setup scale, so a key of 1 means the setup scale. With setup
    // 2, a keyed 1.5 and the bone at 2, the target is 3 and alpha 0.5 gives 2.5.
    bone->scaleX += (bone->data->scaleX * x - bone->scaleX) * alpha;
    bone->scaleY += (bone->data->scaleY * y - bone->scaleY) * alpha;
}

// Colour.

ColorTimeline::ColorTimeline(int frameCount)
    : CurveTimeline(frameCount), frames(static_cast<std::size_t>(std::max(frameCount, 0)) * kEntries, 0) {}

void ColorTimeline::setFrame(int key, double time, double r, double g, double b, double a) {
    checkKey(key, getFrameCount());
    const std::size_t i = static_cast<std::size_t>(key) * kEntries;
    frames[i] = time;
    frames[i + 1] = r;
    frames[i + 2] = g;
    frames[i + 3] = b;
    frames[i + 4] = a;
}

int ColorTimeline::getFrameCount() const { return keyCount(frames, kEntries); }
double ColorTimeline::getDuration() const { return frames.empty() ? 0 : frames[frames.size() - kEntries]; }

// Colours are keyed as final values, unlike positions and scales: the slot's setup colour plays no
// part here.
void ColorTimeline::apply(Skeleton& skeleton, double, double time, FiredEvents*, double alpha) const {
    Slot* slot = at(skeleton.slots, slotIndex);
    if (!slot || frames.empty() || time < frames[0]) return;
    double color[4];
    if (time >= frames[frames.size() - kEntries]) {
        // The last four numbers of the array are the last key's r, g, b and a.
        for (int c = 0; c < 4; ++c) color[c] = frames[frames.size() - 4 + static_cast<std::size_t>(c)];
    } else {
        double percent;
        const std::size_t next = static_cast<std::size_t>(interpolationKey(*this, frames, kEntries, time, percent));
        const std::size_t previous = (next - 1) * kEntries;
        for (std::size_t c = 0; c < 4; ++c) {
            const double from = frames[previous + 1 + c];
            color[c] = from + (frames[next * kEntries + 1 + c] - from) * percent;
        }
    }
    if (alpha < 1) {
        slot->r += (color[0] - slot->r) * alpha;
        slot->g += (color[1] - slot->g) * alpha;
        slot->b += (color[2] - slot->b) * alpha;
        slot->a += (color[3] - slot->a) * alpha;
    } else {
        slot->setColor(color[0], color[1], color[2], color[3]);
    }
}

// Attachments.

AttachmentTimeline::AttachmentTimeline(int frameCount)
    : frames(static_cast<std::size_t>(std::max(frameCount, 0)), 0),
      attachmentNames(static_cast<std::size_t>(std::max(frameCount, 0))) {}

// An empty name is a key of its own: it clears the slot's attachment.
void AttachmentTimeline::setFrame(int key, double time, std::optional<std::string> attachmentName) {
    checkKey(key, getFrameCount());
    frames[static_cast<std::size_t>(key)] = time;
    attachmentNames[static_cast<std::size_t>(key)] = std::move(attachmentName);
}

int AttachmentTimeline::getFrameCount() const { return static_cast<int>(frames.size()); }
double AttachmentTimeline::getDuration() const { return frames.empty() ? 0 : frames.back(); }

// Acts when a key has newly come into force, not on every call, so an attachment set by other code
// stays until the next key is passed. Alpha has no influence, because a swap cannot be done in
// part.
void AttachmentTimeline::apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents,
                               double alpha) const {
    if (frames.empty()) return;
    if (time < frames[0]) {
        // The loop wrapped and the new round has not reached its first key. The pass to the far
        // end still applies a key skipped at the end of the old round: with keys at 0.5 and 0.9,
        // going from 0.8 to 0.1 applies the one at 0.9.
        if (time < lastTime) apply(skeleton, lastTime, kPastTheEnd, nullptr, 0);
        return;
    }
    // After a wrap the keys of the new round count as not yet passed; with the old last time the
    // check below would turn them away.
    if (time < lastTime) lastTime = -1;
    const std::size_t key = static_cast<std::size_t>(keyInForce(frames, 1, time));
    // The key in force was already handled by an earlier call: a key at 0.5 does nothing on a step
    // from 0.6 to 0.7.
    if (frames[key] < lastTime) return;
    Slot* slot = skeleton.findSlot(slotName);
    if (!slot) return;
    const std::optional<std::string>& name = attachmentNames[key];
    if (!name) {
        slot->setAttachment(nullptr);
    } else if (!slot->attachment || slot->attachment->name != *name) {
        slot->setAttachment(skeleton.getAttachment(slot->data->index, *name));
    }
}

// Events.

EventTimeline::EventTimeline(int frameCount)
    : frames(static_cast<std::size_t>(std::max(frameCount, 0)), 0),
      events(static_cast<std::size_t>(std::max(frameCount, 0))) {}

void EventTimeline::setFrame(int key, double time, Event event) {
    checkKey(key, getFrameCount());
    frames[static_cast<std::size_t>(key)] = time;
    events[static_cast<std::size_t>(key)] = std::move(event);
}

int EventTimeline::getFrameCount() const { return static_cast<int>(frames.size()); }
double EventTimeline::getDuration() const { return frames.empty() ? 0 : frames.back(); }

// Fires the keys later than lastTime and up to and including time, so consecutive calls do not
// fire a key twice. Without a list to collect into there is nothing to do.
void EventTimeline::apply(Skeleton& skeleton, double lastTime, double time, FiredEvents* firedEvents,
                          double alpha) const {
    if (!firedEvents || frames.empty()) return;
    const int count = getFrameCount();
    if (lastTime > time) {
        // On a wrap the rest of the old round fires first, then the new round from its start. With
        // keys at 0, 0.5 and 0.9, a step from 0.8 to 0.1 fires 0.9 and then 0.
        apply(skeleton, lastTime, kPastTheEnd, firedEvents, alpha);
        lastTime = -1;
    } else if (lastTime >= frames.back()) {
        // All keys have been passed already. Returning here also keeps nextKey within its
        // precondition.
        return;
    }
    if (time < frames[0]) return;
    int key;
    if (lastTime < frames[0]) {
        // nextKey counts from key 1, so the first key needs its own case.
        key = 0;
    } else {
        key = nextKey(frames, 1, lastTime);
        const double keyTime = frames[static_cast<std::size_t>(key)];
        while (key > 0 && frames[static_cast<std::size_t>(key - 1)] == keyTime) --key;
    }
    // A long step can pass several keys, which fire in key order; keys without an event are
    // skipped. The list receives pointers into this timeline, valid only as long as it lives and
    // its events are not replaced.
    for (; key < count && time >= frames[static_cast<std::size_t>(key)]; ++key)
        if (const auto& event = events[static_cast<std::size_t>(key)]) firedEvents->push_back(&*event);
}

// Draw order.

DrawOrderTimeline::DrawOrderTimeline(int frameCount)
    : frames(static_cast<std::size_t>(std::max(frameCount, 0)), 0),
      drawOrders(static_cast<std::size_t>(std::max(frameCount, 0))) {}

void DrawOrderTimeline::setFrame(int key, double time, std::optional<std::vector<int>> drawOrder) {
    checkKey(key, getFrameCount());
    frames[static_cast<std::size_t>(key)] = time;
    drawOrders[static_cast<std::size_t>(key)] = std::move(drawOrder);
}

int DrawOrderTimeline::getFrameCount() const { return static_cast<int>(frames.size()); }
double DrawOrderTimeline::getDuration() const { return frames.empty() ? 0 : frames.back(); }

// Sets the order in force on every call, whatever the last time was, and ignores alpha, since an
// order cannot be blended.
void DrawOrderTimeline::apply(Skeleton& skeleton, double, double time, FiredEvents*, double) const {
    if (frames.empty() || time < frames[0]) return;
    const std::optional<std::vector<int>>& order = drawOrders[static_cast<std::size_t>(keyInForce(frames, 1, time))];
    std::vector<Slot*>& drawOrder = skeleton.drawOrder;
    // A key without an order restores the setup order, which is that of the skeleton's slots.
    if (!order) {
        drawOrder.resize(skeleton.slots.size());
        for (std::size_t i = 0; i < skeleton.slots.size(); ++i) drawOrder[i] = skeleton.slots[i].get();
        return;
    }
    // The reader checks each order against its skeleton; one built for another skeleton is not used.
    if (order->size() > drawOrder.size()) return;
    // Every index is looked at before the first write, so a refused order leaves the present one
    // whole.
    for (int slotIndex : *order)
        if (!at(skeleton.slots, slotIndex)) return;
    for (std::size_t i = 0; i < order->size(); ++i)
        drawOrder[i] = skeleton.slots[static_cast<std::size_t>((*order)[i])].get();
}

// Deformation.

FfdTimeline::FfdTimeline(int frameCount)
    : CurveTimeline(frameCount),
      frames(static_cast<std::size_t>(std::max(frameCount, 0)), 0),
      frameVertices(static_cast<std::size_t>(std::max(frameCount, 0))) {}

void FfdTimeline::setFrame(int key, double time, std::vector<double> vertices) {
    checkKey(key, getFrameCount());
    frames[static_cast<std::size_t>(key)] = time;
    frameVertices[static_cast<std::size_t>(key)] = std::move(vertices);
}

int FfdTimeline::getFrameCount() const { return static_cast<int>(frames.size()); }
double FfdTimeline::getDuration() const { return frames.empty() ? 0 : frames.back(); }

void FfdTimeline::apply(Skeleton& skeleton, double, double time, FiredEvents*, double alpha) const {
    Slot* slot = at(skeleton.slots, slotIndex);
    // The deformation belongs to one attachment, compared by address. While the slot shows another
    // one, its vertices are not touched.
    if (!slot || slot->attachment != attachment || frames.empty() || time < frames[0]) return;
    // The first key decides how many numbers are written; the minimums below protect against later
    // keys that hold fewer.
    const std::size_t count = frameVertices[0].size();
    std::vector<double>& vertices = slot->attachmentVertices;
    if (vertices.size() < count) {
        // A buffer that was too short holds no earlier deformation to blend from, so the keyed
        // values are taken in full instead of being mixed with zeros.
        vertices.assign(count, 0);
        alpha = 1;
    } else if (vertices.size() != count) {
        // A longer buffer was filled for some other number of vertices, so its contents are no
        // start for a blend either.
        alpha = 1;
    }
    // The buffer is not shrunk, so this count, not the vector's size, says how many numbers belong
    // to the deformation.
    slot->attachmentVerticesCount = static_cast<int>(count);
    if (time >= frames.back()) {
        const std::vector<double>& last = frameVertices.back();
        const std::size_t n = std::min(count, last.size());
        for (std::size_t i = 0; i < n; ++i)
            vertices[i] = alpha == 1 ? last[i] : vertices[i] + (last[i] - vertices[i]) * alpha;
        return;
    }
    double percent;
    const std::size_t next = static_cast<std::size_t>(interpolationKey(*this, frames, 1, time, percent));
    const std::vector<double>& from = frameVertices[next - 1];
    const std::vector<double>& to = frameVertices[next];
    const std::size_t n = std::min({count, from.size(), to.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const double keyed = from[i] + (to[i] - from[i]) * percent;
        vertices[i] = alpha == 1 ? keyed : vertices[i] + (keyed - vertices[i]) * alpha;
    }
}

// IK constraints.

IkConstraintTimeline::IkConstraintTimeline(int frameCount)
    : CurveTimeline(frameCount), frames(static_cast<std::size_t>(std::max(frameCount, 0)) * kEntries, 0) {}

void IkConstraintTimeline::setFrame(int key, double time, double mix, int bendDirection) {
    checkKey(key, getFrameCount());
    const std::size_t i = static_cast<std::size_t>(key) * kEntries;
    frames[i] = time;
    frames[i + 1] = mix;
    // Kept as a double beside time and mix, and cast back to int in apply.
    frames[i + 2] = bendDirection;
}

int IkConstraintTimeline::getFrameCount() const { return keyCount(frames, kEntries); }
double IkConstraintTimeline::getDuration() const { return frames.empty() ? 0 : frames[frames.size() - kEntries]; }

void IkConstraintTimeline::apply(Skeleton& skeleton, double, double time, FiredEvents*, double alpha) const {
    IkConstraint* constraint = at(skeleton.ikConstraints, ikConstraintIndex);
    if (!constraint || frames.empty() || time < frames[0]) return;
    if (time >= frames[frames.size() - kEntries]) {
        // The mix is blended by alpha, but the bend direction below is taken over at once, however
        // small alpha is.
        constraint->mix += (frames[frames.size() - 2] - constraint->mix) * alpha;
        constraint->bendDirection = static_cast<int>(frames[frames.size() - 1]);
        return;
    }
    double percent;
    const std::size_t next = static_cast<std::size_t>(interpolationKey(*this, frames, kEntries, time, percent));
    const std::size_t previous = (next - 1) * kEntries;
    const double mix = frames[previous + 1] + (frames[next * kEntries + 1] - frames[previous + 1]) * percent;
    constraint->mix += (mix - constraint->mix) * alpha;
    // The direction comes from the previous key and changes only when the next key is reached;
    // interpolating between -1 and 1 would pass through 0, which is no direction.
    constraint->bendDirection = static_cast<int>(frames[previous + 2]);
}

// Flips.

FlipXTimeline::FlipXTimeline(int frameCount)
    : frames(static_cast<std::size_t>(std::max(frameCount, 0)) * kEntries, 0) {}

void FlipXTimeline::setFrame(int key, double time, bool flip) {
    checkKey(key, getFrameCount());
    frames[static_cast<std::size_t>(key) * kEntries] = time;
    frames[static_cast<std::size_t>(key) * kEntries + 1] = flip ? 1 : 0;
}

int FlipXTimeline::getFrameCount() const { return keyCount(frames, kEntries); }
double FlipXTimeline::getDuration() const { return frames.empty() ? 0 : frames[frames.size() - kEntries]; }

// Follows the pattern of AttachmentTimeline: a flip is set when its key comes into force, and a
// wrap first catches up on the end of the old round. Both axes share this code; setFlip decides
// which one is written.
void FlipXTimeline::apply(Skeleton& skeleton, double lastTime, double time, FiredEvents*, double) const {
    Bone* bone = at(skeleton.bones, boneIndex);
    if (!bone || frames.empty()) return;
    if (time < frames[0]) {
        if (time < lastTime) apply(skeleton, lastTime, kPastTheEnd, nullptr, 0);
        return;
    }
    if (time < lastTime) lastTime = -1;
    // Multiplied by kEntries, so from here on `key` is a position in the array, not a key number.
    const std::size_t key = static_cast<std::size_t>(keyInForce(frames, kEntries, time)) * kEntries;
    if (frames[key] < lastTime) return;
    setFlip(*bone, frames[key + 1] != 0);
}

void FlipXTimeline::setFlip(Bone& bone, bool flip) const { bone.flipX = flip; }

FlipYTimeline::FlipYTimeline(int frameCount) : FlipXTimeline(frameCount) {}

// The only difference from the x timeline; search and wrap handling are inherited.
void FlipYTimeline::setFlip(Bone& bone, bool flip) const { bone.flipY = flip; }

// Animation.

Animation::Animation(std::string name, std::vector<std::unique_ptr<Timeline>> timelines, double duration)
    : name(std::move(name)), timelines(std::move(timelines)), duration(duration) {}

void Animation::apply(Skeleton& skeleton, double lastTime, double time, bool loop, FiredEvents* firedEvents) const {
    mix(skeleton, lastTime, time, loop, firedEvents, 1);
}

// Applies the timelines with weight alpha over the skeleton's present pose; 1 gives the keyed pose
// itself.
void Animation::mix(Skeleton& skeleton, double lastTime, double time, bool loop, FiredEvents* firedEvents,
                    double alpha) const {
    if (loop && duration > 0) {
        // Folding both times is what makes a wrap visible to the timelines: with duration 2, a
        // step from 1.9 to 2.1 reaches them as 1.9 to 0.1.
        time = loopTime(time, duration);
        // An entry's first application is no wrap: it fires what is keyed in [0, time].
        if (lastTime != kNotApplied) lastTime = loopTime(lastTime, duration);
    }
    // The stored order counts. At full alpha a later timeline overrides an earlier one on the same
    // value, and a deformation timeline sees the attachment that the timelines before it have set.
    for (const auto& timeline : timelines) timeline->apply(skeleton, lastTime, time, firedEvents, alpha);
}

}  // namespace bonekit
