#pragma once

// The library's everyday functions, which the system's code reaches as globals: text forms of values
// and tables, keys, reference points, module paths, the scroll-touch hand-over, and the functions of
// other modules it makes global (`bind`, `bindFirst`, `kfEmpty`, `kfIdentity`, `safeCall`,
// `doesFileExist`, `copyFile`). `load` is what loading the module does once at start-up: it seeds the
// shared random generator.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ScopedSeam.hpp"
#include "platform/Value.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/ImageSheet.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKFunctional.hpp"
#include "qklibrary/QKIO.hpp"

namespace qk::QKUtil {

// --- Loading ---

// Seeds the generator for the run: when the native debug flag is on it prints "QK - Debug mode
// enabled" and installs the deterministic generator of the debug tools instead; otherwise it calls
// setRandomSeed() without a seed. Needs a running engine.
void load();

// The seams of this module (platform/ScopedSeam.hpp): each guard installs its function for the
// guard's life and puts back the one before it. An empty function stands for the default.
using qk::ScopedSeam;

// Whether the native debug flag is on (false without one), which the debug tools answer.
class ScopedNativeDebugFlagQuery : public ScopedSeam<std::function<bool()>> {
public:
    explicit ScopedNativeDebugFlagQuery(std::function<bool()> query);
};
// What installs the deterministic generator (nothing without one), which the debug tools supply.
class ScopedDeterministicRandomInstaller : public ScopedSeam<std::function<void()>> {
public:
    explicit ScopedDeterministicRandomInstaller(std::function<void()> installer);
};

// Seeds the engine's generator with `seed`, or with the clock seed when none is given, then draws and
// discards 5 numbers.
void setRandomSeed(std::optional<double> seed = std::nullopt);
// The clock seed of a wall-clock time in seconds: its whole milliseconds in decimal, reversed, the
// first 10 digits read as a number, so that the fastest-changing digits lead.
double clockSeed(double wallClockSeconds);

// --- Text forms ---

// A string between double quotes (no escaping); any other value as `tostring` writes it.
std::string injectiveToString(const Value& value);

struct PrintTableOptions {
    std::optional<int> maxDepth;              // unlimited when absent
    TablePtr skipKeys;                        // a set of keys whose values are not printed
    TablePtr skipValues;                      // a set of tables that are not expanded
    int indentSize = 4;                       // below 0 counts as 0
    std::optional<std::string> customIndent;  // the indent unit instead of indentSize blanks
    bool printChildren = false;               // also walk the children of display groups
    bool dontPrintNonChildren = false;        // skip a table's own entries

    // From an options table {maxDepth, skipKeys, skipValues, indentSize, customIndent,
    // printChildren, dontPrintNonChildren}; nil gives the defaults, a field of another type its default.
    static PrintTableOptions fromValue(const Value& options);
};

// The texts `printTable` prints, one per print call: the first headed "printTable call :\n", each
// further one (every 7000 pieces) "printTable call (cont.) :\n". A display object is walked like a
// table of its dynamic fields; with `printChildren` a group's children follow them. A table met again
// is written "*" and its text form instead of being walked again.
std::vector<std::string> printTableChunks(const Value& value, const PrintTableOptions& options = {});
// Prints them through the log sink.
void printTable(const Value& value, const PrintTableOptions& options = {});
void printTable(const Value& value, const TablePtr& options);

// --- Small helpers ---

// The smallest of the list's elements 1 to its length, whatever its size; nothing for an empty list.
// Raises qk::Error for an element that is not a number.
std::optional<double> minElement(const TablePtr& list);
// A display object that has not been removed, or a table whose `x` is a number.
bool isDisplayObject(const Value& value);
// Seconds since the epoch of an ISO 8601 date and time with a numeric zone offset:
// "2021-03-04T05:06:07+01:00" (the seconds may have a fraction, the colon of the offset may be
// missing). The offset is taken out, so the answer is the same instant whatever the local time zone.
// Raises qk::Error for a text that does not match.
double makeTimeStamp(std::string_view text);
// For each shape definition, a new table with its entries and `filter` set to the filter (nested
// tables shared, not copied). Raises qk::Error for a definition that is not a table.
TablePtr setCollisionFilterForShapes(const Value& filter, const Values& shapes);

// Keys for names (sequence names, ids). Debug builds (kernel::isDebug): newKeyGroup answers nil and
// newKey the name itself. Release builds: newKeyGroup the next group number (1, 2, ...) and newKey the
// next number of its group counting from 1; nil is one shared default group.
Value newKeyGroup();
Value newKey(const Value& name, const Value& group = {});

// Deprecated: prints "WARNING : QKUtil : depressButton - depressButton is deprecated, use
// button:loseFocus() instead", then sends each of the button's `buttons` (or the button itself) a
// touch {phase, x = 0, y = the bottom of its content bounds + the screen height} and releases the
// stage's focus for all touches when the button holds it.
void depressButton(const Value& button, const std::string& phase = "moved");

// --- Reference points ---

// The nine reference-point constants ("CenterReferencePoint", "TopLeftReferencePoint", ...) and
// their anchors: a table constant -> {anchorX, anchorY}.
const TablePtr& anchorForReferencePoint();
// Raises qk::Error for a value that is not one of the nine constants.
std::pair<double, double> convertReferencePointConstantsToAnchor(const Value& referencePoint);
// Does nothing.
inline void convertReferenceToAnchor(const Value&) {}

// --- Module paths ---

// The module named by `path` relative to the module `modulePath`: the module's folder (its path
// without the last component), one component less for each "../" in path, then path without its
// "../": relativePath("../../Foo", "a.b.c.d") is "a.Foo".
std::string relativePath(std::string_view path, std::string_view modulePath);

// --- Scroll-touch hand-over (scroll lists and scroll pages) ---

// A "moved" touch 8 units or more from its start on either axis.
bool isOutOfBoundsForScroll(const TablePtr& event);
// Sends the event's target a copy with phase "cancelled", then the new target a copy with target set
// to it; answers what the first dispatch answered.
bool delegateTouchToNewTarget(const TablePtr& event, const Value& newTarget);
// A touch listener (object, event) for the items of a scrolling object: a touch that moved out of
// bounds goes to the scroll object (unless its `isScrollDisabled` is set); any other calls
// listener(object, event) and answers its result. The scroll object is held weakly.
Function newTouchEventListenerForScrollListObjects(const Value& scrollObject, const Function& listener);
// Places `objects` side by side along `coordinate` ("x" or "y") over `segmentSize`, centred on 0,
// with equal gaps and end spaces of gap x `leftSpaceSizeFactor` and gap x `rightSpaceSizeFactor`
// (default 1). `measure` is the size field (default "width" for "x", "height" for "y"). The
// parameters are completed in place.
void distributeAlongAxis(const TablePtr& parameters);

// --- Image sheets, frames and sprites ---
//
// A sprite-sheet descriptor is a table {sheet = {frames, sheetContentWidth, sheetContentHeight},
// frameIndex = {frame name -> index}}, the base descriptor beside its "-sheet.png" image. "Sheet info"
// is a descriptor or the module path of one.

// `scaledImageSheet`: the descriptor module of a path, through the module loader (QKRequire's
// `globalRequire`), so a descriptor registered under its name is found, one that is only data is
// read from its JSON file ("assets.ScreenGame.Cards-sheet" is "assets/ScreenGame/Cards-sheet.json"),
// and either is loaded once per run.
Value scaledImageSheet(const std::string& modulePath);

// An image of a trimmed sheet frame that keeps reporting its untrimmed picture: reading `width` and
// `height` gives the copied `sourceWidth` and `sourceHeight`, `trimWidth` and `trimHeight` the size of
// the trimmed pixels, and `contentBounds`, `contentWidth` and `contentHeight` those of the untrimmed
// picture placed on the image's anchor, turned by its own rotation and scaled by its own scale.
// Writing `width` or `height` warns "WARNING: Setting width on a trimmed image." and then sets the
// image's own size. Typed code asks `untrimmedWidth` and the like.
class TrimmedImage : public ImageObject {
public:
    TrimmedImage(ImageSheetPtr sheet, int frameIndex);

    double untrimmedWidth() const;
    double untrimmedHeight() const;
    Bounds untrimmedContentBounds() const;

    Value getProperty(std::string_view name) const override;
    bool setProperty(std::string_view name, const Value& value) override;
};

// `newImageSheet`: the sheet of an image path, cached by that path while anything uses it (a second
// call with the same path answers the cached sheet whatever descriptor it is given), with the
// descriptor. An image that already is a sheet comes back unchanged. Raises qk::Error "ERROR : QKUtil
// : newImageSheet - sheetInfo in path <path> could not be created" for a module path that gives no
// table, and "... - imageSheet in path <path> could not be created" when no sheet can be made.
std::pair<ImageSheetPtr, TablePtr> newImageSheet(const Value& image, const Value& sheetInfo);

// `imageFromImageSheet`: an image of one frame (by name or index) at the frame's size, on the current
// stage, carrying the frame's `sourceWidth`, `sourceHeight`, `sourceX` and `sourceY`; a trimmed frame
// gives a TrimmedImage unless `useVantorMetatable` is set. Null when the descriptor has no such frame.
// Raises "ERROR : QKUtil : imageFromImageSheet - missing input " when an argument is missing,
// "QKUtil : getSheetInfoAndIndex - Incorrect sheetNameOrSheetInfo!" or "... Incorrect
// imageNameOrIndex!" for arguments of the wrong kind.
ImageObjectPtr imageFromImageSheet(const Value& sheet, const Value& sheetInfo, const Value& frame,
                                   bool useVantorMetatable = false);
// `imageFromImageSheetSize`: the frame's untrimmed size (source size, else its size). Raises
// "QKUtil : imageFromImageSheetSize - Incorrect sheetNameOrSheetInfo!" for bad sheet info and an error
// naming the frame for a name the descriptor lacks.
std::pair<double, double> imageFromImageSheetSize(const Value& sheet, const Value& sheetInfo, const Value& frameName);

// The scale that fits a w2 x h2 box inside w1 x h1, and the one that makes it cover w1 x h1.
double fitProportion(double w1, double h1, double w2, double h2);
double fillProportion(double w1, double h1, double w2, double h2);

// A frame's image scaled uniformly to cover the visible screen (`screenWidth` x `screenHeight` of
// the screen-metric globals); its position is the caller's.
ImageObjectPtr bgImageFromImageSheet(const Value& sheet, const Value& sheetInfo, const Value& frame);
// An image of a file of background size bgWidth x bgHeight, scaled to cover the visible screen and
// placed at its centre (`centerX`, `centerY`). Null when the file cannot be loaded.
ImageObjectPtr bgImageFromImageName(const std::string& filename, double bgWidth = 512, double bgHeight = 384);

// The frame indexes of one name or a list of names, in order; names the descriptor lacks add nothing.
std::vector<int> frameIndexesFromImageSheetByName(const TablePtr& descriptor, const Value& names);
// The texts `format` gives for first, first + step, ... up to last ("card%02d"). A step of 0 raises.
std::vector<std::string> numberedImageNames(std::string_view format, double first, double last, double step = 1);
std::vector<int> frameIndexesFromImageSheetByFormat(const TablePtr& descriptor, std::string_view format, double first,
                                                    double last, double step = 1);

// A sprite of the sheet with named sequences, on the current stage.
SpritePtr newSprite(const ImageSheetPtr& sheet, const Value& sequenceData);
// Removes the sprite on its first sprite event of `phase` ("loop" by default); `callback`, when
// given, runs with every sprite event before the test.
void addSelfRemoveToSprite(const SpritePtr& sprite, const std::string& phase = "loop", const Function& callback = {});
void addSelfRemoveToSprite(const SpritePtr& sprite, const Function& callback);

// --- Functions of other modules made global ---

inline Function bind(const Function& function, Values bound) {
    return QKFunctional::bindLeft(function, std::move(bound));
}
inline Function bindFirst(const Function& function, Value value) {
    return QKFunctional::bindFirst(function, std::move(value));
}
inline const Function& kfEmpty() { return QKFunctional::kfEmpty(); }
inline const Function& kfIdentity() { return QKFunctional::kfIdentity(); }
// The function's results, or nothing after dispatching {"unhandledError", errorMessage, stackTrace,
// safeCall = true}; never raises.
Values safeCall(const Function& function, const Values& args = {});
Values safeCall(const std::function<Values()>& body);
inline bool doesFileExist(std::string_view name, BaseDirectory base) { return QKIO::doesFileExist(name, base); }
inline Value copyFile(std::string_view sourceName, BaseDirectory sourceBase, std::string_view targetName,
                      BaseDirectory targetBase, bool overwrite) {
    return QKIO::toValue(QKIO::copyFile(sourceName, sourceBase, targetName, targetBase, overwrite));
}

}  // namespace qk::QKUtil
