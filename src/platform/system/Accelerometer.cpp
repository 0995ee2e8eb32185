/*
 * Turns gravity samples and orientation names into global events dispatched on the runtime. A raw
 * sample enters through sensorGravity, which adds up changes and thins the stream by the loop's
 * clock, then passes to sendReading, which adds the time difference and shake flag. Calling
 * sendReading directly skips the thinning but still moves the shared last-sent time, so it holds
 * back the next raw sample. Orientation changes take a separate path with no rate limit.
 */
#include "platform/system/Accelerometer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Error.hpp"
#include "platform/Value.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {

namespace {

Accelerometer* currentAccelerometer = nullptr;

// Quarter turns clockwise from portrait; the face orientations have none.
std::optional<int> quarterTurns(const std::string& type) {
    if (type == "portrait") return 0;
    if (type == "landscapeRight") return 1;
    if (type == "portraitUpsideDown") return 2;
    if (type == "landscapeLeft") return 3;
    return std::nullopt;
}

bool finite(const AccelerometerReading& r) {
    for (double v : {r.xGravity, r.yGravity, r.zGravity, r.xInstant, r.yInstant, r.zInstant}) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

}  // namespace

Accelerometer::Accelerometer(Runtime& runtime, Loop& loop) : runtime_(runtime), loop_(loop) {}

Accelerometer::~Accelerometer() {
    // Another accelerometer may have been made current since, and its registration must survive
    // this one's end.
    if (currentAccelerometer == this) currentAccelerometer = nullptr;
}

Accelerometer* Accelerometer::current() { return currentAccelerometer; }
void Accelerometer::setCurrent(Accelerometer* accelerometer) { currentAccelerometer = accelerometer; }

void Accelerometer::setFrequency(double hz) {
    // Checked before the clamp because NaN would pass through std::clamp unchanged. Finite values
    // are pulled into range: 5 becomes 10 and 250 becomes 100.
    if (!std::isfinite(hz)) throw Error("setAccelerometerInterval: the frequency must be a finite number");
    frequency_ = std::clamp(hz, kMinFrequency, kMaxFrequency);
}

void Accelerometer::sendReading(const AccelerometerReading& reading) {
    if (!finite(reading)) throw Error("accelerometer: a reading must be finite on every axis");
    const double now = loop_.now();
    const double delta = lastSentMs_ ? (now - *lastSentMs_) / 1000.0 : 0.0;
    // Stored before the dispatch, so a listener that sends another reading measures from this one.
    lastSentMs_ = now;
    // The sign does not matter and the limit itself is excluded: -1.6 on one axis is a shake, 1.5
    // is not.
    const bool shake =
        std::max({std::abs(reading.xInstant), std::abs(reading.yInstant), std::abs(reading.zInstant)}) > kShakeInstant;
    auto event = Table::make({{"name", "accelerometer"},
                              {"xGravity", reading.xGravity},
                              {"yGravity", reading.yGravity},
                              {"zGravity", reading.zGravity},
                              {"xInstant", reading.xInstant},
                              {"yInstant", reading.yInstant},
                              {"zInstant", reading.zInstant},
                              {"deltaTime", delta},
                              {"isShake", shake}});
    runtime_.dispatchEvent(event);
}

void Accelerometer::sensorGravity(double x, double y, double z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    AccelerometerReading r{x, y, z, 0, 0, 0};
    if (lastRaw_) {
        // Changes between readings that are not sent add up, so the instants sent cover the whole
        // time since the previous reading.
        pendingInstant_.xInstant += x - lastRaw_->xGravity;
        pendingInstant_.yInstant += y - lastRaw_->yGravity;
        pendingInstant_.zInstant += z - lastRaw_->zGravity;
    }
    // Updated even when the sample is held back, so each change is counted once.
    lastRaw_ = r;
    const double now = loop_.now();
    // At 10 readings a second the gap is 100 ms. If x goes from 0 to 0.2 after 60 ms and 0.5 after
    // 100 ms, the first sample is held back and the second sends xInstant 0.5.
    if (lastSentMs_ && now - *lastSentMs_ < 1000.0 / frequency_ - Loop::kDueTolerance) return;
    r.xInstant = pendingInstant_.xInstant;
    r.yInstant = pendingInstant_.yInstant;
    r.zInstant = pendingInstant_.zInstant;
    pendingInstant_ = {};
    sendReading(r);
}

void Accelerometer::setOrientation(const std::string& type) {
    const bool face = type == "faceUp" || type == "faceDown";
    const auto turns = quarterTurns(type);
    if (!turns && !face) throw Error("orientation: unknown orientation '" + type + "'");
    if (type == orientation_) return;
    double delta = 0;
    if (const auto from = quarterTurns(orientation_); from && turns) {
        // Adding 4 keeps the remainder from going negative. Portrait to landscapeLeft gives 3,
        // which becomes -1 and so -90; the way back gives 1, so 90. A half turn is 180 in both
        // directions.
        int d = (*turns - *from + 4) % 4;
        if (d == 3) d = -1;
        delta = d * 90.0;
    }
    // Set before the dispatch, so listeners that ask for the orientation get the new one.
    orientation_ = type;
    runtime_.dispatchEvent(Table::make({{"name", "orientation"}, {"type", type}, {"delta", delta}}));
}

}  // namespace qk
