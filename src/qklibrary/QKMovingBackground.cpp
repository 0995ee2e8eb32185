/*
 * Scrolls an endless strip of images across the screen along one axis. Creation checks the
 * options, reduces the sense to a unit vector and fills the screen from the bottom or right edge,
 * repeating the image list as often as needed. After that, moveBackground() is one step: it makes
 * the image due next to a visible neighbour, drops those off screen and shifts the rest. The list
 * of descriptions stays fixed after the fill, while the map of live images, keyed by 1-based list
 * position, changes with every image that comes or goes.
 */
#include "qklibrary/QKMovingBackground.hpp"

#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

// A number, or a uniform draw from a range {min, max} whose missing bounds are 0.
double drawOffset(const Value& spec) {
    // A range {min = 10, max = 30} with a draw of 0.25 gives 10 + 0.25 * 20 = 15. Anything that is
    // neither a number nor a table means no offset.
    if (spec.isNumber()) {
        return spec.asNumber();
    }
    if (spec.isTable()) {
        const double low = spec["min"].numberOr(0);
        const double high = spec["max"].numberOr(0);
        return low + Engine::current().random().real() * (high - low);
    }
    return 0;
}

double offsetOf(const DisplayObject& image, const char* name) { return image.getProperty(name).numberOr(0); }

}  // namespace

std::shared_ptr<QKMovingBackground> QKMovingBackground::new_(const TablePtr& options) {
    // Null options read as missing images and throw below, so `options` can be used without a
    // check from there on.
    const Value images = options ? options->get("images") : Value();
    if (!images.isTable() || images.asTable()->length() == 0) {
        throw Error("list of images is empty");
    }
    const Value sense = options->get("sense");
    const double sx = sense["x"].numberOr(0);
    const double sy = sense["y"].numberOr(0);
    // Comparing the two "is nonzero" tests rejects both a sense of 0, 0 and a diagonal one. NaN
    // counts as nonzero and would pass for an axis, hence the separate finite checks.
    if (!sense.isTable() || (sx != 0) == (sy != 0) || !std::isfinite(sx) || !std::isfinite(sy)) {
        throw Error("Sense must be either vertical or horizontal");
    }

    std::shared_ptr<QKMovingBackground> strip(new QKMovingBackground());
    strip->images_ = images.asTable();
    strip->sense_ = sense.asTable();
    // The operations live in the table they work on, so they hold it weakly.
    std::weak_ptr<Table> weak = strip->sense_;
    strip->sense_->set("norm", Function::fromValue([weak](const Values&) {
                           const auto s = weak.lock();
                           return s ? Value(std::hypot(s->get("x").numberOr(0), s->get("y").numberOr(0))) : Value();
                       }));
    // A vector of length 0 is left as it is, which avoids a division by zero.
    strip->sense_->set("normalize", Function::fromVoid([weak](const Values&) {
                           const auto s = weak.lock();
                           const double length = s ? std::hypot(s->get("x").numberOr(0), s->get("y").numberOr(0)) : 0;
                           if (length > 0) {
                               s->set("x", s->get("x").numberOr(0) / length);
                               s->set("y", s->get("y").numberOr(0) / length);
                           }
                       }));
    // After this {x = 0, y = -3} is {x = 0, y = -1}, so the distance of a step depends on the
    // velocity alone.
    strip->sense_->get("normalize").asFunction().call();
    strip->vertical_ = sy != 0;
    // One component is 0, so the sign of the other decides: 1 is travel down or right, -1 is up or
    // left. The axis has to be known before initialize(), which places images by it.
    strip->direction_ = (sx >= 0 && sy >= 0) ? 1 : -1;
    strip->velocity_ = options->get("velocity").numberOr(0);
    strip->initialize();
    return strip;
}

// Null means that the list position has no image at present, which is the normal state for those
// waiting to enter.
DisplayObjectPtr QKMovingBackground::liveImage(std::size_t index) const {
    const auto found = live_.find(index);
    return found == live_.end() ? nullptr : found->second;
}

// Half the size as drawn, scale included: an image 100 wide at scale 2 gives 100. Spacing and edge
// tests both build on these halves.
double QKMovingBackground::halfWidth(const DisplayObject& image) { return image.width() * image.xScale() / 2; }
double QKMovingBackground::halfHeight(const DisplayObject& image) { return image.height() * image.yScale() / 2; }

// The forms are tried in order: a file with both sizes, a sheet frame, then a `newImage` function
// that gets the description and returns the image first. A description that fits none, or a
// function that returns no display object, throws.
DisplayObjectPtr QKMovingBackground::makeImage(const Value& description) {
    DisplayObjectPtr image;
    if (description["file"].isString() && description["width"].isNumber() && description["height"].isNumber()) {
        image = display::newImageRect(this, description["file"].asString(), description["width"].asNumber(),
                                      description["height"].asNumber());
        if (!image) {
            throw Error("ERROR: QKMovingBackground - cannot load image " + description["file"].asString());
        }
    } else if (!description["imageSheet"].isNil() && !description["sheetInfo"].isNil() &&
               !description["imageName"].isNil()) {
        image =
            QKUtil::imageFromImageSheet(description["imageSheet"], description["sheetInfo"], description["imageName"]);
        if (!image) {
            throw Error("ERROR: QKMovingBackground - no frame " + description["imageName"].toString());
        }
    } else if (description["newImage"].isFunction()) {
        image = arg(description["newImage"].asFunction().call(description), 0).as<DisplayObject>();
    }
    if (!image) {
        throw Error("ERROR: QKMovingBackground - Images info not provided correctly");
    }
    // Placement treats x and y as the image's centre. Images from a `newImage` function keep the
    // anchors they come with, so such a function has to supply a centred one.
    if (!description["newImage"].isFunction()) {
        image->setAnchorX(0.5);
        image->setAnchorY(0.5);
    }
    // Drawn once per image and kept on it, so the neighbour placed later reads the same gap. An
    // image that is made again gets a fresh draw.
    image->setProperty("offsetX", drawOffset(description["offsetX"]));
    image->setProperty("offsetY", drawOffset(description["offsetY"]));
    return image;
}

// Touching an edge from outside already counts as off. With screen edges at 0 and 320, an image
// 100 wide is off from x = 370 upwards and from x = -50 downwards. The strip's own position is
// added first.
bool QKMovingBackground::isOffScreen(const DisplayObject& image) const {
    const auto m = QKGlobals::screenMetrics();
    const double px = image.x() + x();
    const double py = image.y() + y();
    const double hw = halfWidth(image);
    const double hh = halfHeight(image);
    return px >= m.screenRight + hw || px <= m.screenLeft - hw || py <= m.screenTop - hh || py >= m.screenBottom + hh;
}

// Tests the leading edge against the side the images come in from: moving down, the image's bottom
// edge must have reached the top of the screen.
bool QKMovingBackground::hasEntered(const DisplayObject& image) const {
    const auto m = QKGlobals::screenMetrics();
    if (vertical_) {
        return direction_ > 0 ? image.y() + halfHeight(image) >= m.screenTop
                              : image.y() - halfHeight(image) <= m.screenBottom;
    }
    return direction_ > 0 ? image.x() + halfWidth(image) >= m.screenLeft
                          : image.x() - halfWidth(image) <= m.screenRight;
}

void QKMovingBackground::initialize() {
    const std::size_t n = images_->length();
    // The first n positions get no image in the fill; they wait to enter later. Images are tracked
    // by position, so appended copies let one description be on screen several times.
    fillStart_ = n + 1;
    std::size_t k = 1;
    // Each image moves the fill on by its size until one is off screen; a strip of images without
    // size would never get there, so the fill gives up after a bounded number of them.
    for (std::size_t made = 0; made < 10000; ++made) {
        images_->append(images_->get(k));
        // Steps through 1..n and wraps: with n = 3 it goes 1, 2, 3, 1.
        k = k % n + 1;
        if (infoToImage(images_->length())) {
            break;
        }
    }
    // Completes the last round, so that going from the end of the list to its start keeps the
    // order. With n = 3 and four images filled, k is 2; descriptions 2 and 3 are appended and the
    // length is 9.
    for (std::size_t i = k; i <= n; ++i) {
        images_->append(images_->get(i));
    }
}

// Adds one image of the first fill and returns true once it lies off screen, which ends the fill.
// The first one sits flush with the bottom or right edge, the others against their predecessor:
// with the bottom at 480, heights of 100 and an offset of 10, the centres are 430 and 430 - (10 +
// 50 + 50) = 320.
bool QKMovingBackground::infoToImage(std::size_t index) {
    const DisplayObjectPtr image = makeImage(images_->get(index));
    const auto m = QKGlobals::screenMetrics();
    const DisplayObjectPtr previous = index > fillStart_ ? liveImage(index - 1) : nullptr;
    if (vertical_) {
        image->setX(m.centerX);
        image->setY(previous
                        ? previous->y() - (offsetOf(*previous, "offsetY") + halfHeight(*previous) + halfHeight(*image))
                        : m.screenBottom - halfHeight(*image));
    } else {
        image->setY(m.centerY);
        image->setX(previous
                        ? previous->x() - (offsetOf(*previous, "offsetX") + halfWidth(*previous) + halfWidth(*image))
                        : m.screenRight - halfWidth(*image));
    }
    insert(image);
    live_[index] = image;
    return isOffScreen(*image);
}

void QKMovingBackground::setVelocity(double velocity) {
    // A product below 0 means the sign changed, as from 2 to -2. The sense vector stays as it is,
    // so the direction has to turn here for new images to join at the other end.
    if (velocity_ * velocity < 0) {
        direction_ = -direction_;
    }
    velocity_ = velocity;
}

void QKMovingBackground::moveBackground(std::optional<double> velocity) {
    if (velocity) {
        setVelocity(*velocity);
    }
    const auto m = QKGlobals::screenMetrics();
    const std::size_t count = images_->length();
    for (std::size_t i = 1; i <= count; ++i) {
        if (!liveImage(i)) {
            // The neighbour that entered before this one. The fill gives higher positions to
            // images further up or left, so moving down or right it is i - 1, otherwise i + 1,
            // wrapping at both ends of the list.
            std::size_t p = direction_ > 0 ? (i == 1 ? count : i - 1) : (i == count ? 1 : i + 1);
            const DisplayObjectPtr before = liveImage(p);
            // A position is filled only beside a neighbour that is on screen, since the new place
            // is computed from that neighbour's centre, size and offset.
            if (before && !isOffScreen(*before) && hasEntered(*before)) {
                const DisplayObjectPtr image = makeImage(images_->get(i));
                if (vertical_) {
                    // The direction puts the new image behind the neighbour: above it when moving
                    // down, below it when moving up. The other axis starts from the screen centre,
                    // shifted by the neighbour's offset.
                    image->setY(before->y() -
                                direction_ * (offsetOf(*before, "offsetY") + halfHeight(*before) + halfHeight(*image)));
                    image->setX(m.centerX + offsetOf(*before, "offsetX"));
                } else {
                    image->setX(before->x() -
                                direction_ * (offsetOf(*before, "offsetX") + halfWidth(*before) + halfWidth(*image)));
                    image->setY(m.centerY + offsetOf(*before, "offsetY"));
                }
                insert(image);
                live_[i] = image;
            }
        }
        // This also covers an image made just above: if its place is still off screen it goes
        // again, and a later step makes it anew. Erasing the entry is what frees the position for
        // that.
        if (const DisplayObjectPtr image = liveImage(i); image && isOffScreen(*image)) {
            image->removeSelf();
            live_.erase(i);
        }
        if (const DisplayObjectPtr image = liveImage(i)) {
            // Velocity is the distance per call, not per second: a sense of {x = 0, y = 1} and a
            // velocity of 3 move the image 3 down each time.
            image->translate(velocity_ * sense_->get("x").numberOr(0), velocity_ * sense_->get("y").numberOr(0));
        }
    }
}

// The module table holds just `new`, and it is also published as a global under the module's name
// when the loader function runs. `new` rejects a first argument that is not a table before the
// options are checked.
void QKMovingBackground::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        const Value module(Table::make({{"new", Function::fromValue([](const Values& a) {
                                             if (!arg(a, 0).isTable())
                                                 throw badArgumentType(1, "new", "table", arg(a, 0));
                                             return Value(new_(arg(a, 0).asTable()));
                                         })}}));
        QKGlobals::set(kModuleName, module);
        return module;
    });
}

}  // namespace qk
