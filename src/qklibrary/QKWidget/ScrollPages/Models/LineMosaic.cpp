/*
 * Arranges builders in lines and keeps display pages only for lines within a visible window.
 * Builders fill a line along the limited axis until the next would not fit, and the lines follow
 * one another along the scrollable axis. recalculateLinesAndSize writes each builder's indices and
 * limited coordinate into its own table, and the visibility and position queries read them back,
 * so each change to the list must end with that call. Controllers move the content, then call
 * unloadInvisiblePages and loadVisiblePages; pages are held weakly, so one that dies elsewhere
 * counts as not built.
 */
#include "qklibrary/QKWidget/ScrollPages/Models/LineMosaic.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace qk {

namespace {

std::string axisOf(const OptionReader& read, const char* field, const char* fallback) {
    const std::string axis = read.optionalString(field).value_or(fallback);
    if (axis != "x" && axis != "y") throw Error(std::string("LineMosaic: `") + field + "` must be \"x\" or \"y\"");
    return axis;
}

}  // namespace

LineMosaic::Config LineMosaic::Config::fromValue(const Value& config) {
    const OptionReader read("LineMosaic", config);
    Config c;
    c.limitedCoord = axisOf(read, "limitedCoord", "x");
    // Defaults to the axis that limitedCoord does not use.
    c.scrollableCoord = axisOf(read, "scrollableCoord", c.limitedCoord == "x" ? "y" : "x");
    // With the default of 0, each builder with a positive limited size gets a line of its own.
    c.maxLimitedSize = read.number("maxLimitedSize", 0);
    c.maxScrollableSize = read.requiredNumber("maxScrollableSize");
    c.minScrollableSize = read.number("minScrollableSize", 0);
    c.comparator = read.get("comparator");
    if (!c.comparator.isNil() && !c.comparator.isFunction())
        throw Error("LineMosaic: `comparator` must be a function, got " + c.comparator.toString());
    return c;
}

std::shared_ptr<LineMosaic> LineMosaic::new_(const std::shared_ptr<ScrollPages>& scrollPages, const Value& config) {
    std::shared_ptr<LineMosaic> model(new LineMosaic());
    model->scrollPages_ = scrollPages;
    model->config_ = Config::fromValue(config);
    model->configTable_ = config;
    // Gives the empty model valid totals of 0 before it is first queried.
    model->recalculateLinesAndSize();
    return model;
}

// Null means that the builder has no page, or that its page no longer exists.
DisplayObjectPtr LineMosaic::pageOf(const TablePtr& builder) const {
    const auto it = pages_.find(builder.get());
    return it == pages_.end() ? nullptr : it->second.lock();
}

int LineMosaic::builtPageCount() const {
    return clampToInt(static_cast<double>(
        std::count_if(pages_.begin(), pages_.end(), [](const auto& entry) { return !entry.second.expired(); })));
}

// Reads the builder's table on each call, so a changed scrollSize reaches the lines only at the
// next recalculation. Infinite and NaN sizes are refused because they would spoil the coordinates
// of all following lines.
double LineMosaic::sizeAlong(const TablePtr& builder, const std::string& axis) const {
    const Value size = builder->get("scrollSize");
    if (!size.isTable()) throw Error("LineMosaic :: insertBuilder :: a builder needs a `scrollSize` {x, y}");
    const Value v = size.asTable()->get(axis);
    if (!v.isNumber() || !std::isfinite(v.asNumber()))
        throw Error("LineMosaic :: insertBuilder :: a builder needs a `scrollSize` {x, y}");
    return v.asNumber();
}

double LineMosaic::scrollableSizeOf(const TablePtr& builder) const {
    return sizeAlong(builder, config_.scrollableCoord);
}
double LineMosaic::limitedSizeOf(const TablePtr& builder) const { return sizeAlong(builder, config_.limitedCoord); }

std::string LineMosaic::compare(const TablePtr& existing, const TablePtr& added) const {
    if (!config_.comparator.isFunction()) return "lt";
    const Values r = config_.comparator.asFunction().call(Value(existing), Value(added));
    const Value answer = arg(r, 0);
    // An answer that is not a string becomes empty, which search treats like "greater" and
    // reorderBuilders like "not less".
    return answer.isString() ? answer.asString() : std::string();
}

// Needs builders_ sorted by the comparator. The position is a 1-based place to insert: with keys
// 10, 20, 30 and a new 25, mid 2 moves lo to 3, mid 3 moves hi to 2, and the result is 3. An "eq"
// answer returns the position of the equal builder itself, so a new one goes in before it.
LineMosaic::Search LineMosaic::search(const TablePtr& builder) const {
    // Bisection over 1..count; without a comparator everything compares "lt", so the answer is count + 1.
    if (!config_.comparator.isFunction()) return {static_cast<int>(builders_.size()) + 1, false};
    int lo = 1;
    int hi = static_cast<int>(builders_.size());
    while (hi >= lo) {
        const int mid = (lo + hi) / 2;
        const std::string r = compare(builders_[static_cast<std::size_t>(mid - 1)], builder);
        if (r == "eq") return {mid, true};
        if (r == "lt") lo = mid + 1;
        else hi = mid - 1;
    }
    return {lo, false};
}

LineMosaic::Search LineMosaic::indexOfBuilder(const TablePtr& builder) const {
    logWarning("WARNING :: LineMosaic :: indexOfBuilder :: This function is deprecated. Use getBuilderIndex instead");
    return search(builder);
}

std::optional<int> LineMosaic::getBuilderIndex(const TablePtr& builder) const {
    if (!builder) return std::nullopt;
    const Search s = search(builder);
    // The search may land on a different builder that merely compares equal, so the result counts
    // only if it is the same table.
    if (s.position >= 1 && s.position <= static_cast<int>(builders_.size()) &&
        builders_[static_cast<std::size_t>(s.position - 1)] == builder)
        return s.position;
    // Covers equal builders and models without a comparator, for which search answers count + 1.
    const auto it = std::find(builders_.begin(), builders_.end(), builder);
    if (it == builders_.end()) return std::nullopt;
    return static_cast<int>(it - builders_.begin()) + 1;
}

void LineMosaic::insertBuilder(const TablePtr& builder) {
    if (!builder) throw Error("LineMosaic :: insertBuilder :: a builder needs a `scrollSize` {x, y}");
    // Check the sizes before the builder joins, so a bad builder leaves the model as it was.
    static_cast<void>(limitedSizeOf(builder));
    static_cast<void>(scrollableSizeOf(builder));
    const Search s = search(builder);
    // The 1-based position becomes an offset; count + 1 turns into end(), which appends.
    builders_.insert(builders_.begin() + (s.position - 1), builder);
    recalculateLinesAndSize();
}

void LineMosaic::removeBuilder(int index) {
    if (index < 1 || index > static_cast<int>(builders_.size())) return;
    // A copy, not a reference, because the erase below removes the list's own pointer.
    const TablePtr builder = builders_[static_cast<std::size_t>(index - 1)];
    // The page goes first because pages_ is keyed by the builder's address; an entry left behind
    // could later match another table at that address.
    destroyPage(builder);
    builders_.erase(builders_.begin() + (index - 1));
    recalculateLinesAndSize();
}

void LineMosaic::reloadBuilder(const TablePtr& builder) {
    // An invisible builder is left alone. A visible one without a page simply gets one, since
    // destroyPage does nothing for it.
    if (!builder || !isVisible(builder)) return;
    destroyPage(builder);
    buildPage(builder);
}

void LineMosaic::reorderBuilders() {
    if (!config_.comparator.isFunction())
        throw Error("LineMosaic :: reorderBuilders :: the model has no comparator to reorder by");
    // A stable sort keeps equal builders in their order, whatever the comparator answers for them.
    std::stable_sort(builders_.begin(), builders_.end(),
                     [this](const TablePtr& a, const TablePtr& b) { return compare(a, b) == "lt"; });
    recalculateLinesAndSize();
}

// Lays out everything anew; t is the end of the lines so far and u the extent used in the current
// line. Take maxLimitedSize 300 and builders of 100 x 80, 100 x 120 and 150 x 50 (limited x
// scrollable). The first two share a line of size 120 with its centre at 60; the third would reach
// 350, so it opens a line of size 50 with its centre at 145. The total is 170.
void LineMosaic::recalculateLinesAndSize() {
    lines_.clear();
    double t = 0;
    double u = 0;
    totalLimitedSize_ = 0;
    for (std::size_t i = 0; i < builders_.size(); ++i) {
        const TablePtr& builder = builders_[i];
        const double l = limitedSizeOf(builder);
        const double s = scrollableSizeOf(builder);
        // A builder larger than the limit still gets a line, which it has to itself unless a
        // neighbour has a limited size of 0 or less.
        if (lines_.empty() || u + l > config_.maxLimitedSize) {
            u = l;
            Line line;
            line.scrollSize = s;
            t += s;
            line.scrollCoord = t - s / 2;
            lines_.push_back(std::move(line));
        } else {
            u += l;
            Line& line = lines_.back();
            if (s > line.scrollSize) {
                const double growth = s - line.scrollSize;
                line.scrollSize = s;
                // Half the growth keeps the line's start fixed: from 80 to 120 the centre moves
                // from 40 to 60. Only the last line can grow, so earlier lines stay valid.
                line.scrollCoord += growth / 2;
                t += growth;
            }
        }
        totalLimitedSize_ = std::max(totalLimitedSize_, u);
        lines_.back().builders.push_back(builder);
        // Both indices start at 1. The line index lets isVisible and getTargetPositionForBuilder
        // reach the line without a search.
        builder->set("mosaicPageIndex", static_cast<double>(i + 1));
        builder->set("mosaicLineIndex", static_cast<double>(lines_.size()));
        // The builder's centre within its line: in the example above 50, 150 and 75.
        builder->set("limitedCoord", u - l / 2);
    }
    totalScrollableSize_ = t;
}

double LineMosaic::lineCentreOnScreen(const Line& line) const {
    const auto pages = scrollPages_.lock();
    // A line centred at 145 with the content at -100 lies at 45. Once the container is gone, the
    // offset counts as 0.
    return line.scrollCoord + (pages ? pages->contentCoord(config_.scrollableCoord) : 0.0);
}

// A builder that was never laid out has no line index and counts as invisible, as does one whose
// index lies beyond the current lines.
bool LineMosaic::isVisible(const TablePtr& builder) const {
    const Value lineIndex = builder->get("mosaicLineIndex");
    if (!lineIndex.isNumber()) return false;
    const double index = lineIndex.asNumber();
    if (index < 1 || index > static_cast<double>(lines_.size())) return false;
    const Line& line = lines_[static_cast<std::size_t>(clampToInt(index) - 1)];
    const double c = lineCentreOnScreen(line);
    // A line that only touches the window's edge counts as visible.
    return !(c + line.scrollSize / 2 < config_.minScrollableSize) &&
           !(config_.maxScrollableSize < c - line.scrollSize / 2);
}

// Calls the builder's own `build` function with the builder as its argument and places the page by
// the centres from the layout. Without a container nothing is built; a missing function or a
// result that is no display object throws before the model records anything.
void LineMosaic::buildPage(const TablePtr& builder) {
    const auto container = scrollPages_.lock();
    if (!container) return;
    const Value build = builder->get("build");
    if (!build.isFunction()) throw Error("LineMosaic :: loadVisiblePages :: a builder needs a `build` function");
    const Value made = arg(build.asFunction().call(Value(builder)), 0);
    const auto page = made.isObject() ? std::dynamic_pointer_cast<DisplayObject>(made.asObject()) : nullptr;
    if (!page)
        throw Error("LineMosaic :: loadVisiblePages :: `build` must answer a display object, got " + made.toString());
    pages_[builder.get()] = page;
    container->content()->insert(page);
    const Place place = getTargetPositionForBuilder(builder);
    const bool limitedIsX = config_.limitedCoord == "x";
    page->setPosition(limitedIsX ? place.limitedCoord : place.scrollCoord,
                      limitedIsX ? place.scrollCoord : place.limitedCoord);
    // A page that is a game object also joins the container's game object, if there is one, and
    // destroyPage takes it out again.
    if (QKGameObject::isGameObject(made)) {
        if (auto go = QKGameObject::of(Value(std::static_pointer_cast<Group>(container)))) go->insert(made);
    }
}

void LineMosaic::destroyPage(const TablePtr& builder) {
    const auto it = pages_.find(builder.get());
    if (it == pages_.end()) return;
    const DisplayObjectPtr page = it->second.lock();
    // The entry goes before the teardown, so code run by the teardown already finds the builder
    // without a page. The local pointer keeps the page alive until the end.
    pages_.erase(it);
    if (!page) return;
    const Value asValue(page);
    if (auto go = QKGameObject::of(asValue)) {
        if (!go->parent().isNil()) go->removeSelf();
        go->stop();
    }
    page->removeSelf();
}

std::vector<TablePtr> LineMosaic::loadVisiblePages() {
    std::vector<TablePtr> built;
    // A snapshot: a page's builder may touch the model while it builds.
    const std::vector<TablePtr> builders = builders_;
    for (const TablePtr& builder : builders) {
        // Builders with a live page are skipped, so repeated calls build nothing twice; the result
        // lists only the newly handled ones.
        if (pageOf(builder) || !isVisible(builder)) continue;
        buildPage(builder);
        built.push_back(builder);
    }
    return built;
}

void LineMosaic::unloadInvisiblePages() {
    std::vector<TablePtr> gone;
    for (const TablePtr& builder : builders_) {
        // Collected first and destroyed afterwards, so a teardown that changes builders_ cannot
        // disturb this loop.
        if (pageOf(builder) && !isVisible(builder)) gone.push_back(builder);
    }
    for (const TablePtr& builder : gone) destroyPage(builder);
    // Forget pages removed from the display by someone else.
    for (auto it = pages_.begin(); it != pages_.end();) it = it->second.expired() ? pages_.erase(it) : std::next(it);
}

// Both coordinates are centres, relative to the content and not to the screen. Without a valid
// line index, scrollCoord keeps its default.
LineMosaic::Place LineMosaic::getTargetPositionForBuilder(const TablePtr& builder) const {
    Place place;
    if (!builder) return place;
    place.limitedCoord = builder->get("limitedCoord").numberOr(0);
    const Value lineIndex = builder->get("mosaicLineIndex");
    if (lineIndex.isNumber() && lineIndex.asNumber() >= 1 && lineIndex.asNumber() <= static_cast<double>(lines_.size()))
        place.scrollCoord = lines_[static_cast<std::size_t>(clampToInt(lineIndex.asNumber()) - 1)].scrollCoord;
    return place;
}

// Takes a content coordinate, hence the negation, and answers the index of the first builder in
// the line found there. With lines covering 0 to 120 and 120 to 170, position -120 belongs to the
// second: a line includes its start but not its end, so a shared edge has one owner.
std::optional<int> LineMosaic::getBuilderIndexForPosition(double position) const {
    const double p = -position;
    for (const Line& line : lines_) {
        if (line.scrollCoord - line.scrollSize / 2 <= p && p < line.scrollCoord + line.scrollSize / 2) {
            if (line.builders.empty()) return std::nullopt;
            const auto first = line.builders.front().lock();
            if (!first) return std::nullopt;
            return clampToInt(first->get("mosaicPageIndex").numberOr(0));
        }
    }
    return std::nullopt;
}

std::optional<int> LineMosaic::getBuilderIndexForPositionClamped(double position) const {
    if (lines_.empty()) return std::nullopt;
    // A content coordinate above 0 lies before the first line and gives builder 1; past the last
    // line, the answer is that line's first builder. Only a model without lines, or a last line
    // whose first builder is gone, can give no index.
    if (-position < 0) return 1;
    if (auto found = getBuilderIndexForPosition(position)) return found;
    const Line& last = lines_.back();
    if (last.builders.empty()) return std::nullopt;
    const auto first = last.builders.front().lock();
    if (!first) return std::nullopt;
    return clampToInt(first->get("mosaicPageIndex").numberOr(0));
}

void LineMosaic::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       const Value container = arg(a, 0);
                                       auto pages = container.isObject()
                                                        ? std::dynamic_pointer_cast<ScrollPages>(container.asObject())
                                                        : nullptr;
                                       // Anything but a ScrollPages is refused here, before a
                                       // model is created.
                                       if (!pages) throw badArgumentType(1, "new", "ScrollPages", container);
                                       return Value(new_(pages, arg(a, 1)));
                                   })}}));
    });
}

}  // namespace qk
