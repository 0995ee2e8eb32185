/*
 * Keeps a scrolling area covered with cells of equal size, each showing an image from a table or a
 * callback, repeated endlessly on axes that loop. Cells wait in the buffer of the base stage as
 * parameter tables; `addItem` turns one into an image or placeholder and `removeItem` frees its
 * cell again. Each `update()` runs the base stage, measures the range of cells in use, and refills
 * the buffer with that range and a ring around it. The occupancy map `state_` ties these together:
 * a cell marked there is not buffered again. Columns and rows count from 1 and may be zero or
 * negative.
 */
#include "qklibrary/QKGridController.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk {
namespace {

// The offsets are margins in cells, not pixels: they are multiplied by the cell's width or height
// when the frames are built.
TablePtr gridDefaults() {
    return Table::make({
        {"width", 320},
        {"height", 480},
        {"offsetLeft", 0},
        {"offsetRight", 0},
        {"offsetTop", 0},
        {"offsetBottom", 0},
        {"xInitial", 0},
        {"yInitial", 0},
        {"loops", true},
    });
}

// A cell count from outside: finite and whole, or the grid refuses it.
long long cellCount(const Value& v, const char* what) {
    const double n = v.numberOr(0);
    // A missing count is 0 and leaves that axis without images. The upper bound keeps the
    // conversion to an integer in range.
    if (!std::isfinite(n) || n < 0 || n > 1e9) {
        throw Error(std::string("QKGridController.newGridController: bad ") + what);
    }
    return static_cast<long long>(n);
}

// The remainder that takes the sign of the divisor, so cells left of the table wrap to its end.
long long wrap(long long index, long long count) {
    // With a count of 5, index 6 gives 1, and index 0 gives a remainder of -1, raised to 4, hence
    // 5. The count must not be 0; `imageIndexForIndex` checks that first.
    const long long r = (index - 1) % count;
    return 1 + (r < 0 ? r + count : r);
}

}  // namespace

std::shared_ptr<QKGridController> QKGridController::newGridController(const TablePtr& given) {
    const TablePtr options = QKTable::insertDefaultKeys(given, gridDefaults());
    // Runs after the defaults are in, so an exit margin left unset takes the matching insert
    // margin, or its default of 0.
    for (const char* side : {"Left", "Right", "Top", "Bottom"}) {
        const std::string exit = std::string("exitOffset") + side;
        if (options->get(exit).isNil()) {
            options->set(exit, options->get(std::string("offset") + side));
        }
    }

    std::shared_ptr<QKGridController> grid(new QKGridController());
    grid->options_ = options;
    grid->width_ = options->get("width").numberOr(320);
    grid->height_ = options->get("height").numberOr(480);
    // Positions are divided by these sizes to find a cell, so zero or a non-finite size cannot be
    // let through.
    if (!(std::isfinite(grid->width_) && grid->width_ > 0 && std::isfinite(grid->height_) && grid->height_ > 0)) {
        throw Error("QKGridController.newGridController: width and height must be positive numbers");
    }
    const Value loops = options->get("loops");
    // A table sets each axis by itself, and an axis it leaves out does not loop: with just `x`
    // true, rows end at the table's edge.
    if (loops.isTable()) {
        grid->loopsX_ = loops["x"].truthy();
        grid->loopsY_ = loops["y"].truthy();
    } else {
        grid->loopsX_ = grid->loopsY_ = loops.truthy();
    }

    if (options->get("images").isTable()) {
        grid->images_ = options->get("images").asTable();
        grid->rows_ = static_cast<long long>(grid->images_->length());
        const Value first = grid->images_->get(1);
        // The first row alone decides the column count, so the rows of `images` are expected to be
        // equally long.
        grid->columns_ = first.isTable() ? static_cast<long long>(first.asTable()->length()) : 0;
    } else if (options->get("getGridDimensions").isFunction()) {
        const Values answer = options->get("getGridDimensions").asFunction().call();
        grid->columns_ = cellCount(arg(answer, 0), "column count");
        grid->rows_ = cellCount(arg(answer, 1), "row count");
    }

    // The frames are the visible screen grown by the margins, read from the metrics of this moment.
    const auto m = QKGlobals::screenMetrics();
    auto margin = [&](const char* key) { return options->get(key).numberOr(0); };
    // An offsetLeft of 1 with a width of 320 and a screenLeft of 0 puts the left edge at -320, one
    // cell beyond the screen.
    const TablePtr configuration = Table::make({
        {"stageOffsetLeft", m.screenLeft - margin("offsetLeft") * grid->width_},
        {"stageExitOffsetLeft", m.screenLeft - margin("exitOffsetLeft") * grid->width_},
        {"stageOffsetRight", m.screenRight + margin("offsetRight") * grid->width_},
        {"stageExitOffsetRight", m.screenRight + margin("exitOffsetRight") * grid->width_},
        {"stageOffsetTop", m.screenTop - margin("offsetTop") * grid->height_},
        {"stageExitOffsetTop", m.screenTop - margin("exitOffsetTop") * grid->height_},
        {"stageOffsetBottom", m.screenBottom + margin("offsetBottom") * grid->height_},
        {"stageExitOffsetBottom", m.screenBottom + margin("exitOffsetBottom") * grid->height_},
    });
    grid->construct(Table::make({{"group", options->get("group")}, {"configuration", configuration}}));

    // The starting cells must be buffered before `update()`, which hands the buffer to the base
    // stage and afterwards clears and refills it.
    grid->loadCoordinate(options->get("xInitial").numberOr(0), options->get("yInitial").numberOr(0));
    grid->update();
    return grid;
}

void QKGridController::loadCoordinate(double x, double y) {
    clearBuffer();
    const auto [column, row] = indexForPosition(x, y);
    const Point centre = positionForIndex(column, row);
    const auto m = QKGlobals::screenMetrics();
    // How far the point lies inside its cell. With a width of 320 and x at 400, the cell is column
    // 2, starting at 320, so dx is 80. On a screen 320 wide the count is then 1 + ceil(80 / 320) =
    // 2 columns, covering 320 to 960.
    const double dx = x - (centre.x - width_ / 2);
    const double dy = y - (centre.y - height_ / 2);
    const long long columns = 1 + static_cast<long long>(std::ceil((m.screenWidth - width_ + dx) / width_));
    const long long rows = 1 + static_cast<long long>(std::ceil((m.screenHeight - height_ + dy) / height_));
    for (long long c = column; c < column + columns; ++c) {
        for (long long r = row; r < row + rows; ++r) {
            addBufferParamsForColumnRow(c, r);
        }
    }
}

// Rounds down rather than towards zero, so that cells left of the origin get their own index: with
// a width of 320, x 0 is column 1, 320 is column 2 and -1 is column 0.
QKGridController::Cell QKGridController::indexForPosition(double x, double y) const {
    return {1 + static_cast<long long>(std::floor(x / width_)), 1 + static_cast<long long>(std::floor(y / height_))};
}

// Resolves each axis separately. With 3 columns, column 4 maps to 1 when looping and to nothing
// otherwise. An empty half means that the cell has no image, and `addBufferParamsForColumnRow`
// then skips it.
std::pair<std::optional<long long>, std::optional<long long>> QKGridController::imageIndexForIndex(
    long long column, long long row) const {
    std::optional<long long> imageColumn, imageRow;
    if (columns_ > 0 && (loopsX_ || insideColumns(column))) {
        imageColumn = loopsX_ ? wrap(column, columns_) : column;
    }
    if (rows_ > 0 && (loopsY_ || insideRows(row))) {
        imageRow = loopsY_ ? wrap(row, rows_) : row;
    }
    return {imageColumn, imageRow};
}

// The centre of a cell, the reverse of `indexForPosition`: with a width of 320, column 1 gives 160
// and column 0 gives -160.
Point QKGridController::positionForIndex(long long column, long long row) const {
    return {static_cast<double>(column - 1) * width_ + width_ / 2,
            static_cast<double>(row - 1) * height_ + height_ / 2};
}

void QKGridController::addIndexToBoundary(long long column, long long row) {
    // The first cell sets an empty bound; later ones can just widen it.
    minCol_ = minCol_ ? std::min(*minCol_, column) : column;
    maxCol_ = maxCol_ ? std::max(*maxCol_, column) : column;
    minRow_ = minRow_ ? std::min(*minRow_, row) : row;
    maxRow_ = maxRow_ ? std::max(*maxRow_, row) : row;
}

void QKGridController::updateBoundary() {
    const auto frame = getInsertFrame();
    const auto [leftColumn, topRow] = indexForPosition(frame.left, frame.top);
    const auto [rightColumn, bottomRow] = indexForPosition(frame.right, frame.bottom);
    // Starts afresh from the insert frame, so the range can shrink after items have gone; the
    // items present then widen it. They count by their actual position, which an image's offsets
    // may have moved away from the centre of its cell.
    minCol_ = leftColumn;
    minRow_ = topRow;
    maxCol_ = rightColumn;
    maxRow_ = bottomRow;
    for (const Value& item : items()) {
        const auto object = item.as<DisplayObject>();
        const double x = object ? object->x() : item["x"].numberOr(0);
        const double y = object ? object->y() : item["y"].numberOr(0);
        const auto [column, row] = indexForPosition(x, y);
        addIndexToBoundary(column, row);
    }
}

void QKGridController::addBufferParamsForColumnRow(long long column, long long row) {
    // This catches cells that already have an item, not those waiting in the buffer, since
    // `addItem` is what marks them. Callers therefore clear the buffer first and visit each cell
    // once.
    if (getOccupiedForColumnRow(column, row)) {
        return;
    }
    const auto [imageColumn, imageRow] = imageIndexForIndex(column, row);
    if (!imageColumn || !imageRow) {
        return;
    }
    const Point centre = positionForIndex(column, row);
    // Both index pairs are kept: occupancy goes by the true cell and the picture by the wrapped
    // one. In a looping grid of 3 columns, column 4 carries imageColumn 1.
    addParamsToBuffer(Table::make({
        {"x", centre.x},
        {"y", centre.y},
        {"column", column},
        {"row", row},
        {"imageColumn", *imageColumn},
        {"imageRow", *imageRow},
        {"triggerX", centre.x},
        {"triggerY", centre.y},
        {"triggerWidth", width_},
        {"triggerHeight", height_},
    }));
}

void QKGridController::updateBoundaryBuffer() {
    if (!minCol_ || !maxCol_ || !minRow_ || !maxRow_) {
        return;
    }
    const long long left = *minCol_, right = *maxCol_, top = *minRow_, bottom = *maxRow_;
    // Starting from an empty buffer keeps cells from being queued twice. The range itself is
    // refilled along with the ring because some of its cells may still lack an item.
    clearBuffer();
    for (long long r = top; r <= bottom; ++r) {
        for (long long c = left; c <= right; ++c) {
            addBufferParamsForColumnRow(c, r);
        }
    }
    auto columnLine = [&](long long c) {
        if (loopsX_ || insideColumns(c)) {
            for (long long r = top; r <= bottom; ++r) addBufferParamsForColumnRow(c, r);
        }
    };
    auto rowLine = [&](long long r) {
        if (loopsY_ || insideRows(r)) {
            for (long long c = left; c <= right; ++c) addBufferParamsForColumnRow(c, r);
        }
    };
    // The four sides and then the corners make the ring: a range of 2 by 2 cells becomes 4 by 4,
    // so at most 16 cells are buffered.
    columnLine(left - 1);
    columnLine(right + 1);
    rowLine(bottom + 1);
    rowLine(top - 1);
    const Cell diagonals[] = {
        {left - 1, bottom + 1}, {left - 1, top - 1}, {right + 1, bottom + 1}, {right + 1, top - 1}};
    for (const auto& [c, r] : diagonals) {
        if ((loopsX_ && loopsY_) || (insideColumns(c) && insideRows(r))) {
            addBufferParamsForColumnRow(c, r);
        }
    }
}

Value QKGridController::descriptorFor(long long imageColumn, long long imageRow) {
    if (images_) {
        // The image table is indexed by row first, while the callback below takes the column
        // first. A given table wins over the callback.
        return images_->get(imageRow)[imageColumn];
    }
    const Value source = options_->get("getImageForCoordinates");
    if (!source.isFunction()) {
        return Value();
    }
    return arg(source.asFunction().call(self(), imageColumn, imageRow), 0);
}

// The cells' images come from the style factory, reached by name so that a grid can be built before
// the factory is linked in (and tests can stand it in).
DisplayObjectPtr QKGridController::newImage(const Value& imageStyle) {
    const std::string name = QKGlobals::libPath() + "QKStyle";
    const Value factory = QKRequire::globalRequire(name);
    const Value make = factory["newImage"];
    if (!make.isFunction()) {
        throw Error("QKGridController: the style factory " + name + " is not loaded");
    }
    const auto image = arg(make.asFunction().call(imageStyle), 0).as<DisplayObject>();
    if (!image) {
        throw Error("QKGridController: newImage of " + name + " answered no display object");
    }
    return image;
}

Value QKGridController::addItem(const TablePtr& params) {
    const long long column = params->get("column").asInteger();
    const long long row = params->get("row").asInteger();
    // The cell is marked and the range widened before any callback or the style factory runs, so
    // both already see it as taken.
    addIndexToBoundary(column, row);
    setOccupiedForColumnRow(true, column, row);

    const Value descriptor = descriptorFor(params->get("imageColumn").asInteger(), params->get("imageRow").asInteger());
    Random& random = Engine::current().random();
    // Two numbers are drawn for every item, even one without an image or variation, so the random
    // sequence does not depend on the descriptors.
    const double u = random.real();
    const double v = random.real();
    const double x = params->get("x").numberOr(0);
    const double y = params->get("y").numberOr(0);

    const Value imageStyle = descriptor["image"];
    if (imageStyle.isNil()) {
        // A cell without an image still gets an item: this table carries the position, size and
        // indexes that the boundary and removal code read, and the cell stays occupied instead of
        // being buffered again.
        return Value(Table::make({{"x", x},
                                  {"y", y},
                                  {"contentWidth", width_},
                                  {"contentHeight", height_},
                                  {"column", column},
                                  {"row", row}}));
    }
    const DisplayObjectPtr image = newImage(imageStyle);
    // An offsetX of 10 with a variation of 20 and a draw of 0.5 moves the image 20 to the right of
    // the centre.
    image->setPosition(x + descriptor["offsetX"].numberOr(0) + u * descriptor["offsetXVariation"].numberOr(0),
                       y + descriptor["offsetY"].numberOr(0) + v * descriptor["offsetYVariation"].numberOr(0));
    // Stored on the image because its offsets may place it over another cell; removal must free
    // the cell it was made for.
    image->setProperty("column", column);
    image->setProperty("row", row);
    const Value zIndex = options_->get("getZIndexForItem");
    Value position;
    if (zIndex.isFunction()) {
        position = arg(zIndex.asFunction().call(self(), image, column, row), 0);
    }
    // Without a finite number from the callback, the image is inserted with no index. The clamp
    // keeps a huge answer within range before it becomes an int.
    if (const auto at = numberIn(position, Finite::Required)) {
        group()->insert(clampToInt(std::clamp(*at, -1e9, 1e9)), image);
    } else {
        group()->insert(image);
    }
    return Value(image);
}

// Items are either display objects or the plain tables made for empty cells, so the indexes are
// read in two ways. Nothing is answered unless both are numbers.
std::optional<QKGridController::Cell> QKGridController::cellOf(const Value& item) const {
    const auto object = item.as<DisplayObject>();
    const Value column = object ? object->getProperty("column") : item["column"];
    const Value row = object ? object->getProperty("row") : item["row"];
    if (column.isNumber() && row.isNumber()) {
        return Cell{column.asInteger(), row.asInteger()};
    }
    return std::nullopt;
}

void QKGridController::removeItem(const Value& item) {
    const auto object = item.as<DisplayObject>();
    if (object) {
        object->removeSelf();
    }
    const double x = object ? object->x() : item["x"].numberOr(0);
    const double y = object ? object->y() : item["y"].numberOr(0);
    // The stored cell is preferred; the position serves just for items without one. Once freed,
    // the cell can be buffered again by a later update.
    const auto [column, row] = cellOf(item).value_or(indexForPosition(x, y));
    setOccupiedForColumnRow(false, column, row);
}

// The order matters: the base stage changes the items, the range is measured from those items, and
// the buffer is built from the range. The argument is not used.
void QKGridController::update(std::optional<double>) {
    QKStage::update();
    updateBoundary();
    updateBoundaryBuffer();
}

void QKGridController::setOccupiedForColumnRow(bool occupied, long long column, long long row) {
    state_[{column, row}] = occupied;
}

bool QKGridController::getOccupiedForColumnRow(long long column, long long row) const {
    // A cell never seen and one that was freed, kept in the map as false, both count as
    // unoccupied.
    const auto found = state_.find({column, row});
    return found != state_.end() && found->second;
}

void QKGridController::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"newGridController", Function::fromValue([](const Values& a) {
                                       if (!arg(a, 0).isTable())
                                           throw badArgumentType(1, "newGridController", "table", arg(a, 0));
                                       return Value(newGridController(arg(a, 0).asTable()));
                                   })}}));
    });
}

}  // namespace qk
