/*
 * Rounds numbers up or down onto an ascending ladder of steps and offers this both as C++
 * functions and as two module tables of dynamic functions. The dynamic wrappers check and convert
 * their arguments first, then call the same C++ functions. The score functions are a thin layer on
 * top: scores round up with a scale read from the globals, play counts round down on a shorter
 * ladder. The built-in ladders are made once, on first use, and handed out by const reference.
 */
#include "qklibrary/QKNormalizer.hpp"

#include "platform/OptionReader.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKNormalizer {
namespace {

// Both ends of a run are included: {25, 50, 5} gives 25, 30, 35, 40, 45, 50. The test `v <= to`
// hits the end exactly because the runs used here are whole numbers, which a double adds without
// error; a fractional `by` could miss its last step.
std::vector<double> makeLadder(std::initializer_list<std::array<double, 3>> runs) {
    std::vector<double> steps;
    for (const auto& [from, to, by] : runs) {
        for (double v = from; v <= to; v += by) steps.push_back(v);
    }
    return steps;
}

// The ladder of a dynamic call: a list of numbers, or the default one when absent.
std::vector<double> ladderFrom(const Value& value, const char* function) {
    if (value.isNil()) return defaultLadder();
    if (!value.isTable()) throw badArgumentType(3, function, "table", value);
    std::vector<double> steps;
    const TablePtr& list = value.asTable();
    const OptionReader reader(function, Value());
    // List positions count from 1. The steps are taken in list order and not sorted, so the caller
    // has to pass them ascending.
    for (std::size_t i = 1; i <= list->length(); ++i) steps.push_back(reader.numberOf(list->get(i), "ladder step"));
    if (steps.empty()) throw Error(std::string(function) + ": the ladder has no steps");
    return steps;
}

double scaleFrom(const Value& value, const char* function) {
    if (value.isNil()) return 1;
    return OptionReader(function, Value()).numberOf(value, "scale");
}

}  // namespace

const std::vector<double>& defaultLadder() {
    static const std::vector<double> ladder =
        makeLadder({{1, 20, 1}, {25, 50, 5}, {60, 100, 10}, {120, 200, 20}, {300, 1000, 100}});
    return ladder;
}

double normalizeCeil(double value, double scale, const std::vector<double>& ladder) {
    if (ladder.empty()) return 0;
    // The ladder is in units of `scale`, so the value is divided first and the chosen step
    // multiplied back: 210 with scale 10 is 21, which goes up to step 25 and answers 250.
    const double v = value / scale;
    for (double step : ladder) {
        if (v <= step) return step * scale;
    }
    return ladder.back() * scale;
}

double normalizeFloor(double value, double scale, const std::vector<double>& ladder) {
    if (ladder.empty()) return 0;
    const double v = value / scale;
    // Written as a negated `>=` so that a NaN also ends here with 0 instead of falling through to
    // the last step.
    if (!(v >= ladder.front())) return 0;
    for (std::size_t i = 1; i < ladder.size(); ++i) {
        // Each bucket includes its lower step and excludes the next: on the default ladder 47
        // gives 45, and 50 gives 50. A ladder of one step skips this loop and uses the line after
        // it.
        if (ladder[i - 1] <= v && v < ladder[i]) return ladder[i - 1] * scale;
    }
    return ladder.back() * scale;
}

Value makeModule() {
    // Both functions share one signature, so one wrapper serves both. `name` is kept as a bare
    // pointer, which holds because the callers pass string literals.
    auto entry = [](double (*normalize)(double, double, const std::vector<double>&), const char* name) {
        return Function::fromValue([normalize, name](const Values& a) {
            const double value = OptionReader(name, Value()).numberOf(arg(a, 0), "value");
            return Value(normalize(value, scaleFrom(arg(a, 1), name), ladderFrom(arg(a, 2), name)));
        });
    };
    return Value(Table::make({{"normalizeCeil", entry(&normalizeCeil, "normalizeCeil")},
                              {"normalizeFloor", entry(&normalizeFloor, "normalizeFloor")}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKNormalizer

namespace qk::QKScoreNormalizer {

const std::vector<double>& playCountLadder() {
    static const std::vector<double> ladder = [] {
        std::vector<double> steps;
        for (int v = 1; v <= 20; ++v) steps.push_back(v);
        for (int v = 25; v <= 50; v += 5) steps.push_back(v);
        // Nothing lies between 50 and 100, so a count of 75 falls into bucket 50.
        steps.push_back(100);
        return steps;
    }();
    return ladder;
}

double normalize(double score) {
    double scale = 1;
    // Read anew on each call, so a changed `scale` applies from the next score on.
    if (Value config = QKGlobals::get("configQKScore"); config.isTable()) {
        if (Value s = config.asTable()->get("scale"); s.isNumber()) scale = s.asNumber();
    }
    return QKNormalizer::normalizeCeil(score, scale);
}

Value normalizePlayCount(double count) {
    const double bucket = QKNormalizer::normalizeFloor(count, 1, playCountLadder());
    // Below 20 a whole count is its own bucket; from 20 on a bucket covers a range (20 to 24 share
    // one), which the "+" shows. A count of 75 becomes the text of 50 with "+".
    if (count >= 20) return Value(Value(bucket).toString() + "+");
    return Value(bucket);
}

Value makeModule() {
    return Value(Table::make({
        {"normalize", Function::fromValue([](const Values& a) {
             return Value(normalize(OptionReader("normalize", Value()).numberOf(arg(a, 0), "score")));
         })},
        {"normalizePlayCount", Function::fromValue([](const Values& a) {
             return normalizePlayCount(OptionReader("normalizePlayCount", Value()).numberOf(arg(a, 0), "count"));
         })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKScoreNormalizer
