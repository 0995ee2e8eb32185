/*
 * Builds a row of two-image markers and shows a level by making the first markers full and the
 * others empty. newDiscreteIndicator reads the options, places one marker per entry of `levels`,
 * and ends with setLevel, which clamps the level and passes a full or empty state to every marker.
 * The getProperty methods offer the same operations by name to dynamic callers, and the module
 * functions at the end register the constructor.
 */
#include "qklibrary/QKLevelIndicator.hpp"

#include <algorithm>
#include <cmath>

#include "platform/OptionReader.hpp"
#include "qklibrary/QKOperationField.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk {

namespace {
constexpr const char* kWhere = "QKLevelIndicator";
}

// Swaps the two images by visibility alone, so both stay in the group. Either pointer may be null
// when no image was made, and then just the other one is toggled.
void QKLevelMarker::setFull(bool full) {
    full_ = full;
    if (empty_) empty_->setVisible(!full);
    if (fullImage_) fullImage_->setVisible(full);
}

Value QKLevelMarker::getProperty(std::string_view name) const {
    if (name == "emptyImage") return empty_ ? Value(empty_) : Value();
    if (name == "fullImage") return fullImage_ ? Value(fullImage_) : Value();
    if (name == "setFull")
        return operationField<QKLevelMarker>(*this, kWhere, name, [](QKLevelMarker& m, const Values& a) -> Values {
            m.setFull(arg(a, 0).truthy());
            return {};
        });
    return Group::getProperty(name);
}

QKLevelIndicatorPtr QKLevelIndicator::newDiscreteIndicator(const TablePtr& options) {
    const TablePtr opts = QKTable::insertDefaultKeys(options ? options : Table::make(),
                                                     Table::make({{"levels", Value(Table::make())},
                                                                  {"offset", Value(Table::make({{"x", 0}, {"y", 0}}))},
                                                                  {"initialLevel", 1}}));
    const Value levels = opts->get("levels");
    // A `levels` that is not a table counts as an empty list, which gives an indicator without
    // markers whose level stays 0.
    const Values entries = levels.isTable() ? levels.asTable()->listValues() : Values{};
    const double n = static_cast<double>(entries.size());
    OptionReader offset("QKLevelIndicator.newDiscreteIndicator", opts->get("offset"));
    double stepX = offset.number("x", 0), stepY = offset.number("y", 0);
    // A span replaces the plain step on its axis. Five markers over a width of 100 step by 100 / 4
    // = 25 and sit at 0, 25, 50, 75 and 100. The lower limit of 1 keeps a single marker from
    // dividing by zero.
    if (const auto width = offset.optionalNumber("width")) stepX = *width / std::max(1.0, n - 1);
    if (const auto height = offset.optionalNumber("height")) stepY = *height / std::max(1.0, n - 1);

    auto indicator = std::make_shared<QKLevelIndicator>();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        auto marker = std::make_shared<QKLevelMarker>();
        marker->empty_ = QKStyle::newImageObject(entries[k]["emptyImage"]);
        marker->fullImage_ = QKStyle::newImageObject(entries[k]["fullImage"]);
        if (marker->empty_) marker->insert(marker->empty_);
        if (marker->fullImage_) marker->insert(marker->fullImage_);
        marker->setPosition(static_cast<double>(k) * stepX, static_cast<double>(k) * stepY);
        indicator->insert(marker);
        indicator->markers_.push_back(marker);
    }
    OptionReader read("QKLevelIndicator.newDiscreteIndicator", Value(opts));
    // This has to follow the loop: setLevel clamps against the number of markers, and its first
    // call is what hides one image of each pair.
    indicator->setLevel(read.number("initialLevel", 1));
    return indicator;
}

void QKLevelIndicator::setLevel(double level) {
    const double n = static_cast<double>(markers_.size());
    // Fractions round down before the clamp: with 5 markers 2.7 gives 2, -1 gives 0 and 9 gives 5.
    // NaN is turned into 0 first because a clamp cannot order it.
    const double clamped = std::isnan(level) ? 0 : std::clamp(std::floor(level), 0.0, n);
    level_ = clampToInt(clamped);
    for (std::size_t i = 0; i < markers_.size(); ++i) markers_[i]->setFull(static_cast<int>(i) < level_);
}

Value QKLevelIndicator::getProperty(std::string_view name) const {
    if (name == "markers") {
        // The list is built anew on each read, so adding to or removing from it does not change
        // the indicator's own markers.
        auto list = Table::make();
        for (const auto& m : markers_) list->append(Value(m));
        return Value(list);
    }
    if (name == "setLevel")
        return operationField<QKLevelIndicator>(*this, kWhere, name,
                                                [](QKLevelIndicator& l, const Values& a) -> Values {
                                                    l.setLevel(numberArgument(a, 0, "setLevel"));
                                                    return {};
                                                });
    return Group::getProperty(name);
}

namespace QKLevelIndicatorModule {

Value makeModule() {
    auto module = Table::make();
    module->set(
        "newDiscreteIndicator", Function::fromValue([](const Values& a) {
            // An argument that is not a table becomes null, which newDiscreteIndicator treats as
            // empty options.
            return Value(QKLevelIndicator::newDiscreteIndicator(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
        }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + QKLevelIndicator::kModuleName,
                                   [](const std::string&) { return makeModule(); });
}

}  // namespace QKLevelIndicatorModule
}  // namespace qk
