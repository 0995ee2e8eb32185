/*
 * Builds a layered background and moves it. For each layer's options the factory makes a group and
 * a grid controller that works on it; later moves shift those groups by the layer's factors and
 * then update the grids, so that their cells follow the new position. While it runs, a frame
 * listener calls the same move once per frame, and that listener doubles as the running flag.
 */
#include "qklibrary/QKParallax.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk {

std::shared_ptr<QKParallax> QKParallax::new_(const TablePtr& options) {
    const Value layers = options ? options->get("layers") : Value();
    if (!layers.isTable()) {
        throw Error("QKParallax.new: options.layers must be a list of layers");
    }
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<QKParallax> parallax(new QKParallax());
    // The defaults are written into the caller's options, as the layers' are into each layer.
    const OptionReader reader("QKParallax.new", Value(options));
    parallax->velocity_ = reader.fillNumber("velocity", 1);
    const Value orientation = reader.fillValue("orientation", Value(Table::make({{"x", -1}, {"y", 0}})));
    if (orientation.isTable()) {
        parallax->orientation_ = {orientation["x"].numberOr(0), orientation["y"].numberOr(0)};
    }

    for (const Value& entry : layers.asTable()->listValues()) {
        if (!entry.isTable()) {
            throw Error("QKParallax.new: every layer must be a table");
        }
        const TablePtr layer = QKTable::insertDefaultKeys(
            entry.asTable(),
            Table::make({{"layerXOffset", 0}, {"layerYOffset", 0}, {"velocityFactor", 1}, {"zIndex", 1}}));
        auto group = std::make_shared<Group>();
        const std::optional<double> zIndex = numberIn(layer->get("zIndex"), Finite::Required);
        // The clamp keeps the index within what an int holds: 5e12 becomes 1000000000. An infinite
        // value is not accepted as a number and gives 1.
        parallax->insert(zIndex ? clampToInt(std::clamp(*zIndex, -1e9, 1e9)) : 1, group);
        // The controller is built from this table, so the group has to be in it beforehand.
        layer->set("group", Value(group));
        auto grid = QKGridController::newGridController(layer);
        // Kept as a field of the grid and read again on each move, so a changed factor counts from
        // the next move.
        grid->setField("velocityFactor", layer->get("velocityFactor"));
        group->setPosition(layer->get("layerXOffset").numberOr(0), layer->get("layerYOffset").numberOr(0));
        grid->update();
        parallax->layers_.push_back(grid);
    }
    return parallax;
}

QKParallax::~QKParallax() {
    // A parallax can be dropped while running, and by then the engine may be gone, leaving no
    // runtime to remove the listener from.
    if (frameListener_ && Engine::exists()) {
        kernel::runtime().removeEventListener("enterFrame", frameListener_);
    }
}

Point QKParallax::velocityFactor(const QKGridController& layer) {
    // A missing factor means 1 on both axes, but a missing component of a table means 0: {x = 0.5}
    // gives (0.5, 0), a layer that moves only sideways.
    const Value factor = layer.field("velocityFactor");
    if (factor.isTable()) {
        return {factor["x"].numberOr(0), factor["y"].numberOr(0)};
    }
    const double f = factor.numberOr(1);
    return {f, f};
}

void QKParallax::move(double dx, double dy) {
    for (const auto& layer : layers_) {
        const Point f = velocityFactor(*layer);
        layer->group()->translate(dx * f.x, dy * f.y);
        layer->update();
    }
}

void QKParallax::setPosition(double x, double y) {
    // The differences are taken before the group moves, as afterwards they would be 0. Moving from
    // 0 to 100 with factor 0.25 shifts the layer by -75 within the group, so it ends 25 further on
    // screen.
    const double dx = x - this->x();
    const double dy = y - this->y();
    DisplayObject::setPosition(x, y);
    for (const auto& layer : layers_) {
        const Point f = velocityFactor(*layer);
        layer->group()->translate(-(dx - dx * f.x), -(dy - dy * f.y));
        layer->update();
    }
}

void QKParallax::loadPosition(double x, double y) {
    for (const auto& layer : layers_) {
        layer->finish();
        layer->loadCoordinate(x, y);
    }
}

void QKParallax::start() {
    // A second listener would double the speed, and `stop` could remove only the latest one.
    if (frameListener_) {
        return;
    }
    // The listener holds the parallax weakly: a parallax dropped while running stops itself.
    std::weak_ptr<QKParallax> weak = std::static_pointer_cast<QKParallax>(self());
    frameListener_ = Function::fromVoid([weak](const Values&) {
        if (const auto parallax = weak.lock()) {
            parallax->enterFrame();
        }
    });
    kernel::runtime().addEventListener("enterFrame", frameListener_);
}

void QKParallax::stop() {
    if (frameListener_) {
        kernel::runtime().removeEventListener("enterFrame", frameListener_);
        // Emptied so that `isRunning` turns false and a later `start` registers again.
        frameListener_ = Function();
    }
}

// Velocity 2 with orientation (-1, 0) moves by (-2, 0) per frame, whatever time the frame took.
void QKParallax::enterFrame() { move(velocity_ * orientation_.x, velocity_ * orientation_.y); }

void QKParallax::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       if (!arg(a, 0).isTable()) throw badArgumentType(1, "new", "table", arg(a, 0));
                                       return Value(new_(arg(a, 0).asTable()));
                                   })}}));
    });
}

}  // namespace qk
