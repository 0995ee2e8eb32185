#pragma once

// The device's tilt as a position inside a rectangle (by default the visible screen as it was when the
// module was first used in the run), reported with each reading as an "accelerometerControl" event on
// the global dispatcher: the platform's reading itself, renamed, with `x`, `y`, the processed and
// clamped `xGravity`, `yGravity`, the processed `xInstant`, `yInstant` and their running sums
// `xGravityTotal`, `yGravityTotal` written over it.
//
// Processing: the reading's axes are mapped by the orientation (in the landscape ones its y axis
// drives the horizontal direction), the calibration offsets added, then the orientation's sign and the
// gain applied (the vertical values negated in every orientation); gravity is clamped to its
// [min, max], and x = (xMax + xMin + xGravityScale * gravity * (xMax - xMin)) / 2 clamped into the
// rectangle (y likewise). `calibrate` makes the last reading's tilt the level one. Orientations not in
// `suportedOrientations` are ignored.
//
// Options (missing ones filled into the given table): `xMin`, `xMax`, `yMin`, `yMax`, `xAcceleration`
// and `yAcceleration` (1), `xGravityMin`/`Max` and `yGravityMin`/`Max` (-0.5, 0.5), `xGravityScale`,
// `yGravityScale` (2), `frequency` (10, set on the platform's accelerometer) and
// `suportedOrientations` ({"portrait", "portraitUpsideDown"}; a given list is taken as it is, not
// completed from the default one); a list without a name raises "ERROR : GameControl :
// addAccelerometerControl - Suported orientations is empty!".
//
// Lifecycle: `new` builds an inactive control centred in its rectangle with zero offsets; `activate`
// listens to the platform's readings and orientation changes, `deactivate` stops. Position, offsets
// and running sums stay across deactivation. The listeners hold the control weakly.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"

namespace qk {

inline constexpr const char* kAccelerometerControlEvent = "accelerometerControl";

class QKAccelerometerControl : public Object {
public:
    static constexpr const char* kModuleName = "QKAccelerometerControl";

    static std::shared_ptr<QKAccelerometerControl> new_(const Value& options = {});
    // Registers {new (options)} unless the name has a definition; loading it fixes the default
    // rectangle for the run.
    static void defineModule(const std::string& libPath);

    std::string typeName() const override { return "QKAccelerometerControl"; }

    struct Processed {
        double xGravity = 0, yGravity = 0, xInstant = 0, yInstant = 0;
    };
    // The four processed values of a reading {xGravity, yGravity, xInstant, yInstant}; records the
    // mapped raw values for `calibrate`.
    Processed getGravityForEvent(const TablePtr& reading);
    void setOrientation(const std::string& orientation);
    void onAccelerate(const TablePtr& reading);
    void onChangeOrientation(const TablePtr& event);
    void initialize();
    void calibrate();
    void activate();
    void deactivate();
    bool isActive() const { return readings_.isActive(); }

    double x() const { return x_; }
    double y() const { return y_; }
    double xGravity() const { return xGravity_; }
    double yGravity() const { return yGravity_; }
    double xInstant() const { return xInstant_; }
    double yInstant() const { return yInstant_; }
    std::optional<double> xGravityTotal() const { return xGravityTotal_; }
    std::optional<double> yGravityTotal() const { return yGravityTotal_; }
    const std::string& horizontalAxis() const { return horizontalAxis_; }
    const std::string& verticalAxis() const { return verticalAxis_; }
    double xOrientation() const { return xOrientation_; }
    double yOrientation() const { return yOrientation_; }
    const std::vector<std::string>& suportedOrientations() const { return supported_; }
    double xMin() const { return xMin_; }
    double xMax() const { return xMax_; }
    double yMin() const { return yMin_; }
    double yMax() const { return yMax_; }

private:
    double xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0;
    double xAcceleration_ = 1, yAcceleration_ = 1;
    double xGravityMin_ = -0.5, xGravityMax_ = 0.5, yGravityMin_ = -0.5, yGravityMax_ = 0.5;
    double xGravityScale_ = 2, yGravityScale_ = 2;
    std::vector<std::string> supported_;
    double xGravity_ = 0, yGravity_ = 0, xInstant_ = 0, yInstant_ = 0;
    std::optional<double> xGravityTotal_, yGravityTotal_;
    std::string horizontalAxis_ = "x", verticalAxis_ = "y";
    double xOrientation_ = 1, yOrientation_ = 1;
    double xGravityOffset_ = 0, yGravityOffset_ = 0, xInstantOffset_ = 0, yInstantOffset_ = 0;
    std::optional<double> accelerometerXGravity_, accelerometerYGravity_, accelerometerXInstant_,
        accelerometerYInstant_;
    double x_ = 0, y_ = 0;
    Subscription readings_;
    Subscription orientations_;
};

}  // namespace qk
