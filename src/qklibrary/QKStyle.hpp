#pragma once

// The style factory: the library's constructors of display objects (texts, images, tilings,
// gradients, backgrounds, parallax backgrounds, state images, table views, and the buttons, boxes
// and panels built on them). Each constructor takes one options table in which `style` says how the
// object looks and the optional `styleSheet` says where a style given by id is looked up.
//
// Style sheets. A sheet is a table of kinds ("text", "gradient", "background", "parallax",
// "tableView", "border", "box", "buttons", ...), each a table from style ids to style tables. A
// style reference is a style table (used unchanged), a builder (a function without arguments called
// on every use, which must answer a table) or an id looked up in the kind of the current sheet. A
// style-sheet reference is a module path (loaded through the module loader), a sheet table or
// nothing: the default sheet, one per run, set by `configureDefaultStyleSheet` or, until then, taken
// from the global `configQKStyle` on the first lookup that needs it and kept.
//
// Every constructor that reads a sheet: fills its defaults into the caller's options table in place
// (`insertDefaultKeys`: only missing keys, nested tables key by key, defaults shared, false counts as
// present), looks up the kind (a given sheet that lacks the kind fails even for an inline style),
// resolves the style and, where it says so, fills style defaults into the resolved style in place.
// Resolution errors are raised in every build with the system's texts (they begin
// "ERROR : QKStyle : "), the value placeholders in their injective text form ("7", "\"title\"",
// "nil"); the caller's options keep the defaults already filled in. A shadow id that names nothing
// only warns ("WARNING : QKStyle : ...") and the text goes without a shadow.
//
// Defaults that name the screen take the screen-metric globals as they are when the module loads
// (once per run). Objects go onto the current stage, as the platform's factories put them.
//
// Loading the module (once per run, `load`) also loads, in this order, the widget toolkit "widget",
// QKParallax, QKText, QKStateButton, QKScrollList, QKI18n, QKTimer, QKAudio and
// QKTransitionImproved, and binds the global `widget` to the widget toolkit module. Modules linked
// into the library are called directly; the others are asked of the module loader, and one that is
// absent is no error.
//
// The module table registered under libPath .. "QKStyle" has the constructors as fields, each
// taking its arguments as the system passes them, and the read-only field `defaultStyleSheet`.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Sprite.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKParallax.hpp"
#include "qklibrary/QKScrollList.hpp"

namespace qk {

// A group of tiles made by `newTiledImage`: `images` in the order made, coloured together.
class TiledImage : public Group {
public:
    std::string typeName() const override { return "TiledImage"; }
    const std::vector<DisplayObjectPtr>& images() const { return images_; }
    using DisplayObject::setFillColor;
    void setFillColor(Color c) override;
    bool takesFillColor() const override { return true; }

private:
    friend struct TilingBuilder;
    std::vector<DisplayObjectPtr> images_;
};
using TiledImagePtr = std::shared_ptr<TiledImage>;

// A tiled image whose tiles are sprites, played, paused and switched together.
class TiledSprite : public TiledImage {
public:
    std::string typeName() const override { return "TiledSprite"; }
    void play();
    void pause();
    void setSequence(const std::string& name);
};
using TiledSpritePtr = std::shared_ptr<TiledSprite>;

// A block of lines `lineSpacing` apart, each a multi-line text of the same options; lines are only
// ever added (a cleared line is emptied and hidden).
class LineSpacedText : public Group {
public:
    std::string typeName() const override { return "LineSpacedText"; }
    const std::vector<DisplayObjectPtr>& lines() const { return lines_; }
    DisplayObjectPtr addLine();
    // The line at `index` (from 1), or a new line at the end when there is none.
    void setLineText(int index, const std::string& text);
    void clearLine(int index);
    // Each run of characters that are neither CR nor LF to its line; the lines after are cleared.
    void setText(const std::optional<std::string>& text);
    using DisplayObject::setFillColor;
    void setFillColor(Color c) override;
    bool takesFillColor() const override { return true; }

private:
    friend struct LineSpacedBuilder;
    TablePtr options_;
    double lineSpacing_ = 20;
    std::vector<DisplayObjectPtr> lines_;
};
using LineSpacedTextPtr = std::shared_ptr<LineSpacedText>;

// A sprite with one single-frame sequence per state, named by the state's injective text form.
class StateImage : public Sprite {
public:
    StateImage(ImageSheetPtr sheet, std::vector<SpriteSequence> sequences)
        : Sprite(std::move(sheet), std::move(sequences)) {}
    std::string typeName() const override { return "StateImage"; }
    // state -> sequence name.
    const TablePtr& stateToSequenceKey() const { return stateToSequenceKey_; }
    // The state shown last through `setImageState` (nil before).
    const Value& imageState() const { return imageState_; }
    // Raises qk::Error for a state that has no sequence.
    void setImageState(const Value& state);
    Value getProperty(std::string_view name) const override;

private:
    friend struct StateImageBuilder;
    TablePtr stateToSequenceKey_ = Table::make();
    Value imageState_;
};
using StateImagePtr = std::shared_ptr<StateImage>;

namespace QKStyle {

inline constexpr const char* kModuleName = "QKStyle";

// --- The module ---

// What loading the module does, once per run: keeps the screen metrics of the moment for the
// screen defaults and loads the modules of its load order. Every constructor loads it first.
void load();
// The screen metrics as they were when the module loaded: what the screen defaults name.
const QKGlobals::ScreenMetrics& screenAtLoad();
// The module table (constructors as fields, the read-only `defaultStyleSheet`).
Value makeModule();
// Registers the module under libPath .. "QKStyle"; a name defined already keeps its definition.
void defineModule(const std::string& libPath);

// --- Sheets and resolution ---

// `configureDefaultStyleSheet`: a module path (whose value must be a table) or a sheet table.
void configureDefaultStyleSheet(const Value& sheet);
// The default sheet (taking `configQKStyle` on first need), or null.
TablePtr defaultStyleSheet();
// The kind table of a sheet reference: null only when the default sheet is absent or lacks the kind.
TablePtr getStyleSheet(const Value& styleSheet, const std::string& kind);
// The style table a reference stands for; null only when absence is allowed.
TablePtr resolveStyle(const Value& style, const TablePtr& kindTable, const std::string& operation,
                      bool absenceAllowed = false);
// Fills `defaults` into the options in place (a new table for null) and answers the options.
TablePtr fillDefaults(TablePtr options, const TablePtr& defaults);

// A colour {r, g, b, a} (components 0 to 1, a missing alpha 1); nullopt for anything else.
std::optional<Color> colorFrom(const Value& value);

// A text style read once: font (a name or a font handle), size, colour.
struct TextStyle {
    Value font;
    Value size;
    Color color;
    // Raises "ERROR : QKStyle : <operation> - the text style has no color {r, g, b, a}" when the
    // required colour is missing or malformed.
    static TextStyle fromTable(const TablePtr& style, const std::string& operation);
};

// --- Texts ---

DisplayObjectPtr newText(const TablePtr& options);
DisplayObjectPtr newMultilineText(const TablePtr& options);
DisplayObjectPtr newAlignedText(const TablePtr& options);
DisplayObjectPtr newUpdatableText(const TablePtr& options);
LineSpacedTextPtr newLineSpacedText(const TablePtr& options);

// --- Images ---

// The description's `width` and `height` when both are given, else the untrimmed size of the frame
// `name` of `sheetInfo`, else nothing.
std::optional<std::pair<double, double>> getImageSize(const Value& description);
// The image of a description (a builder's answer unchanged); nothing, with a warning, for a table
// with neither a sheet pair nor a size. Raises "ERROR : QKStyle : newImage - cant find image <name>"
// for a frame or a file that gives no image.
Value newImage(const Value& description);
DisplayObjectPtr newImageObject(const Value& description);
Value newBackgroundImage(const Value& description);
TiledImagePtr newTiledImage(TablePtr options);
TiledSpritePtr newTiledSprite(TablePtr options);
std::shared_ptr<Rect> newTiledTexturedImage(const TablePtr& options);
std::shared_ptr<Rect> newGradient(TablePtr options);
// Nothing for a colour style without a width or a height.
Value newBackground(TablePtr options);
QKParallaxPtr newParallax(TablePtr options);
StateImagePtr newStateImage(const TablePtr& options);

// --- Lists ---

// Nothing for an orientation that is neither "horizontal" nor "vertical".
ScrollListPtr newTableView(TablePtr options);

}  // namespace QKStyle
}  // namespace qk
