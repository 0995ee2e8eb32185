#pragma once

// The device's tilt and orientation, as the system's code hears them: global events on the runtime.
//
// - {name = "accelerometer", xGravity, yGravity, zGravity, xInstant, yInstant, zInstant, deltaTime,
//   isShake}: gravity per device axis in units of the earth's gravity (x to the right, y up the
//   screen of a phone held upright in portrait, which reads yGravity -1), the instants the change
//   since the previous reading, `deltaTime` the seconds since the previous reading (0 for the
//   first). At most `frequency` readings go out per second of the loop's clock.
// - {name = "orientation", type, delta}: the device turned; `type` is "portrait",
//   "portraitUpsideDown", "landscapeLeft", "landscapeRight", "faceUp" or "faceDown", `delta` the
//   quarter turns from the previous orientation in degrees (0 for the face ones).
//
// A desktop without a motion sensor reads nothing: no reading comes, and the orientation stays
// "portrait". The window backend feeds the accelerometer of a machine that has one (SDL's sensors);
// tests send readings and orientation changes themselves.

#include <optional>
#include <string>

namespace qk {

class Loop;
class Runtime;

struct AccelerometerReading {
    double xGravity = 0, yGravity = 0, zGravity = 0;
    double xInstant = 0, yInstant = 0, zInstant = 0;
};

class Accelerometer {
public:
    static constexpr double kDefaultFrequency = 10;
    static constexpr double kMinFrequency = 10;
    static constexpr double kMaxFrequency = 100;
    // Instants above this (in g, on any axis) count as a shake.
    static constexpr double kShakeInstant = 1.5;

    Accelerometer(Runtime& runtime, Loop& loop);
    ~Accelerometer();
    Accelerometer(const Accelerometer&) = delete;
    Accelerometer& operator=(const Accelerometer&) = delete;

    // The service the program's code reaches (set by whoever makes the engine).
    static Accelerometer* current();
    static void setCurrent(Accelerometer* accelerometer);

    // Readings per second, clamped into [kMinFrequency, kMaxFrequency]. Raises qk::Error for a value
    // that is not a finite number.
    void setFrequency(double hz);
    double frequency() const { return frequency_; }

    // Sends the reading as given (tests, and the backend once it has worked the instants out).
    // Raises qk::Error for a component that is not finite.
    void sendReading(const AccelerometerReading& reading);
    // A sensor's raw gravity (in g): the instants are the change since the previous raw value, and the
    // reading goes out only when 1 / frequency seconds of loop time have passed since the last one.
    // Non-finite values are dropped.
    void sensorGravity(double x, double y, double z);

    bool hasSensor() const { return hasSensor_; }
    void setHasSensor(bool has) { hasSensor_ = has; }

    // "portrait" until told otherwise.
    const std::string& orientation() const { return orientation_; }
    // Records the orientation and sends the event when it changed. Raises qk::Error for a name that is
    // none of the six.
    void setOrientation(const std::string& type);

private:
    Runtime& runtime_;
    Loop& loop_;
    double frequency_ = kDefaultFrequency;
    bool hasSensor_ = false;
    std::string orientation_ = "portrait";
    std::optional<double> lastSentMs_;
    std::optional<AccelerometerReading> lastRaw_;
    AccelerometerReading pendingInstant_;
};

}  // namespace qk
