/*
 * Gathers helpers for random seeding, table dumps, time stamps, unique keys, touch hand-over,
 * layout and image sheets. The image helpers form a chain: newImageSheet() yields a sheet and its
 * descriptor, imageFromImageSheet() looks a frame up in that descriptor and builds the image, and
 * bgImageFromImageSheet() scales it to the screen. Key counters and the sheet cache belong to the
 * current event loop, while the two hooks that load() consults are process-wide statics.
 */
#include "qklibrary/QKUtil.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/WallClock.hpp"
#include "platform/text/Format.hpp"
#include "platform/text/Pattern.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKMath.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSafeCall.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk::QKUtil {

namespace {

std::function<bool()>& nativeDebugFlagQuery() {
    static std::function<bool()> query;
    return query;
}

std::function<void()>& deterministicRandomInstaller() {
    static std::function<void()> installer;
    return installer;
}

DisplayObjectPtr displayObjectOf(const Value& value) { return value.as<DisplayObject>(); }

// Sets a field of a table, or a property (else a dynamic field) of a display object.
void setField(const Value& object, const std::string& name, const Value& value) {
    if (object.isTable()) {
        object.asTable()->set(name, value);
    } else if (auto d = displayObjectOf(object)) {
        d->setProperty(name, value);
    } else {
        throw Error("QKUtil : cannot set '" + name + "' on " + injectiveToString(object));
    }
}

bool dispatchTo(const Value& target, const TablePtr& event) {
    if (!target.isObject()) return false;
    if (auto dispatcher = std::dynamic_pointer_cast<EventDispatcher>(target.asObject())) {
        return dispatcher->dispatchEvent(event);
    }
    return false;
}

// --- printTable ---

constexpr std::size_t kPiecesPerChunk = 7000;

// Walks a value depth first, collecting text fragments in pieces_, which print() then joins into
// chunks. An instance serves one print() call, since pieces_ and walked_ are not cleared. The
// options are held by reference and must outlive the printer.
class TablePrinter {
public:
    explicit TablePrinter(const PrintTableOptions& options) : options_(options) {
        unit_ = options.customIndent ? *options.customIndent
                                     : std::string(static_cast<std::size_t>(std::max(0, options.indentSize)), ' ');
    }

    std::vector<std::string> print(const Value& value) {
        if (walkable(value)) {
            add(unit_, value.toString(), " {", "\n");
            walk(value, 1, unit_ + unit_);
            add(unit_, "}");
        } else {
            walk(value, 1, unit_);
        }
        std::vector<std::string> chunks;
        // 15000 pieces make chunks of 7000, 7000 and 1000. Pieces are fragments of a line, so a
        // chunk may end in the middle of one.
        for (std::size_t i = 0; i < pieces_.size(); i += kPiecesPerChunk) {
            std::string chunk = i == 0 ? "printTable call :\n" : "printTable call (cont.) :\n";
            const std::size_t end = std::min(pieces_.size(), i + kPiecesPerChunk);
            for (std::size_t k = i; k < end; ++k) chunk += pieces_[k];
            chunks.push_back(std::move(chunk));
        }
        return chunks;
    }

private:
    template <class... Texts>
    void add(Texts&&... texts) {
        (pieces_.emplace_back(std::forward<Texts>(texts)), ...);
    }

    static bool walkable(const Value& v) { return v.isTable() || displayObjectOf(v) != nullptr; }

    // The sets are keyed by what they hold, as in {parent = true}; the list {"parent"} would match
    // the key 1 instead. A nil key is refused before the lookup.
    static bool inSet(const TablePtr& set, const Value& key) { return set && !key.isNil() && set->get(key).truthy(); }

    void walk(const Value& value, int depth, const std::string& indent) {
        // The root is at depth 1, so a limit of 1 shows its entries and puts the note in place of
        // nested contents, while 0 cuts off the root itself.
        if (options_.maxDepth && depth > *options_.maxDepth) {
            add(indent, "(max depth limit reached)", "\n");
            return;
        }
        if (!walkable(value)) {
            add(indent, value.toString());
            return;
        }
        // A view stands for the table it shows, which it may wrap anew on every read.
        const void* identity = value.isTable() ? tableIdentity(*value.asTable()) : value.identity();
        // Identities stay in the set after their walk ends, so this stops cycles and also shortens
        // a table met again on another path to its "*" line.
        if (!walked_.insert(identity).second) {
            add(indent, "*", value.toString(), "\n");
            return;
        }
        const TablePtr own = value.isTable() ? value.asTable() : displayObjectOf(value)->userData();
        if (!options_.dontPrintNonChildren && own) {
            for (const auto& [k, v] : own->entries()) entry(k, v, depth, indent);
        }
        if (!options_.printChildren) return;
        if (auto group = std::dynamic_pointer_cast<Group>(displayObjectOf(value))) {
            for (int i = 1; i <= group->numChildren(); ++i) entry(i, Value(group->child(i)), depth, indent);
        } else if (own && own->get("numChildren").isNumber()) {
            const double n = own->get("numChildren").asNumber();
            for (int i = 1; i <= n; ++i) entry(i, own->get(i), depth, indent);
        }
    }

    void entry(const Value& key, const Value& value, int depth, const std::string& indent) {
        const std::string k = injectiveToString(key);
        if (inSet(options_.skipKeys, key)) {
            add(indent, "[", k, "] = (skipped),", "\n");
        } else if (walkable(value) && inSet(options_.skipValues, value)) {
            add(indent, "[", k, "] = ", injectiveToString(value), " { (skipped) },", "\n");
        } else if (walkable(value)) {
            add(indent, "[", k, "] = ", injectiveToString(value), " {", "\n");
            walk(value, depth + 1, indent + unit_);
            add(indent, "},", "\n");
        } else {
            add(indent, "[", k, "] = ", injectiveToString(value), ",", "\n");
        }
    }

    const PrintTableOptions& options_;
    std::string unit_;
    std::vector<std::string> pieces_;
    std::unordered_set<const void*> walked_;
};

// --- keys ---

// Keys count from 1 in every run.
struct KeyCounters {
    explicit KeyCounters(Loop&) {}
    double groups = 0;
    std::unordered_map<Value, double, ValueHash> perGroup;
    // nil cannot be a table key: the default group has a key of its own.
    const Value defaultGroup = Value(Table::make());
};

KeyCounters& keyCounters() { return *kernel::perLoop<KeyCounters>(kernel::loop()); }

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long y, long long m, long long d) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the year's end.
    y -= m <= 2;
    // An era is 400 years or 146097 days. The shift by 399 makes the division round down for
    // negative years, keeping yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Months from March follow a pattern of 153 days in five months. For 1970-01-01 the year is
    // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

// --- loading and seeding ---

ScopedNativeDebugFlagQuery::ScopedNativeDebugFlagQuery(std::function<bool()> query)
    : ScopedSeam(nativeDebugFlagQuery(), std::move(query)) {}
ScopedDeterministicRandomInstaller::ScopedDeterministicRandomInstaller(std::function<void()> installer)
    : ScopedSeam(deterministicRandomInstaller(), std::move(installer)) {}

// With native debugging on, the installer decides the random sequence and the clock seed is left
// out; without an installer the generator is left as it is.
void load() {
    if (const auto& query = nativeDebugFlagQuery(); query && query()) {
        logInfo("QK - Debug mode enabled");
        if (const auto& installer = deterministicRandomInstaller()) installer();
        return;
    }
    setRandomSeed();
}

// Reversing the milliseconds brings the fastest-changing digits to the front, so runs started
// close together get seeds far apart. 1700000000.25 s is 1700000000250 ms, reversed 0520000000071,
// and the first ten digits give 520000000. A clock value with fewer digits is used whole.
double clockSeed(double wallClockSeconds) {
    const auto ms = static_cast<long long>(std::floor(std::fabs(wallClockSeconds) * 1000));
    std::string digits = std::to_string(ms);
    std::reverse(digits.begin(), digits.end());
    return std::stod(digits.substr(0, 10));
}

void setRandomSeed(std::optional<double> seed) {
    Engine& engine = Engine::current();
    Random& random = engine.random();
    random.seed(seed ? *seed : clockSeed(engine.wallClock().now()));
    for (int i = 0; i < 5; ++i) random.real();
}

// --- text forms ---

std::string injectiveToString(const Value& value) {
    if (value.isString()) return "\"" + value.asString() + "\"";
    return value.toString();
}

PrintTableOptions PrintTableOptions::fromValue(const Value& options) {
    PrintTableOptions o;
    const OptionReader read("printTable", options);
    if (read.get("maxDepth").isNumber()) o.maxDepth = read.integerOr("maxDepth", 0);
    if (const Value v = read.get("skipKeys"); v.isTable()) o.skipKeys = v.asTable();
    if (const Value v = read.get("skipValues"); v.isTable()) o.skipValues = v.asTable();
    o.indentSize = read.integerOr("indentSize", o.indentSize);
    o.customIndent = read.stringOr("customIndent");
    o.printChildren = read.flag("printChildren", false);
    o.dontPrintNonChildren = read.flag("dontPrintNonChildren", false);
    return o;
}

std::vector<std::string> printTableChunks(const Value& value, const PrintTableOptions& options) {
    return TablePrinter(options).print(value);
}

void printTable(const Value& value, const PrintTableOptions& options) {
    for (const std::string& chunk : printTableChunks(value, options)) logInfo(chunk);
}

void printTable(const Value& value, const TablePtr& options) {
    printTable(value, PrintTableOptions::fromValue(options));
}

// --- small helpers ---

std::optional<double> minElement(const TablePtr& list) {
    if (!list) return std::nullopt;
    std::optional<double> smallest;
    const std::size_t n = list->length();
    for (std::size_t i = 1; i <= n; ++i) {
        const Value v = list->get(i);
        if (!v.isNumber()) {
            throw Error(formatArgs("QKUtil : minElement - element %d is %s, not a number", i, injectiveToString(v)));
        }
        if (!smallest || v.asNumber() < *smallest) smallest = v.asNumber();
    }
    return smallest;
}

bool isDisplayObject(const Value& value) {
    // A removed display object is no display object any more: listeners waiting for their object to
    // go rely on that.
    if (auto d = displayObjectOf(value)) return !d->isFinalized();
    return value.isTable() && value.asTable()->get("x").isNumber();
}

double makeTimeStamp(std::string_view text) {
    // %a takes the letter between date and time. The zone needs four digits, with or without a
    // colon, so "+0100" and "+01:00" match but a text ending in a bare "Z" raises the error.
    static const Pattern iso("(%d+)-(%d+)-(%d+)%a(%d+):(%d+):([%d%.]+)([Z%p])(%d%d):?(%d%d)");
    const auto m = iso.find(text);
    if (!m)
        throw Error("QKUtil : makeTimeStamp - '" + std::string(text) +
                    "' is no ISO 8601 date and time with a zone offset");
    auto field = [&](std::size_t i) { return std::stod(m->captures[i].text); };
    const auto seconds = numberFromText(m->captures[5].text);
    if (!seconds) throw Error("QKUtil : makeTimeStamp - '" + std::string(text) + "' has unreadable seconds");
    const double days = static_cast<double>(daysFromCivil(
        static_cast<long long>(field(0)), static_cast<long long>(field(1)), static_cast<long long>(field(2))));
    // For "1970-01-02T01:30:00+01:00" this is 86400 + 3600 + 1800 = 91800, and the offset of 60
    // minutes then takes off 3600, leaving 88200.
    const double utcFields = days * 86400 + field(3) * 3600 + field(4) * 60 + *seconds;
    const double offsetMinutes = field(7) * 60 + field(8);
    const double sign = m->captures[6].text == "-" ? -1 : 1;
    // "+01:00" is one hour ahead of UTC: the same instant in UTC is an hour earlier.
    return utcFields - sign * offsetMinutes * 60;
}

TablePtr setCollisionFilterForShapes(const Value& filter, const Values& shapes) {
    const TablePtr out = Table::make();
    for (const Value& shape : shapes) {
        if (!shape.isTable()) {
            throw Error("QKUtil : setCollisionFilterForShapes - a shape definition table is expected, got " +
                        injectiveToString(shape));
        }
        TablePtr copy = shape.asTable()->shallowcopy();
        copy->set("filter", filter);
        out->append(copy);
    }
    return out;
}

// Outside debug mode groups are numbered 1, 2, 3 per event loop. In debug mode the group is nil,
// as newKey() then ignores it.
Value newKeyGroup() {
    if (kernel::isDebug()) return {};
    return ++keyCounters().groups;
}

// In debug mode the name is the key, so asking twice gives the same one. Otherwise the name is
// ignored and two calls for one new group give 1 and 2; keys are unique within their group only,
// and the caller has to keep the one it got.
Value newKey(const Value& name, const Value& group) {
    if (kernel::isDebug()) return name;
    KeyCounters& counters = keyCounters();
    return ++counters.perGroup[group.isNil() ? counters.defaultGroup : group];
}

void depressButton(const Value& button, const std::string& phase) {
    logWarning("WARNING : QKUtil : depressButton - depressButton is deprecated, use button:loseFocus() instead");
    Values targets;
    // A container is handled through the entries of its "buttons" table; without one the value
    // itself is the target. The targets are gathered before dispatching, so a handler may change
    // that table.
    if (const Value buttons = fieldOf(button, "buttons"); buttons.isTable()) {
        for (const auto& [key, value] : buttons.asTable()->entries()) targets.push_back(value);
    } else {
        targets.push_back(button);
    }
    for (const Value& target : targets) {
        const DisplayObjectPtr object = displayObjectOf(target);
        if (!object) continue;
        Stage* stage = object->stage() ? object->stage() : Stage::current();
        const double screenHeight = stage ? stage->screen().actualContentHeight() : Screen::kContentHeight;
        // The touch is placed one screen height below the object's lower edge, so it lies outside
        // the button: a yMax of 100 and a height of 480 give 580.
        const TablePtr event = Table::make({{"name", "touch"},
                                            {"phase", phase.empty() ? std::string("moved") : phase},
                                            {"x", 0},
                                            {"y", object->contentBounds().yMax + screenHeight},
                                            {"target", target}});
        object->dispatchEvent(event);
        // Released after the event, and only if this object holds the focus, so a focus taken by
        // another object stays.
        if (stage && stage->focus() == object) stage->setFocus(nullptr);
    }
}

// --- reference points ---

const TablePtr& anchorForReferencePoint() {
    // Built on first use and then the same table for each caller, so it must not be changed. Pairs
    // are {x, y}, with 0 for left or top and 1 for right or bottom.
    static const TablePtr table = [] {
        auto pair = [](double x, double y) { return Value(Table::list({x, y})); };
        return Table::make({{"CenterReferencePoint", pair(0.5, 0.5)},
                            {"TopCenterReferencePoint", pair(0.5, 0)},
                            {"BottomCenterReferencePoint", pair(0.5, 1)},
                            {"CenterLeftReferencePoint", pair(0, 0.5)},
                            {"CenterRightReferencePoint", pair(1, 0.5)},
                            {"TopLeftReferencePoint", pair(0, 0)},
                            {"TopRightReferencePoint", pair(1, 0)},
                            {"BottomLeftReferencePoint", pair(0, 1)},
                            {"BottomRightReferencePoint", pair(1, 1)}});
    }();
    return table;
}

std::pair<double, double> convertReferencePointConstantsToAnchor(const Value& referencePoint) {
    const Value anchor = anchorForReferencePoint()->get(referencePoint);
    if (!anchor.isTable()) {
        throw Error("QKUtil : convertReferencePointConstantsToAnchor - unknown reference point " +
                    injectiveToString(referencePoint));
    }
    return {anchor[1].asNumber(), anchor[2].asNumber()};
}

// --- module paths ---

std::string relativePath(std::string_view path, std::string_view modulePath) {
    // The folder keeps the dot before the module's last component ("a.b.c." for "a.b.c.d").
    const std::size_t lastDot = modulePath.rfind('.');
    std::string folder =
        lastDot == std::string_view::npos ? std::string() : std::string(modulePath.substr(0, lastDot + 1));
    // Drops the last component with its dot, "a.b.c." becoming "a.b."; an empty folder stays
    // empty, so surplus "../" steps have no effect.
    auto up = [&folder] {
        if (folder.empty()) return;
        const std::string_view withoutDot = std::string_view(folder).substr(0, folder.size() - 1);
        const std::size_t dot = withoutDot.rfind('.');
        folder = dot == std::string_view::npos ? std::string() : std::string(withoutDot.substr(0, dot + 1));
    };
    std::string rest;
    for (std::size_t i = 0; i < path.size();) {
        // For module "a.b.c.d" the path "../x.y" takes one step up to "a.b." and gives "a.b.x.y".
        // compare() shortens its range at the end of the text, so no length test is needed.
        if (path.compare(i, 3, "../") == 0) {
            up();
            i += 3;
        } else {
            rest += path[i++];
        }
    }
    return folder + rest;
}

// --- scroll-touch hand-over ---

bool isOutOfBoundsForScroll(const TablePtr& event) {
    if (!event || event->get("phase") != Value("moved")) return false;
    const double dx = event->get("xStart").numberOr(0) - event->get("x").numberOr(0);
    const double dy = event->get("yStart").numberOr(0) - event->get("y").numberOr(0);
    // Eight units on one axis are enough, the limit included: a move from 100 to 108 counts, while
    // 7 on both axes does not. Missing coordinates were read as 0.
    return dx <= -8 || dx >= 8 || dy <= -8 || dy >= 8;
}

// The old target hears "cancelled" first, so it can end its press before the new target gets the
// event with its original phase. Both work on copies, which leaves the caller's event unchanged.
// The answer is that of the old target, and `event` must not be null.
bool delegateTouchToNewTarget(const TablePtr& event, const Value& newTarget) {
    const TablePtr cancelled = event->shallowcopy();
    cancelled->set("phase", "cancelled");
    const bool answer = dispatchTo(event->get("target"), cancelled);
    const TablePtr handedOver = event->shallowcopy();
    handedOver->set("target", newTarget);
    dispatchTo(newTarget, handedOver);
    return answer;
}

Function newTouchEventListenerForScrollListObjects(const Value& scrollObject, const Function& listener) {
    // Held weakly, so the listener does not keep the scroll object alive; once that is gone,
    // touches go to the wrapped listener.
    const WeakRef scroll(scrollObject);
    return Function([scroll, listener](const Values& args) -> Values {
        const Value& event = arg(args, 1);
        const Value target = scroll.lock();
        // isScrollDisabled is read at each touch, so scrolling can be switched off after the
        // listener was made. On a hand-over the wrapped listener is not called with the "moved"
        // event.
        if (!target.isNil() && event.isTable() && !fieldOf(target, "isScrollDisabled").truthy() &&
            isOutOfBoundsForScroll(event.asTable())) {
            return {delegateTouchToNewTarget(event.asTable(), target)};
        }
        return listener ? listener(args) : Values{};
    });
}

void distributeAlongAxis(const TablePtr& parameters) {
    if (!parameters) throw Error("QKUtil : distributeAlongAxis - a parameters table is expected");
    const Value coordinate = parameters->get("coordinate");
    if (coordinate != Value("x") && coordinate != Value("y")) {
        throw Error("QKUtil : distributeAlongAxis - coordinate must be \"x\" or \"y\", got " +
                    injectiveToString(coordinate));
    }
    // Must come before the reads below: their fallback for the measure is "width", which would not
    // suit "y".
    QKTable::insertDefaultKeys(parameters, Table::make({{"measure", coordinate == Value("x") ? "width" : "height"},
                                                        {"leftSpaceSizeFactor", 1},
                                                        {"rightSpaceSizeFactor", 1}}));
    const Value objects = parameters->get("objects");
    const Value segment = parameters->get("segmentSize");
    if (!objects.isTable()) throw Error("QKUtil : distributeAlongAxis - objects must be a list");
    if (!segment.isNumber()) throw Error("QKUtil : distributeAlongAxis - segmentSize must be a number");
    const std::string measure = parameters->get("measure").stringOr("width");
    const double left = parameters->get("leftSpaceSizeFactor").numberOr(1);
    const double right = parameters->get("rightSpaceSizeFactor").numberOr(1);

    const Values list = objects.asTable()->listValues();
    if (list.empty()) return;
    std::vector<double> sizes;
    double total = 0;
    for (const Value& object : list) {
        sizes.push_back(fieldOf(object, measure).numberOr(0));
        total += sizes.back();
    }
    // Space is shared by the inner gaps, one fewer than the objects, plus the two outer factors.
    // With segment 110, sizes 20 and 30 and both factors 1, the gap is (110 - 50) / 3 = 20. Sizes
    // beyond the segment make it negative and the objects overlap.
    const double gap = (segment.asNumber() - total) / (static_cast<double>(list.size()) - 1 + left + right);
    // The sequence is: left space, object, gap, object, ..., object, right space; each element's
    // centre is (measures before it - measures after it) / 2.
    const double length = gap * left + total + gap * static_cast<double>(list.size() - 1) + gap * right;
    double before = gap * left;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Continuing the example, length is 110: the first object has 20 before and 70 after, so
        // it goes to -25; the second has 60 and 20 and goes to 20. Positions are centres measured
        // from the segment's middle.
        const double after = length - before - sizes[i];
        setField(list[i], coordinate.asString(), (before - after) / 2);
        before += sizes[i] + gap;
    }
}

// --- image sheets, frames and sprites ---

namespace {

// Sheets by image path, held weakly, one cache per engine loop.
struct SheetCache {
    explicit SheetCache(Loop&) {}
    std::unordered_map<std::string, std::weak_ptr<ImageSheet>> sheets;
};

TablePtr descriptorOf(const Value& sheetInfo, const std::string& wrongKind) {
    if (sheetInfo.isTable()) return sheetInfo.asTable();
    if (sheetInfo.isString()) {
        const Value loaded = scaledImageSheet(sheetInfo.asString());
        if (loaded.isTable()) return loaded.asTable();
    }
    throw Error(wrongKind);
}

Value frameOf(const TablePtr& descriptor, int index) { return descriptor->get("sheet")["frames"][index]; }

// The frame index a name or index stands for; nothing for a name the descriptor lacks.
std::optional<int> frameIndexOf(const TablePtr& descriptor, const Value& frame) {
    // A number is taken as an index as it is; whether the frame exists is left to the caller. An
    // unknown name gives nothing, while another kind of value is an error.
    if (frame.isNumber()) return clampToInt(frame.asNumber());
    if (frame.isString()) {
        const Value index = descriptor->get("frameIndex")[frame];
        if (index.isNumber()) return clampToInt(index.asNumber());
        return std::nullopt;
    }
    throw Error("QKUtil : getSheetInfoAndIndex - Incorrect imageNameOrIndex!");
}

}  // namespace

Value scaledImageSheet(const std::string& modulePath) { return QKRequire::globalRequire(modulePath); }

TrimmedImage::TrimmedImage(ImageSheetPtr sheet, int frameIndex) : ImageObject(std::move(sheet), frameIndex) {}

double TrimmedImage::untrimmedWidth() const { return ImageObject::getProperty("sourceWidth").numberOr(width()); }
double TrimmedImage::untrimmedHeight() const { return ImageObject::getProperty("sourceHeight").numberOr(height()); }

Bounds TrimmedImage::untrimmedContentBounds() const {
    // The untrimmed picture as a rectangle on the image's anchor, under its own scale and rotation;
    // the parents count only through where the local origin lies.
    const Point centre = localToContent({0, 0});
    const double w = untrimmedWidth();
    const double h = untrimmedHeight();
    // Distance of the anchor from the picture's middle: 0 for anchor 0.5; for anchor 0 and a width
    // of 100 it is -50, so the unscaled corners lie at 0 and 100.
    const double ox = (anchorX() - 0.5) * w;
    const double oy = (anchorY() - 0.5) * h;
    Bounds bounds;
    for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
            // Scaling comes before rotation, as unequal scales would otherwise stretch along the
            // wrong axes. The box is taken around all four turned corners.
            Point corner{xScale() * (sx * w / 2 - ox), yScale() * (sy * h / 2 - oy)};
            QKMath::rotateVector(corner, rotation() * QKMath::kDegreesToRadians);
            bounds.add(Point{centre.x + corner.x, centre.y + corner.y});
        }
    }
    return bounds;
}

// Layout code asking for "width" or "contentBounds" gets the untrimmed picture, while the C++
// methods width() and height() still give the trimmed size, as do "trimWidth" and "trimHeight".
Value TrimmedImage::getProperty(std::string_view name) const {
    if (name == "width") return untrimmedWidth();
    if (name == "height") return untrimmedHeight();
    if (name == "trimWidth") return width();
    if (name == "trimHeight") return height();
    if (name == "contentBounds") {
        const Bounds b = untrimmedContentBounds();
        return Table::make({{"xMin", b.xMin}, {"xMax", b.xMax}, {"yMin", b.yMin}, {"yMax", b.yMax}});
    }
    if (name == "contentWidth") return untrimmedContentBounds().width();
    if (name == "contentHeight") return untrimmedContentBounds().height();
    return ImageObject::getProperty(name);
}

// The warning does not stop the change, which goes on to the base class. Reading "width"
// afterwards still goes by the source width, as getProperty() looks there first.
bool TrimmedImage::setProperty(std::string_view name, const Value& value) {
    if ((name == "width" && ImageObject::getProperty("sourceWidth").isNumber()) ||
        (name == "height" && ImageObject::getProperty("sourceHeight").isNumber())) {
        logWarning("WARNING: Setting " + std::string(name) + " on a trimmed image.");
    }
    return ImageObject::setProperty(name, value);
}

std::pair<ImageSheetPtr, TablePtr> newImageSheet(const Value& image, const Value& sheetInfo) {
    // A sheet object is passed through uncached. Here an absent or unloadable descriptor gives
    // null instead of an error, so the caller has to test it.
    if (auto sheet = image.as<ImageSheet>()) {
        TablePtr descriptor = sheetInfo.isTable() ? sheetInfo.asTable() : nullptr;
        if (sheetInfo.isString()) {
            const Value loaded = scaledImageSheet(sheetInfo.asString());
            if (loaded.isTable()) descriptor = loaded.asTable();
        }
        return {sheet, descriptor};
    }
    const TablePtr descriptor = descriptorOf(sheetInfo, "ERROR : QKUtil : newImageSheet - sheetInfo in path " +
                                                            sheetInfo.toString() + " could not be created");
    if (!image.isString()) {
        throw Error("ERROR : QKUtil : newImageSheet - imageSheet in path " + image.toString() +
                    " could not be created");
    }
    const std::string& path = image.asString();
    // The path alone is the key, so while a sheet lives it is shared whatever descriptor comes
    // with the call. The slot is bound by reference and filled below; a new slot and one whose
    // sheet has died both lock to null.
    auto& cached = kernel::perLoop<SheetCache>(kernel::loop())->sheets[path];
    if (auto sheet = cached.lock()) return {sheet, descriptor};
    const Value sheetTable = descriptor->get("sheet");
    ImageSheetPtr sheet = sheetTable.isTable() ? display::newImageSheet(path, sheetTable.asTable()) : nullptr;
    if (!sheet) throw Error("ERROR : QKUtil : newImageSheet - imageSheet in path " + path + " could not be created");
    cached = sheet;
    return {sheet, descriptor};
}

ImageObjectPtr imageFromImageSheet(const Value& sheet, const Value& sheetInfo, const Value& frame,
                                   bool useVantorMetatable) {
    if (sheet.isNil() || sheetInfo.isNil() || frame.isNil()) {
        throw Error("ERROR : QKUtil : imageFromImageSheet - missing input ");
    }
    const auto imageSheet = sheet.as<ImageSheet>();
    if (!imageSheet) {
        throw Error("ERROR : QKUtil : imageFromImageSheet - an image sheet is expected, got " +
                    injectiveToString(sheet));
    }
    const TablePtr descriptor =
        descriptorOf(sheetInfo, "QKUtil : getSheetInfoAndIndex - Incorrect sheetNameOrSheetInfo!");
    const auto index = frameIndexOf(descriptor, frame);
    // An unknown name or a missing frame answers null, unlike wrong arguments, which throw;
    // callers must test the pointer.
    if (!index) return nullptr;
    const Value frameTable = frameOf(descriptor, *index);
    if (!frameTable.isTable()) return nullptr;

    // One source size is enough to mark a frame as trimmed. With useVantorMetatable a plain image
    // is made, but the source fields are still set on it.
    const bool trimmed = !frameTable["sourceWidth"].isNil() || !frameTable["sourceHeight"].isNil();
    ImageObjectPtr image = trimmed && !useVantorMetatable ? std::make_shared<TrimmedImage>(imageSheet, *index)
                                                          : std::make_shared<ImageObject>(imageSheet, *index);
    // TrimmedImage reads its untrimmed size from these properties, so they have to be set before
    // anyone asks for its width.
    for (const char* field : {"sourceWidth", "sourceHeight", "sourceX", "sourceY"}) {
        if (const Value v = frameTable[field]; !v.isNil()) image->setProperty(field, v);
    }
    display::place(nullptr, image);
    return image;
}

std::pair<double, double> imageFromImageSheetSize(const Value& sheet, const Value& sheetInfo, const Value& frameName) {
    const TablePtr descriptor =
        descriptorOf(sheetInfo, "QKUtil : imageFromImageSheetSize - Incorrect sheetNameOrSheetInfo!");
    const auto index = frameName.isNil() ? std::nullopt : frameIndexOf(descriptor, frameName);
    const Value frame = index ? frameOf(descriptor, *index) : Value();
    if (!frame.isTable()) {
        throw Error("QKUtil : imageFromImageSheetSize - no frame " + injectiveToString(frameName) + " in the sheet");
    }
    // The source size wins on each axis, in line with what a TrimmedImage answers for "width" and
    // "height": a frame 30 wide with a sourceWidth of 50 gives 50.
    const double w = frame["sourceWidth"].isNumber() ? frame["sourceWidth"].asNumber() : frame["width"].numberOr(0);
    const double h = frame["sourceHeight"].isNumber() ? frame["sourceHeight"].asNumber() : frame["height"].numberOr(0);
    return {w, h};
}

// Scale at which the second box just fits inside the first, the smaller of w1 / w2 and h1 / h2.
// For 320 x 480 and 640 x 480 that is 0.5, giving 320 x 240. The sizes must be above 0.
double fitProportion(double w1, double h1, double w2, double h2) { return w2 / w1 >= h2 / h1 ? w1 / w2 : h1 / h2; }
// The larger ratio, so the second box covers the first: the same sizes give 1, and the width of
// 640 reaches past 320.
double fillProportion(double w1, double h1, double w2, double h2) { return w2 / w1 >= h2 / h1 ? h1 / h2 : w1 / w2; }

ImageObjectPtr bgImageFromImageSheet(const Value& sheet, const Value& sheetInfo, const Value& frame) {
    ImageObjectPtr image = imageFromImageSheet(sheet, sheetInfo, frame);
    if (!image) return nullptr;
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    // Read through getProperty() so that a trimmed frame is scaled by its full picture; width()
    // would give the trimmed size and with it a larger scale. The position is left to the caller.
    const double scale = fillProportion(m.screenWidth, m.screenHeight, image->getProperty("width").asNumber(),
                                        image->getProperty("height").asNumber());
    image->setXScale(scale);
    image->setYScale(scale);
    return image;
}

ImageObjectPtr bgImageFromImageName(const std::string& filename, double bgWidth, double bgHeight) {
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    const double scale = fillProportion(m.screenWidth, m.screenHeight, bgWidth, bgHeight);
    ImageObjectPtr image = display::newImageRect(nullptr, filename, bgWidth * scale, bgHeight * scale);
    if (image) image->setPosition(m.centerX, m.centerY);
    return image;
}

std::vector<int> frameIndexesFromImageSheetByName(const TablePtr& descriptor, const Value& names) {
    std::vector<int> indexes;
    if (!descriptor) return indexes;
    const Values list = names.isTable() ? names.asTable()->listValues() : Values{names};
    const Value frameIndex = descriptor->get("frameIndex");
    for (const Value& name : list) {
        // Names the descriptor lacks are dropped without notice, so the result can be shorter than
        // the list; the order of the rest is kept.
        if (const Value index = frameIndex[name]; index.isNumber()) indexes.push_back(clampToInt(index.asNumber()));
    }
    return indexes;
}

std::vector<std::string> numberedImageNames(std::string_view format, double first, double last, double step) {
    if (step == 0) throw Error("QKUtil : numberedImageNames - 'for' step is zero");
    std::vector<std::string> names;
    // The last value is included and the sign of the step sets the direction: 1 to 5 by 2 runs
    // through 1, 3 and 5, while 5 to 1 needs a negative step and otherwise gives an empty list.
    for (double i = first; step > 0 ? i <= last : i >= last; i += step) names.push_back(formatArgs(format, i));
    return names;
}

std::vector<int> frameIndexesFromImageSheetByFormat(const TablePtr& descriptor, std::string_view format, double first,
                                                    double last, double step) {
    const TablePtr names = Table::make();
    for (auto& name : numberedImageNames(format, first, last, step)) names->append(std::move(name));
    return frameIndexesFromImageSheetByName(descriptor, names);
}

SpritePtr newSprite(const ImageSheetPtr& sheet, const Value& sequenceData) {
    return display::newSprite(nullptr, sheet, sequenceData);
}

void addSelfRemoveToSprite(const SpritePtr& sprite, const std::string& phase, const Function& callback) {
    if (!sprite) throw Error("QKUtil : addSelfRemoveToSprite - a sprite is expected");
    // The listener lives in the sprite, so it holds the sprite weakly.
    const std::weak_ptr<Sprite> weak = sprite;
    sprite->addEventListener("sprite", Function([weak, phase, callback](const Values& args) {
                                 const Value& event = arg(args, 0);
                                 // Called before the removal, so the callback still finds the
                                 // sprite in place.
                                 if (callback) callback(Values{event});
                                 if (event["phase"] == Value(phase)) {
                                     // The callback may have dropped the last reference to the
                                     // sprite, so it is locked only now.
                                     if (auto s = weak.lock()) s->removeSelf();
                                 }
                                 return Values{};
                             }));
}

void addSelfRemoveToSprite(const SpritePtr& sprite, const Function& callback) {
    addSelfRemoveToSprite(sprite, "loop", callback);
}

// --- functions of other modules ---

Values safeCall(const Function& function, const Values& args) { return QKSafeCall::safeCall(function, args); }
Values safeCall(const std::function<Values()>& body) { return QKSafeCall::safeCall(body); }

}  // namespace qk::QKUtil
