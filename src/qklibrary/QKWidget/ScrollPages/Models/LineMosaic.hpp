#pragma once

// The line-mosaic page model of the scroll pages: builders fill lines along the limited axis (each line
// holds at most `maxLimitedSize`) and the lines stack along the scrollable axis. Pages are built only
// while their line reaches into the visible window and destroyed once it has left it.
//
// A builder is the caller's table: `scrollSize` {x, y} (its page's size), `build` (builder) answering a
// new page display object, and any fields of the caller's. The model writes `mosaicPageIndex` (its
// index in `builders`), `mosaicLineIndex` (its line's index) and `limitedCoord` (its page's centre
// along the limited axis, from the line's start at 0) into it.
//
// Configuration: `limitedCoord` and `scrollableCoord` ("x" or "y", default "x" and "y"),
// `maxLimitedSize` (a line's capacity), `maxScrollableSize` (the window's end along the scrollable
// axis in container coordinates, required), `minScrollableSize` (its start, 0) and an optional
// `comparator` (existing builder, new builder) answering "lt" when the existing one goes first, "eq"
// when they are equal, anything else when the new one goes first.
//
// Ownership: the model owns its builders; a line holds its builders weakly and the model holds the
// pages weakly (the content group owns them). The container is held weakly.
//
// Indexes count from 1, as the dynamic interface has them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class ScrollPages;

class LineMosaic : public Object {
public:
    struct Config {
        std::string limitedCoord = "x";
        std::string scrollableCoord = "y";
        double maxLimitedSize = 0;
        double maxScrollableSize = 0;
        double minScrollableSize = 0;
        Value comparator;  // a function, or nil

        // Raises "LineMosaic: `maxScrollableSize` must be a number, got nil" and the like, and
        // "LineMosaic: `limitedCoord` must be \"x\" or \"y\"" for another axis name.
        static Config fromValue(const Value& config);
    };

    struct Line {
        double scrollCoord = 0;  // the line's centre along the scrollable axis, from the content's start
        double scrollSize = 0;   // the largest scrollable size of its builders
        std::vector<std::weak_ptr<Table>> builders;
    };

    // A target place of a page's centre in content coordinates.
    struct Place {
        double limitedCoord = 0;
        double scrollCoord = 0;
    };

    // `new` (scrollPages, config): no builders, no pages, no lines, both totals 0.
    static std::shared_ptr<LineMosaic> new_(const std::shared_ptr<ScrollPages>& scrollPages, const Value& config);

    std::string typeName() const override { return "LineMosaic"; }

    const Config& config() const { return config_; }
    const Value& configTable() const { return configTable_; }
    const std::vector<TablePtr>& builders() const { return builders_; }
    const std::vector<Line>& lines() const { return lines_; }
    double totalLimitedSize() const { return totalLimitedSize_; }
    double totalScrollableSize() const { return totalScrollableSize_; }
    // The built page of a builder, or null.
    DisplayObjectPtr pageOf(const TablePtr& builder) const;
    int builtPageCount() const;
    // The builder's scrollable and limited sizes.
    double scrollableSizeOf(const TablePtr& builder) const;
    double limitedSizeOf(const TablePtr& builder) const;

    // The comparator search: the insertion position and whether an equal builder stands there.
    struct Search {
        int position = 1;
        bool found = false;
    };
    Search search(const TablePtr& builder) const;

    // `indexOfBuilder`, deprecated: prints "WARNING :: LineMosaic :: indexOfBuilder :: This function
    // is deprecated. Use getBuilderIndex instead" and answers the search.
    Search indexOfBuilder(const TablePtr& builder) const;
    // Its index in `builders`, or nothing.
    std::optional<int> getBuilderIndex(const TablePtr& builder) const;
    // Inserts at the search's position (appended without a comparator) and recomputes the lines; it
    // builds no page. Raises "LineMosaic :: insertBuilder :: a builder needs a `scrollSize` {x, y}".
    void insertBuilder(const TablePtr& builder);
    // Destroys its page, drops the builder and recomputes the lines; nothing for an index where no
    // builder stands. Other pages do not move.
    void removeBuilder(int index);
    // Rebuilds the page when the builder is visible; otherwise nothing.
    void reloadBuilder(const TablePtr& builder);
    // Sorts so that a goes before b when comparator (a, b) answers "lt". Raises "LineMosaic ::
    // reorderBuilders :: the model has no comparator to reorder by" without one.
    void reorderBuilders();
    void recalculateLinesAndSize();
    // Builds the page of every visible builder that has none, in model order; answers those builders.
    std::vector<TablePtr> loadVisiblePages();
    void unloadInvisiblePages();
    Place getTargetPositionForBuilder(const TablePtr& builder) const;
    // The first builder of the line at a content coordinate, or nothing.
    std::optional<int> getBuilderIndexForPosition(double position) const;
    // As above, but 1 above the first line and the first builder of the last line past the end;
    // nothing without lines (or without a position in the dynamic form).
    std::optional<int> getBuilderIndexForPositionClamped(double position) const;

    bool isVisible(const TablePtr& builder) const;

    inline static constexpr const char* kModuleName = "QKWidget.ScrollPages.Models.LineMosaic";
    // Registers the module {new (scrollPages, config)} whose model objects carry the operations above
    // in their dynamic form, under libPath .. kModuleName unless the name has a definition.
    static void defineModule(const std::string& libPath);

private:
    LineMosaic() = default;
    bool comesFirst(const TablePtr& existing, const TablePtr& added) const;
    std::string compare(const TablePtr& existing, const TablePtr& added) const;
    double sizeAlong(const TablePtr& builder, const std::string& axis) const;
    double lineCentreOnScreen(const Line& line) const;
    void buildPage(const TablePtr& builder);
    void destroyPage(const TablePtr& builder);

    std::weak_ptr<ScrollPages> scrollPages_;
    Config config_;
    Value configTable_;
    std::vector<TablePtr> builders_;
    std::vector<Line> lines_;
    // Keyed by the builder's identity; the pages themselves are owned by the content group.
    std::map<const Table*, std::weak_ptr<DisplayObject>> pages_;
    double totalLimitedSize_ = 0;
    double totalScrollableSize_ = 0;
};

using LineMosaicPtr = std::shared_ptr<LineMosaic>;

}  // namespace qk
