/*
 * Converts accelerometer readings into a clamped position and sends each reading on as an event of
 * its own. new_ merges the options, picks the axes and centres the position; activate then
 * subscribes, and each reading runs through getGravityForEvent into onAccelerate, which rewrites
 * the same table and dispatches it. getGravityForEvent also records the raw values that calibrate
 * later turns into offsets, so calibrating before the first reading leaves the offsets at zero.
 */
#include "qklibrary/QKAccelerometerControl.hpp"

#include <algorithm>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Accelerometer.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk {

namespace {

// The default rectangle: the visible screen when the module was first used in the run; later
// resizes do not move it.
struct TiltDefaults {
    double left, right, top, bottom;
    explicit TiltDefaults(Loop&) {
        const auto m = QKGlobals::screenMetrics();
        left = m.screenLeft;
        right = m.screenRight;
        top = m.screenTop;
        bottom = m.screenBottom;
    }
};

TablePtr defaults() {
    const auto d = kernel::perLoop<TiltDefaults>(kernel::loop());
    // The rectangle comes from the record kept for the run, but the table is new on each call, so
    // new_ can remove a key from it without affecting later controls.
    return Table::make({{"xMin", d->left},
                        {"xMax", d->right},
                        {"yMin", d->top},
                        {"yMax", d->bottom},
                        {"xAcceleration", 1},
                        {"yAcceleration", 1},
                        {"xGravityMin", -0.5},
                        {"xGravityMax", 0.5},
                        {"yGravityMin", -0.5},
                        {"yGravityMax", 0.5},
                        {"xGravityScale", 2},
                        {"yGravityScale", 2},
                        {"frequency", 10},
                        {"suportedOrientations", Table::list({"portrait", "portraitUpsideDown"})}});
}

// Names the device axis that drives each screen direction, and the sign applied to it.
struct OrientationAxes {
    const char* name;
    const char* horizontal;
    const char* vertical;
    double xSign, ySign;
};

// Landscape swaps the two axes; the second entry of each pair is the same position turned by half
// a circle, hence both signs negative.
constexpr OrientationAxes kOrientations[] = {
    {"portrait", "x", "y", 1, 1},
    {"portraitUpsideDown", "x", "y", -1, -1},
    {"landscapeLeft", "y", "x", 1, 1},
    {"landscapeRight", "y", "x", -1, -1},
};

}  // namespace

std::shared_ptr<QKAccelerometerControl> QKAccelerometerControl::new_(const Value& options) {
    if (!options.isNil() && !options.isTable()) throw badArgumentType(1, "new", "table", options);
    const TablePtr given = options.isTable() ? options.asTable() : Table::make();
    // A list of orientations that is given is taken whole: filled key by key from the default list,
    // an empty one would silently follow the defaults instead of being refused.
    TablePtr fill = defaults();
    // Setting nil takes the key out of the defaults, which leaves insertDefaultKeys nothing to
    // merge into the caller's list.
    if (!given->get("suportedOrientations").isNil()) fill->set("suportedOrientations", Value());
    const TablePtr o = QKTable::insertDefaultKeys(given, fill);
    OptionReader read("QKAccelerometerControl.new", Value(o));
    auto c = std::make_shared<QKAccelerometerControl>();
    c->xMin_ = read.number("xMin", 0);
    c->xMax_ = read.number("xMax", 0);
    c->yMin_ = read.number("yMin", 0);
    c->yMax_ = read.number("yMax", 0);
    c->xAcceleration_ = read.number("xAcceleration", 1);
    c->yAcceleration_ = read.number("yAcceleration", 1);
    c->xGravityMin_ = read.number("xGravityMin", -0.5);
    c->xGravityMax_ = read.number("xGravityMax", 0.5);
    c->yGravityMin_ = read.number("yGravityMin", -0.5);
    c->yGravityMax_ = read.number("yGravityMax", 0.5);
    c->xGravityScale_ = read.number("xGravityScale", 2);
    c->yGravityScale_ = read.number("yGravityScale", 2);
    const Value list = o->get("suportedOrientations");
    if (list.isTable()) {
        const TablePtr& t = list.asTable();
        // Table lists count from 1. Entries that are not strings are skipped, so a list holding
        // only numbers ends up empty and is refused below.
        for (std::size_t i = 1; i <= t->length(); ++i) {
            const Value name = t->get(static_cast<double>(i));
            if (name.isString()) c->supported_.push_back(name.asString());
        }
    }
    if (c->supported_.empty())
        throw Error("ERROR : GameControl : addAccelerometerControl - Suported orientations is empty!");
    // Without an accelerometer the control is still built, as if held in portrait, and no
    // frequency is set.
    Accelerometer* accelerometer = Accelerometer::current();
    std::string orientation = accelerometer ? accelerometer->orientation() : "portrait";
    // setOrientation ignores names outside the supported list, so an unsupported start is replaced
    // first: a device in "landscapeLeft" with the default list starts as "portrait".
    if (std::find(c->supported_.begin(), c->supported_.end(), orientation) == c->supported_.end()) {
        orientation = c->supported_.front();
    }
    c->setOrientation(orientation);
    c->initialize();
    c->calibrate();
    if (accelerometer) accelerometer->setFrequency(read.number("frequency", 10));
    return c;
}

// A component missing from the reading counts as 0. The values are chosen by screen direction
// first, so everything recorded or offset below is horizontal or vertical, not device x or y.
QKAccelerometerControl::Processed QKAccelerometerControl::getGravityForEvent(const TablePtr& reading) {
    const auto component = [&](const char* name) { return reading->get(name).numberOr(0); };
    const bool horizontalFromY = horizontalAxis_ == "y";
    const bool verticalFromX = verticalAxis_ == "x";
    const double hGravity = horizontalFromY ? component("yGravity") : component("xGravity");
    const double hInstant = horizontalFromY ? component("yInstant") : component("xInstant");
    const double vGravity = verticalFromX ? component("xGravity") : component("yGravity");
    const double vInstant = verticalFromX ? component("xInstant") : component("yInstant");
    // Stored before offset, sign and gain, because calibrate needs the raw value that its offset
    // has to cancel.
    accelerometerXGravity_ = hGravity;
    accelerometerYGravity_ = vGravity;
    accelerometerXInstant_ = hInstant;
    accelerometerYInstant_ = vInstant;
    Processed p;
    // The offset is added inside the brackets, so a reading equal to the calibrated one gives 0
    // whatever the sign and gain. With gain 1 and sign 1, a raw 0.25 and an offset of -0.125 give
    // 0.125 horizontally and -0.125 vertically.
    p.xGravity = xOrientation_ * xAcceleration_ * (hGravity + xGravityOffset_);
    p.yGravity = yOrientation_ * -yAcceleration_ * (vGravity + yGravityOffset_);
    p.xInstant = xOrientation_ * xAcceleration_ * (hInstant + xInstantOffset_);
    p.yInstant = yOrientation_ * -yAcceleration_ * (vInstant + yInstantOffset_);
    return p;
}

// A name must be both supported and in kOrientations; otherwise the axes and signs stay as they
// were.
void QKAccelerometerControl::setOrientation(const std::string& orientation) {
    if (std::find(supported_.begin(), supported_.end(), orientation) == supported_.end()) return;
    for (const OrientationAxes& o : kOrientations) {
        if (orientation != o.name) continue;
        horizontalAxis_ = o.horizontal;
        verticalAxis_ = o.vertical;
        xOrientation_ = o.xSign;
        yOrientation_ = o.ySign;
        return;
    }
}

void QKAccelerometerControl::onAccelerate(const TablePtr& reading) {
    // This has to run before the writes below, which replace the raw xGravity, yGravity and
    // instant values in the same table.
    const Processed p = getGravityForEvent(reading);
    reading->set("name", kAccelerometerControlEvent);
    // The bounds are sorted because std::clamp is undefined when the lower one exceeds the upper,
    // which options given in reverse would cause.
    xGravity_ = std::clamp(p.xGravity, std::min(xGravityMin_, xGravityMax_), std::max(xGravityMin_, xGravityMax_));
    yGravity_ = std::clamp(p.yGravity, std::min(yGravityMin_, yGravityMax_), std::max(yGravityMin_, yGravityMax_));
    xInstant_ = p.xInstant;
    yInstant_ = p.yInstant;
    // The totals sum the unclamped instant values, not the gravity, and stay empty until the first
    // reading.
    xGravityTotal_ = xGravityTotal_.value_or(0) + xInstant_;
    yGravityTotal_ = yGravityTotal_.value_or(0) + yInstant_;
    const auto place = [](double min, double max, double scale, double gravity) {
        // Zero gravity gives the middle. For 0 to 320 with scale 2, gravity 0.25 gives 0.5 * (320
        // + 0.5 * 320) = 240, and 0.5 reaches the edge at 320; a larger scale reaches it with less
        // tilt.
        const double v = 0.5 * (max + min + scale * gravity * (max - min));
        return std::clamp(v, std::min(min, max), std::max(min, max));
    };
    x_ = place(xMin_, xMax_, xGravityScale_, xGravity_);
    y_ = place(yMin_, yMax_, yGravityScale_, yGravity_);
    reading->set("x", x_);
    reading->set("y", y_);
    reading->set("xGravity", xGravity_);
    reading->set("yGravity", yGravity_);
    reading->set("xInstant", xInstant_);
    reading->set("yInstant", yInstant_);
    reading->set("xGravityTotal", *xGravityTotal_);
    reading->set("yGravityTotal", *yGravityTotal_);
    Engine::current().runtime().dispatchEvent(reading);
}

void QKAccelerometerControl::onChangeOrientation(const TablePtr& event) {
    const Value type = event->get("type");
    // Events without a text type are ignored, and setOrientation filters the rest.
    if (type.isString()) setOrientation(type.asString());
}

void QKAccelerometerControl::initialize() {
    // Depends on the bounds, so new_ calls it after reading them.
    x_ = (xMin_ + xMax_) / 2;
    y_ = (yMin_ + yMax_) / 2;
}

void QKAccelerometerControl::calibrate() {
    // The negated raw value cancels an equal later reading: a last reading of 0.2 gives an offset
    // of -0.2. The position itself moves only with the next reading.
    xGravityOffset_ = -accelerometerXGravity_.value_or(0);
    yGravityOffset_ = -accelerometerYGravity_.value_or(0);
    xInstantOffset_ = -accelerometerXInstant_.value_or(0);
    yInstantOffset_ = -accelerometerYInstant_.value_or(0);
}

void QKAccelerometerControl::activate() {
    // The control owns the subscriptions, so their callbacks hold it weakly and do nothing once it
    // is gone. shared_from_this requires an instance owned by a shared_ptr, as new_ makes.
    std::weak_ptr<QKAccelerometerControl> weak = std::static_pointer_cast<QKAccelerometerControl>(shared_from_this());
    Runtime& runtime = Engine::current().runtime();
    readings_ = runtime.listen("accelerometer", Function::fromVoid([weak](const Values& a) {
                                   auto self = weak.lock();
                                   if (self && arg(a, 0).isTable()) self->onAccelerate(arg(a, 0).asTable());
                               }));
    orientations_ = runtime.listen("orientation", Function::fromVoid([weak](const Values& a) {
                                       auto self = weak.lock();
                                       if (self && arg(a, 0).isTable()) self->onChangeOrientation(arg(a, 0).asTable());
                                   }));
}

void QKAccelerometerControl::deactivate() {
    readings_.reset();
    orientations_.reset();
}

void QKAccelerometerControl::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        // The default rectangle is the screen of this moment.
        kernel::perLoop<TiltDefaults>(kernel::loop());
        // The options are the first argument, so this `new` is called as a plain function, without
        // the module in front.
        return Value(
            Table::make({{"new", Function::fromValue([](const Values& a) { return Value(new_(arg(a, 0))); })}}));
    });
}

}  // namespace qk
