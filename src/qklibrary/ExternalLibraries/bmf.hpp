#pragma once

// Bitmap fonts in the AngelCode BMFont text format, and the bitmap string drawn with them.
//
// Reading. A font file holds one record a line: a tag word, then key=value pairs (a key is letters
// and underscores; a value is double-quoted or runs to the next blank). A line stops at the first
// token that is not a pair. "info" and "common" merge into `info`; "page" declares a page image
// (after "common"); "char" a glyph (after its page); "kerning" a pair amount; other tags are
// skipped. The reader keeps what the file holds and nothing it merely declares: pages and chars are
// kept by id in maps, never in storage sized by an id or a count.
//
// `load` answers null for a file without a char line (no warning). It raises qk::Error with the
// cause for a file that is missing or unreadable, a malformed number, a page before "common", a page
// id that is not a whole number from 0, a char id that is not a code point (0 to U+10FFFF), a char on
// a page not declared before it, a page size (`scaleW`, `scaleH`) that is not above 0, a page file
// that leaves the font's folder or cannot be made into an image sheet, and a font that cannot be laid
// out (no `outline`, a `base` of 0).
//
// Layout. Scale s = (size - 1) / base; a glyph advances the pen by (xadvance + outline * 0.5) * s,
// a kerning pair moves the second glyph by amount * s. Lines are groups lineHeight * s apart, words
// are groups in them, glyphs are images of their page's frames. A line feed breaks the line; with a
// wrap width, a word that passes it moves to a new line, and a word too long for an empty line is
// cut. `colorForCharacter` colours the glyph whose last byte is at that byte position (from 1); such
// a glyph keeps its colour when the string's colour is set.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/ImageSheet.hpp"

namespace qk::bmf {

using Pairs = std::map<std::string, std::string>;

struct Page {
    std::string file;
    std::vector<SheetFrame> frames;
    double sheetContentWidth = 0;
    double sheetContentHeight = 0;
    ImageSheetPtr sheet;
};

struct Sprite {
    int page = 0;   // page id + 1
    int frame = 0;  // 1-based frame of the page
};

struct Font : Object {
    std::string typeName() const override { return "BitmapFont"; }
    Pairs info;
    std::map<int, Page> spritesheets;  // by page id + 1
    std::map<char32_t, Sprite> sprites;
    std::map<char32_t, Pairs> chars;
    std::map<char32_t, std::map<char32_t, double>> kernings;

    // The measures layout reads (checked by `load`).
    double base = 0;
    double lineHeight = 0;
    double size = 0;
    double outline = 0;
    double lineFillerY = 0;

    bool hasChar(char32_t code) const { return chars.count(code) != 0; }
    // The pair's number, or `fallback` when absent.
    double charNumber(char32_t code, const std::string& key, double fallback = 0) const;
};
using FontPtr = std::shared_ptr<const Font>;

// The tag and the pairs of one line.
struct Record {
    std::string tag;
    Pairs pairs;
};
Record parseLine(std::string_view line);

// The font of the lines (the page sheets not made); null without a char line. Raises as `load` does
// for what the lines get wrong.
std::shared_ptr<Font> parse(const std::vector<std::string>& lines);

// Reads folder + file from the resource folder and makes the page sheets from folder + page file.
FontPtr load(const std::string& file, const std::string& folder = "");

enum class Align { Left, Center, Right };

// A multi-line text laid out glyph by glyph. Anchored at its centre, its children as one block.
class BitmapString : public Group {
public:
    BitmapString();
    std::string typeName() const override { return "BitmapString"; }

    const std::string& text() const { return text_; }
    // A text other than the one shown lays the string out again; the same text does nothing.
    void setText(const std::string& text);
    const FontPtr& font() const { return font_; }
    void setFont(FontPtr font);
    // The font's base when never set.
    double size() const;
    void setSize(double size);
    Align align() const { return align_; }
    // Re-aligns the lines already made.
    void setAlign(Align align);
    double maxWidth() const { return maxWidth_; }
    void setMaxWidth(double width) { maxWidth_ = width; }
    double maxHeight() const { return maxHeight_; }
    void setMaxHeight(double height) { maxHeight_ = height; }
    // Font units added to every glyph's advance, and the advance of a space in place of the font's
    // (both scaled like every measure); none by default.
    void setSpacing(std::optional<double> charSpacing, std::optional<double> spaceWidth) {
        charSpacing_ = charSpacing;
        spaceWidth_ = spaceWidth;
    }
    void setColorForCharacter(std::map<std::size_t, Color> colors) { colorForCharacter_ = std::move(colors); }
    const Color& color() const { return color_; }
    // Every glyph but those coloured by position.
    void setFillColor(Color c) override;
    bool takesFillColor() const override { return true; }

    // The line groups, top first.
    const std::vector<GroupPtr>& lines() const { return lines_; }
    // Lays out now (the setters call it).
    void layout();

    Value getProperty(std::string_view name) const override;
    bool setProperty(std::string_view name, const Value& value) override;

private:
    friend std::shared_ptr<BitmapString> newString(const FontPtr& font, const TablePtr& options);
    void alignLines();

    std::string text_;
    FontPtr font_;
    std::optional<double> size_;
    Align align_ = Align::Left;
    Color color_{1, 1, 1, 1};
    double maxWidth_ = 0;
    double maxHeight_ = 0;
    std::map<std::size_t, Color> colorForCharacter_;
    std::optional<double> charSpacing_, spaceWidth_;
    std::vector<GroupPtr> lines_;
    DisplayObjectPtr box_;
    std::vector<std::pair<DisplayObjectPtr, bool>> glyphs_;  // glyph, keeps its colour
};
using BitmapStringPtr = std::shared_ptr<BitmapString>;

// Options {font, text, x, y, parent, width (wrap), height (box), fontSize, align, colorForCharacter}.
// `font` is the loaded font, given apart.
BitmapStringPtr newString(const FontPtr& font, const TablePtr& options);

// The module table {load, newString, destroy}.
inline constexpr const char* kModuleName = "ExternalLibraries.bmf";
Value makeModule();
// Defines "<libPath>ExternalLibraries.bmf".
void defineModule(const std::string& libPath);

}  // namespace qk::bmf
