#pragma once

// The grid controller: a stage whose group is divided into cells of one size, each cell showing an
// image taken from a table of rows and columns (or from a callback), the table repeating endlessly
// on the axes that loop. As the group moves, the cells that come under the insert frame are created
// and those that leave the remove frame are removed, so only the cells around the screen exist. Its
// owner moves the group and calls `update` after each move; to jump, `finish` then `loadCoordinate`.
//
// Cells are counted from 1: column 1 spans x from 0 (included) to `width` (excluded) of the group, so
// positions left of 0 are columns 0 and below; rows likewise downward.
//
// Options (filled in place with their defaults): `group` (required), `images` (a list of rows from
// the top, each a list of image descriptors from the left), `width` 320, `height` 480, the insert
// margins `offsetLeft`/`Right`/`Top`/`Bottom` 0 and the remove margins `exitOffset...` (each the
// insert margin of its side when missing), in cells beyond the visible screen; `xInitial`,
// `yInitial` 0; `loops` true (or {x, y}); without `images`, `getImageForCoordinates` (grid, image
// column, image row) and `getGridDimensions` () answering columns then rows; `getZIndexForItem` (grid,
// image, column, row) answering the group position of a new image, or nothing for the top.
//
// An image descriptor has `image` (an image style for the style factory's `newImage`; without it the
// cell is blank, a record that is measured but not displayed), `offsetX`, `offsetY` and their
// random `...Variation`. Every created cell keeps its own `column` and `row` (on the image's fields,
// or in the record), and removing it frees exactly that cell, however far its image was displaced.

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "qklibrary/QKStage.hpp"

namespace qk {

class QKGridController : public QKStage {
public:
    using Cell = std::pair<long long, long long>;  // column, row

    // `newGridController`: builds the stage, loads the window at (`xInitial`, `yInitial`) and updates
    // once, so the cells of that window that lie under the screen exist when it answers.
    static std::shared_ptr<QKGridController> newGridController(const TablePtr& options);

    static constexpr const char* kModuleName = "QKGridController";
    // Registers the module {newGridController (options)} under libPath .. "QKGridController" unless
    // the name has a definition; it raises "bad argument #1 to 'newGridController' (table expected,
    // got ...)" without options.
    static void defineModule(const std::string& libPath);

    std::string typeName() const override { return "QKGridController"; }

    const TablePtr& options() const { return options_; }
    double width() const { return width_; }
    double height() const { return height_; }
    long long rows() const { return rows_; }
    long long columns() const { return columns_; }
    std::optional<long long> minCol() const { return minCol_; }
    std::optional<long long> maxCol() const { return maxCol_; }
    std::optional<long long> minRow() const { return minRow_; }
    std::optional<long long> maxRow() const { return maxRow_; }

    // Horizontal, then vertical looping.
    std::pair<bool, bool> getLoops() const { return {loopsX_, loopsY_}; }
    // Empties the buffer and buffers every free cell of the screen-sized window whose top-left corner
    // is (x, y); creates nothing itself.
    void loadCoordinate(double x, double y);
    Cell indexForPosition(double x, double y) const;
    // The image column and row of a cell; nothing on an axis that does not loop outside the table.
    std::pair<std::optional<long long>, std::optional<long long>> imageIndexForIndex(long long column,
                                                                                     long long row) const;
    Point positionForIndex(long long column, long long row) const;
    void addIndexToBoundary(long long column, long long row);
    void updateBoundary();
    void addBufferParamsForColumnRow(long long column, long long row);
    void updateBoundaryBuffer();

    Value addItem(const TablePtr& params) override;
    void removeItem(const Value& item) override;
    // The stage's update with the next tick, then the boundary and its buffer are rebuilt. Any tick
    // given is ignored: the grid counts its own.
    void update(std::optional<double> tick = std::nullopt) override;

    void setOccupiedForColumnRow(bool occupied, long long column, long long row);
    bool getOccupiedForColumnRow(long long column, long long row) const;

private:
    QKGridController() = default;
    Value descriptorFor(long long imageColumn, long long imageRow);
    DisplayObjectPtr newImage(const Value& imageStyle);
    // The cell the item was created for.
    std::optional<Cell> cellOf(const Value& item) const;
    bool insideColumns(long long column) const { return column >= 1 && column <= columns_; }
    bool insideRows(long long row) const { return row >= 1 && row <= rows_; }

    TablePtr options_;
    TablePtr images_;
    double width_ = 320;
    double height_ = 480;
    bool loopsX_ = true;
    bool loopsY_ = true;
    long long rows_ = 0;
    long long columns_ = 0;
    std::map<Cell, bool> state_;
    std::optional<long long> minCol_, maxCol_, minRow_, maxRow_;
};

using QKGridControllerPtr = std::shared_ptr<QKGridController>;

}  // namespace qk
