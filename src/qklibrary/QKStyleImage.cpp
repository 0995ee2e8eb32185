// The image constructors of the style factory: images of sheet frames and files, screen-filling
// backgrounds, tilings of images and sprites, textured rectangles, gradients, backgrounds from a
// style of the kind "background", parallax backgrounds, state images and table views.

#include <cmath>

#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKUtil.hpp"
#include "qklibrary/SpriteSheetDescriptor.hpp"

namespace qk {

namespace {

std::string plain(const Value& v) { return v.isString() ? v.asString() : v.toString(); }
std::string injective(const Value& v) { return QKUtil::injectiveToString(v); }
Value field(const Value& t, const char* name) { return t[name]; }

// The visible length the content of an object covers on one axis, as the tilings measure a tile
// (a trimmed frame reports its untrimmed picture).
double contentLength(const DisplayObjectPtr& object, bool horizontal) {
    // The object's own property is asked first because it can differ from the plain measure; the
    // measure serves only when the property is not a number.
    const Value v = object->getProperty(horizontal ? "contentWidth" : "contentHeight");
    return v.numberOr(horizontal ? object->contentWidth() : object->contentHeight());
}

// Sets a group's width or height to exactly `length` by scaling it. A length of 0 (nothing asked
// for on that axis) leaves the group at its natural size rather than flattening it to nothing.
void fitGroup(const GroupPtr& group, double length, bool horizontal) {
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // lengths. The same form below keeps an empty group from causing a division by zero.
    if (!(length > 0)) return;
    const double natural = horizontal ? group->width() : group->height();
    if (!(natural > 0)) return;
    if (horizontal) {
        // Multiplies into the present scale instead of replacing it: a group at scale 1 that
        // measures 250 and must fill 300 ends at 1.2.
        group->setXScale(group->xScale() * length / natural);
    } else {
        group->setYScale(group->yScale() * length / natural);
    }
}

// A tiling's length and counts come from style data: a row, a column or a block never holds more
// than this many pieces, so an endless or absurd request fails instead of exhausting the memory.
constexpr long kMaxTilesPerLine = 4096;

// Called with the number of pieces already placed, before the next one is made: at 4095 the last
// permitted piece still goes in, at 4096 the call throws. A row's tiles and a block's rows are
// counted separately.
void checkBudget(long n, const char* step) {
    if (n >= kMaxTilesPerLine) {
        throw Error(std::string("ERROR : Style : ") + step + " - more than " + std::to_string(kMaxTilesPerLine) +
                    " tiles asked for");
    }
}

}  // namespace

// --- Tiled images ---

void TiledImage::setFillColor(Color c) {
    for (const auto& tile : images_) tile->setFillColor(c);
}

// Tiles are held as general display objects, so the cast picks out the sprites and passes over
// anything else. The same holds for pause and setSequence.
void TiledSprite::play() {
    for (const auto& tile : images()) {
        if (auto sprite = std::dynamic_pointer_cast<Sprite>(tile)) sprite->play();
    }
}
void TiledSprite::pause() {
    for (const auto& tile : images()) {
        if (auto sprite = std::dynamic_pointer_cast<Sprite>(tile)) sprite->pause();
    }
}
void TiledSprite::setSequence(const std::string& name) {
    for (const auto& tile : images()) {
        if (auto sprite = std::dynamic_pointer_cast<Sprite>(tile)) sprite->setSequence(name);
    }
}

// Lays out a tiling: build picks the shape, block stacks rows made by line, and line asks tile for
// one new object at a time and records it in the result's images_, which is how later colour and
// playback calls reach the tiles. The member read is initialised from options, so options must
// stay declared before it.
struct TilingBuilder {
    TablePtr options;
    TiledImage& result;
    // Sizes and counts of the wrong type read as 0, as `options.width or 0` does.
    OptionReader read{"QKStyle", Value(options)};

    // Makes a new object on each call, since a display object can sit in only one place. An
    // exception from the image constructor and an empty answer both end in one error that names
    // the layout step and carries the cause.
    DisplayObjectPtr tile(const char* step) {
        DisplayObjectPtr made;
        std::string cause;
        try {
            made = QKStyle::newImageObject(options->get("image"));
            if (!made) cause = "newImage answered nothing";
        } catch (const std::exception& e) {
            cause = e.what();
        }
        if (!made) throw Error(std::string("ERROR : Style : ") + step + " - invalid tile image\n" + cause);
        return made;
    }

    // One row (horizontal) or column of tiles, placed at (x0, y0) inside `parent`.
    GroupPtr line(const GroupPtr& parent, double x0, double y0, bool horizontal) {
        const char* step = horizontal ? "addNewHorizontalLine" : "addNewVerticalLine";
        const double length = read.numberOr(horizontal ? "width" : "height", 0);
        const double least = read.numberOr(horizontal ? "horizontalTiles" : "verticalTiles", 0);
        const double offset = read.numberOr(horizontal ? "tileOffsetX" : "tileOffsetY", 0);
        const bool mirror = options->get(horizontal ? "mirrorHorizontally" : "mirrorVertically").truthy();
        auto group = display::newGroup(parent);
        double pen = 0;
        long n = 0;
        // Goes on until the length is covered and the least count is reached, so the last tile may
        // overshoot. With length 250 and tiles of 100, tiles land at 0, 100 and 200 and pen ends
        // at 300; a least count of 5 would add two more.
        while (pen < length || n < least) {
            checkBudget(n, step);
            DisplayObjectPtr t = tile(step);
            t->setPosition(horizontal ? pen : 0, horizontal ? 0 : pen);
            // The count starts at 0, so the second, fourth and further even-placed tiles are
            // flipped and neighbours meet on matching edges.
            if (mirror && n % 2 == 1) {
                if (horizontal) t->setXScale(-t->xScale());
                else t->setYScale(-t->yScale());
            }
            group->insert(t);
            const double advance = contentLength(t, horizontal) + offset;
            // An offset may be negative to overlap tiles, but each step must still move forward,
            // or pen would never reach the length. A tile of 40 with an offset of -40 advances by
            // 0 and is refused too.
            if (!(advance > 0)) {
                throw Error(
                    std::string("ERROR: Style : ") + step + " - " +
                    (horizontal ? "tileOffsetX + tile width is negative" : "tileOffsetY + tile height is negative"));
            }
            pen += advance;
            ++n;
            result.images_.push_back(t);
        }
        group->setPosition(x0, y0);
        // Squeezes the overshoot back: a row measuring 300 for a length of 250 is scaled by about
        // 0.83. With constrainScale set, the tiles keep their size and the row stays longer than
        // asked.
        if (!options->get("constrainScale").truthy()) fitGroup(group, length, horizontal);
        return group;
    }

    // Each row comes back from line already fitted to the width, so only the height is left to
    // settle here. For height 100 and rows of 40, rows start at 0, 40 and 80, and the stack of 120
    // is then scaled by 100/120 unless constrainScale is set.
    GroupPtr block(const GroupPtr& parent) {
        const double height = read.numberOr("height", 0);
        const double least = read.numberOr("verticalTiles", 0);
        const double offset = read.numberOr("tileOffsetY", 0);
        const bool mirror = options->get("mirrorVertically").truthy();
        auto group = display::newGroup(parent);
        double pen = 0;
        long n = 0;
        while (pen < height || n < least) {
            checkBudget(n, "addNewBlock");
            GroupPtr row = line(group, 0, pen, true);
            // Flips the row as a whole, on top of any tile flips line has made for
            // mirrorHorizontally, so both options can be combined.
            if (mirror && n % 2 == 1) row->setYScale(-row->yScale());
            const double advance = contentLength(row, false) + offset;
            if (!(advance > 0)) throw Error("ERROR: Style : addNewBlock - tileOffsetY + line height is negative");
            pen += advance;
            ++n;
        }
        group->setPosition(0, 0);
        if (!options->get("constrainScale").truthy()) fitGroup(group, height, false);
        return group;
    }

    template <class T>
    static std::shared_ptr<T> build(const TablePtr& options) {
        auto result = std::make_shared<T>();
        display::place(nullptr, result);
        TilingBuilder builder{options, *result};
        const OptionReader& read = builder.read;
        // An axis counts as wanted when it has either a length or a least count, so width 300 with
        // verticalTiles 2 makes a block although no height is given.
        const bool horizontal = read.numberOr("width", 0) > 0 || read.numberOr("horizontalTiles", 0) > 0;
        const bool vertical = read.numberOr("height", 0) > 0 || read.numberOr("verticalTiles", 0) > 0;
        if (horizontal && vertical) {
            builder.block(result);
        } else if (horizontal) {
            builder.line(result, 0, 0, true);
        } else {
            // Also reached when neither axis is wanted; the loop in line then never runs, and the
            // result holds an empty group and no tiles.
            builder.line(result, 0, 0, false);
        }
        result->setAnchorChildren(true);
        return result;
    }
};

// --- State images ---

void StateImage::setImageState(const Value& state) {
    // The lookup fails before anything is changed, and the state is recorded only after the
    // sequence has been switched, so an unknown state leaves both the picture and imageState as
    // they were.
    const Value sequenceName = stateToSequenceKey_->get(state);
    if (!sequenceName.isString()) {
        throw Error("ERROR : QKStyle : newStateImage - setImageState: no image for state " + injective(state));
    }
    setSequence(sequenceName.asString());
    imageState_ = state;
}

Value StateImage::getProperty(std::string_view name) const {
    if (name == "imageState") return imageState_;
    if (name == "stateToSequenceKey") return Value(stateToSequenceKey_);
    return Sprite::getProperty(name);
}

namespace QKStyle {

// Explicit sizes win, but only as a pair of numbers; a width alone is ignored and the frame's size
// is used if the description names a sheet descriptor and a frame. No answer means the size cannot
// be told from the description.
std::optional<std::pair<double, double>> getImageSize(const Value& description) {
    const Value w = field(description, "width"), h = field(description, "height");
    if (w.isNumber() && h.isNumber()) return std::make_pair(w.asNumber(), h.asNumber());
    const Value info = field(description, "sheetInfo"), name = field(description, "name");
    if (!info.isNil() && !name.isNil()) return QKUtil::imageFromImageSheetSize(Value(), info, name);
    return std::nullopt;
}

// Has three outcomes callers must tell apart: the image, a nil for a description that is no table
// or has neither sheet nor size, and an error when an image was properly asked for but not found.
// A function is called without arguments and its first result is returned untouched, so colour,
// rotation and localisation do not apply to it.
Value newImage(const Value& given) {
    if (given.isFunction()) return arg(given.asFunction()({}), 0);
    if (!given.isTable()) return Value();
    load();
    TablePtr description = given.asTable();
    if (description->get("localize").truthy()) {
        description = QKI18n::localizeTable(QKI18n::format("Image"), description);
    }
    const Value name = description->get("name");
    ImageObjectPtr image;
    const Value imageSheet = description->get("imageSheet"), sheetInfo = description->get("sheetInfo");
    const Value width = description->get("width"), height = description->get("height");
    // A sheet takes precedence over a plain file: where both keys are present, width and height
    // are not used by this function.
    if (!imageSheet.isNil() && !sheetInfo.isNil()) {
        auto [sheet, info] = QKUtil::newImageSheet(imageSheet, sheetInfo);
        image = QKUtil::imageFromImageSheet(Value(sheet), Value(info), name,
                                            description->get("useVantorMetatable").truthy());
    } else if (!width.isNil() && !height.isNil()) {
        // A size or name of the wrong type leaves image null and so ends in the error below, not
        // in the warning, which is kept for descriptions without the needed keys.
        if (name.isString() && width.isNumber() && height.isNumber()) {
            image = display::newImageRect(nullptr, name.asString(), width.asNumber(), height.asNumber());
        }
    } else {
        logWarning("WARNING : QKStyle : newImage - could not create image " + injective(name));
        return Value();
    }
    if (!image) throw Error("ERROR : QKStyle : newImage - cant find image " + plain(name));
    if (const auto color = colorFrom(description->get("color"))) image->setFillColor(*color);
    image->setRotation(description->get("rotation").numberOr(0));
    return Value(image);
}

// A nil from newImage becomes a null pointer here, which TilingBuilder::tile tests for.
DisplayObjectPtr newImageObject(const Value& description) { return newImage(description).as<DisplayObject>(); }

// More lenient than newImage: a null image is logged and answered with nil instead of raising an
// error, and colour, rotation and localize are not read from the description.
Value newBackgroundImage(const Value& description) {
    if (description.isFunction()) return arg(description.asFunction()({}), 0);
    if (!description.isTable()) return Value();
    load();
    const Value name = field(description, "name");
    ImageObjectPtr image;
    if (!field(description, "imageSheet").isNil() && !field(description, "sheetInfo").isNil()) {
        image = QKUtil::bgImageFromImageSheet(field(description, "imageSheet"), field(description, "sheetInfo"), name);
    } else if (name.isString()) {
        image = QKUtil::bgImageFromImageName(name.asString());
    }
    if (!image) {
        logWarning("WARNING : QKStyle : newBackgroundImage - could not create image " + injective(name));
        return Value();
    }
    return Value(image);
}

namespace {
// The empty image table is a placeholder that makes newImage answer nil, so a tiling without an
// image fails in tile as soon as one tile is needed.
TablePtr tiledDefaults() {
    return Table::make({{"image", Table::make()},
                        {"tileOffsetX", 0},
                        {"tileOffsetY", 0},
                        {"width", 0},
                        {"height", 0},
                        {"horizontalTiles", 0},
                        {"verticalTiles", 0},
                        {"constrainScale", false}});
}
}  // namespace

TiledImagePtr newTiledImage(TablePtr options) {
    load();
    options = fillDefaults(std::move(options), tiledDefaults());
    return TilingBuilder::build<TiledImage>(options);
}

// Reuses the image tiling by passing a function as its image: newImage calls it once per tile, so
// each tile is a sprite of its own. The sheet must be a loaded object; a path is refused.
TiledSpritePtr newTiledSprite(TablePtr options) {
    load();
    options = fillDefaults(std::move(options),
                           Table::make({{"tileOffsetX", 0}, {"tileOffsetY", 0}, {"width", 0}, {"height", 0}}));
    const ImageSheetPtr sheet = options->get("imageSheet").as<ImageSheet>();
    if (!sheet) throw Error("ERROR : QKStyle : newTiledSprite - imageSheet must be a loaded image sheet");
    const Value sequenceData = options->get("sequenceData");
    const Value sequenceName = options->get("sequenceName");
    // Captures by value, which keeps the sheet alive for as long as the function exists.
    const Function builder = Function::fromValue([sheet, sequenceData, sequenceName](const Values&) {
        SpritePtr sprite = QKUtil::newSprite(sheet, sequenceData);
        if (sequenceName.isString()) sprite->setSequence(sequenceName.asString());
        return Value(sprite);
    });
    // Only these five keys are carried over, and the rest come from the defaults. The number of
    // sprites therefore follows from width and height alone, and the tiling is scaled to fit them.
    auto tiling = fillDefaults(Table::make({{"image", builder},
                                            {"tileOffsetX", options->get("tileOffsetX")},
                                            {"tileOffsetY", options->get("tileOffsetY")},
                                            {"width", options->get("width")},
                                            {"height", options->get("height")}}),
                               tiledDefaults());
    return TilingBuilder::build<TiledSprite>(tiling);
}

// Covers a rectangle with one repeating fill instead of many tile objects. The picture is either a
// sheet frame or a whole file, and only the frame can supply sizes that the options leave out.
std::shared_ptr<Rect> newTiledTexturedImage(const TablePtr& given) {
    load();
    const TablePtr options =
        fillDefaults(given, Table::make({{"xTextureWrapMode", "repeat"}, {"yTextureWrapMode", "repeat"}}));
    // A mode that is not a string is refused like an unknown name. Both modes are checked before
    // the scoped setting is made, so a bad one changes nothing.
    auto wrapOf = [&](const char* key) {
        const Value mode = options->get(key);
        const auto wrap = mode.isString() ? textureWrapFromName(mode.asString()) : std::nullopt;
        if (!wrap)
            throw Error("ERROR : QKStyle : newTiledTexturedImage - unknown texture wrap mode " + injective(mode));
        return *wrap;
    };
    // The platform's defaults are those of the caller again once the rectangle is made, and after an
    // error as well.
    display::ScopedTextureWrap wrap({wrapOf("xTextureWrapMode"), wrapOf("yTextureWrapMode")});

    const Value image = options->get("image");
    const Value name = image["name"];
    BitmapPtr bitmap;
    Bounds source;
    std::optional<std::pair<double, double>> frameSize;
    if (!image["imageSheet"].isNil() && !image["sheetInfo"].isNil()) {
        ImageSheetPtr sheet = image["imageSheet"].as<ImageSheet>();
        TablePtr info = image["sheetInfo"].isTable() ? image["sheetInfo"].asTable() : nullptr;
        // Two paths are loaded, and two ready objects are used as they are. A mix of path and
        // object leaves the sheet or the descriptor null and ends in the error below.
        if (image["imageSheet"].isString() && image["sheetInfo"].isString()) {
            std::tie(sheet, info) = QKUtil::newImageSheet(image["imageSheet"], image["sheetInfo"]);
        }
        const auto index = info ? SpriteSheetDescriptor::getFrameIndex(info, name) : std::nullopt;
        // Frame numbers start at 1, so an index equal to the frame count is still valid. The upper
        // bound matters because a caller may pair a sheet with a descriptor that lists more frames
        // than it has.
        if (!sheet || !index || *index > sheet->frameCount()) {
            throw Error("ERROR : QKStyle : newTiledTexturedImage - cant find image " + plain(name));
        }
        frameSize = QKUtil::imageFromImageSheetSize(Value(), Value(info), name);
        bitmap = sheet->bitmap();
        source = sheet->sourceRect(*index);
    } else {
        bitmap = name.isString() ? display::loadBitmap(name.asString()) : nullptr;
        if (!bitmap) throw Error("ERROR : QKStyle : newTiledTexturedImage - cant find image " + plain(name));
    }
    // For a plain file frameSize is empty, so width, height and both tile sizes must then be given
    // as numbers.
    const Value w = options->get("width").isNil() && frameSize ? Value(frameSize->first) : options->get("width");
    const Value h = options->get("height").isNil() && frameSize ? Value(frameSize->second) : options->get("height");
    if (!w.isNumber() || !h.isNumber()) {
        throw Error("ERROR : QKStyle : newTiledTexturedImage - missing width or height fields");
    }
    // Tile size and rectangle size fall back separately: a 64 x 64 frame with only width 640 given
    // yields a 640 x 64 rectangle, ten tile widths across.
    const Value tw =
        options->get("tileWidth").isNil() && frameSize ? Value(frameSize->first) : options->get("tileWidth");
    const Value th =
        options->get("tileHeight").isNil() && frameSize ? Value(frameSize->second) : options->get("tileHeight");
    if (!tw.isNumber() || !th.isNumber()) {
        throw Error("ERROR : QKStyle : newTiledTexturedImage - missing tileWidth or tileHeight fields");
    }
    auto rect = display::newRect(nullptr, 0, 0, w.asNumber(), h.asNumber());
    Paint fill = display::repeatingImageFill(bitmap, source, tw.asNumber(), th.asNumber());
    // The rotation goes to the fill, not to the rectangle, so the pattern turns while the outline
    // stays upright.
    fill.image.rotation = image["rotation"].numberOr(0);
    rect->setFill(fill);
    return rect;
}

std::shared_ptr<Rect> newGradient(TablePtr options) {
    load();
    const auto& screen = screenAtLoad();
    // Serves twice: as the whole style when the options name none, and key by key for a style that
    // leaves a colour out.
    auto styleDefaults = [] {
        return Table::make({{"initialColor", Table::list({1, 1, 1, 1})},
                            {"finalColor", Table::list({0, 0, 0, 0})},
                            {"orientation", "up"}});
    };
    options = fillDefaults(
        std::move(options),
        Table::make({{"style", styleDefaults()}, {"width", screen.screenWidth}, {"height", screen.screenHeight}}));
    const TablePtr kind = getStyleSheet(options->get("styleSheet"), "gradient");
    const TablePtr style = resolveStyle(options->get("style"), kind, "newGradient");
    const TablePtr fallback = styleDefaults();
    auto colour = [&](const char* key) {
        // The fallback depends on the key being present, not on its value being usable: a style
        // without finalColor gets the default, while one with a malformed finalColor raises the
        // error.
        const auto c = colorFrom(style->has(key) ? style->get(key) : fallback->get(key));
        if (!c) throw Error(std::string("ERROR : QKStyle : newGradient - ") + key + " must be a colour {r, g, b, a}");
        return *c;
    };
    const OptionReader read("QKStyle", Value(options));
    auto rect = display::newRect(nullptr, 0, 0, read.numberOr("width", screen.screenWidth),
                                 read.numberOr("height", screen.screenHeight));
    Paint paint;
    paint.kind = Paint::Kind::Gradient;
    paint.gradient.from = colour("initialColor");
    paint.gradient.to = colour("finalColor");
    paint.gradient.direction = style->get("orientation").stringOr("up");
    rect->setFill(paint);
    return rect;
}

// Tries the forms in a fixed order: tiled, then image, then plain colour. Sizes in the options win
// over those of the style, but they reach only the tiling and the colour rectangle; the image
// forms size themselves. Without a usable form the answer is nil, with no warning from here.
Value newBackground(TablePtr options) {
    load();
    options = fillDefaults(std::move(options), Table::make({{"style", 1}}));
    const TablePtr kind = getStyleSheet(options->get("styleSheet"), "background");
    const TablePtr style = resolveStyle(options->get("style"), kind, "newBackground");
    const Value width = options->get("width").isNil() ? style->get("width") : options->get("width");
    const Value height = options->get("height").isNil() ? style->get("height") : options->get("height");
    if (style->get("tiled").truthy()) {
        // The sizes are written to a copy because the style may be shared with later backgrounds,
        // and newTiledImage fills further defaults into the table it is given.
        TablePtr copy = style->shallowcopy();
        copy->set("width", width);
        copy->set("height", height);
        return Value(newTiledImage(copy));
    }
    if (!style->get("image").isNil()) {
        // With constrainScale the picture is made by newImage at its own described size; otherwise
        // it goes through the background constructor.
        if (style->get("constrainScale").truthy()) return newImage(style->get("image"));
        return newBackgroundImage(style->get("image"));
    }
    const auto color = colorFrom(style->get("color"));
    if (!color || !width.isNumber() || !height.isNumber()) return Value();
    auto rect = display::newRect(nullptr, 0, 0, width.asNumber(), height.asNumber());
    rect->setFillColor(*color);
    return Value(rect);
}

QKParallaxPtr newParallax(TablePtr options) {
    load();
    options = fillDefaults(std::move(options), Table::make({{"style", 1}}));
    const TablePtr kind = getStyleSheet(options->get("styleSheet"), "parallax");
    const TablePtr style = resolveStyle(options->get("style"), kind, "newParallax");
    // Only the resolved style is passed on; the options serve to choose it and are not seen by the
    // parallax.
    return QKParallax::new_(style);
}

}  // namespace QKStyle

// Turns a table of states and frame names into a sprite with one single-frame sequence per state,
// plus the table by which setImageState finds the sequence of a state.
struct StateImageBuilder {
    static StateImagePtr build(const TablePtr& options) {
        Value imageSheet = options->get("imageSheet");
        Value sheetInfo = options->get("sheetInfo");
        ImageSheetPtr sheet = imageSheet.as<ImageSheet>();
        TablePtr info = sheetInfo.isTable() ? sheetInfo.asTable() : nullptr;
        if (imageSheet.isString() && sheetInfo.isString())
            std::tie(sheet, info) = QKUtil::newImageSheet(imageSheet, sheetInfo);
        if (!sheet || !info) {
            throw Error(
                "ERROR : QKStyle : newStateImage - imageSheet and sheetInfo must be paths, or a loaded sheet "
                "and its descriptor");
        }
        const Value states = options->get("states");
        if (!states.isTable() || states.asTable()->empty()) throw Error("ERROR : QKStyle : newStateImage - no states");
        TablePtr keys = Table::make();
        std::vector<SpriteSequence> sequences;
        for (const auto& [state, frameName] : states.asTable()->entries()) {
            // A name may match several frames; only the first is used, since a state shows a still
            // picture.
            const std::vector<int> frames = QKUtil::frameIndexesFromImageSheetByName(info, frameName);
            if (frames.empty()) throw Error("ERROR : QKStyle : newStateImage - cant find image " + plain(frameName));
            SpriteSequence sequence;
            // Sequence names must differ between states because the sprite is switched by name
            // alone: a number 1 and a string "1" used as two states must not end up with the same
            // one.
            sequence.name = QKUtil::injectiveToString(state);
            sequence.frames = {frames.front()};
            sequence.count = 1;
            sequence.time = 0;
            sequence.loopCount = 1;
            sequences.push_back(std::move(sequence));
            // Reads the name back from the vector because sequence has just been moved from.
            keys->set(state, Value(sequences.back().name));
        }
        auto image = std::make_shared<StateImage>(sheet, std::move(sequences));
        display::place(nullptr, image);
        // Must come before the initial state is applied, as setImageState looks the state up in
        // this table. Without an initialState no state is recorded.
        image->stateToSequenceKey_ = keys;
        if (!options->get("initialState").isNil()) image->setImageState(options->get("initialState"));
        return image;
    }
};

namespace QKStyle {

StateImagePtr newStateImage(const TablePtr& options) {
    load();
    // Null options become an empty table, so the call ends in the error about imageSheet and
    // sheetInfo instead of dereferencing null.
    return StateImageBuilder::build(options ? options : Table::make());
}

// Merges a tableView style into the caller's option table and lets the style's orientation choose
// the scroll list. An orientation other than "horizontal" or "vertical" gives null, so the result
// must be tested.
ScrollListPtr newTableView(TablePtr options) {
    load();
    const auto& screen = screenAtLoad();
    options = fillDefaults(std::move(options), Table::make({{"style", 1},
                                                            {"numItems", 0},
                                                            {"initialFocus", 1},
                                                            {"disableFocus", false},
                                                            {"x", screen.centerX},
                                                            {"y", screen.centerY}}));
    const TablePtr kind = getStyleSheet(options->get("styleSheet"), "tableView");
    const TablePtr style = resolveStyle(options->get("style"), kind, "newTableView");
    // The mask and the offsets come from the style alone and overwrite whatever the options held,
    // unlike the borders further down.
    options->set("scrollMaskFile", style->get("mask"));
    options->set("xOffset", style->get("xOffset"));
    options->set("yOffset", style->get("yOffset"));
    // Only a true in the options stands by itself. The filled-in false cannot be told from one the
    // caller gave, so in both cases the style decides.
    if (options->get("disableFocus") != Value(true)) options->set("disableFocus", style->get("disableFocus"));
    for (const char* border : {"rightBorder", "leftBorder", "topBorder", "bottomBorder"}) {
        // Borders have no entry in the defaults, so nil here means the caller gave none and the
        // style's value is used.
        if (options->get(border).isNil()) options->set(border, style->get(border));
    }
    options->set("headerPreviousOffSet", style->get("headerPreviousOffSet"));
    options->set("headerNextOffSet", style->get("headerNextOffSet"));
    // Copied after the defaults are in, so a list without x and y is centred on the screen.
    options->set("centerX", options->get("x"));
    options->set("centerY", options->get("y"));
    ScrollListPtr list;
    const Value orientation = style->get("orientation");
    if (orientation == Value("horizontal")) {
        list = QKScrollList::newHorizontalScrollList(options);
    } else if (orientation == Value("vertical")) {
        list = QKScrollList::newVerticalScrollList(options);
    } else {
        return nullptr;
    }
    // The mask position is set on the finished list, and a style without a number for an axis
    // leaves that axis as the list set it up.
    if (style->get("maskX").isNumber()) list->setMaskX(style->get("maskX").asNumber());
    if (style->get("maskY").isNumber()) list->setMaskY(style->get("maskY").asNumber());
    return list;
}

}  // namespace QKStyle
}  // namespace qk
