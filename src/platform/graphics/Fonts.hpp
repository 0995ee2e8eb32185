#pragma once

// Fonts by name over SDL_ttf, and the layout and rendering of texts.
//
// Names. A font is named by the program: the system font ("native.systemFont") and its bold face
// ("native.systemFontBold") are TeX Gyre Heros regular and bold shipped in the fonts folder (the
// build's resources supply them when a folder lacks them): they stand in for a phone's system font,
// whose letters are narrower than DejaVu's, so texts sized for a phone fit where they were placed; any
// other name goes through the font map "fonts.json" of that folder (an object from name to TTF file,
// relative to the folder), else to a file of that name (as given, or with ".ttf" or ".otf" added) in
// the folder. A name that finds no usable file (unknown, missing file, a file that is no font) is
// drawn in the system font, and said once per name as a warning. Names never reach outside the
// folder: a name with a path separator or ".." is an unknown name.
//
// Units. Sizes and lengths of layouts are content units; `pixelScale` is pixels per content unit.
// A text is measured with the face opened at fontSize x pixelScale pixels, so what is measured is
// what is drawn at that scale, and the results are given back in content units.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Value.hpp"
#include "platform/graphics/Bitmap.hpp"

namespace qk {

enum class TextAlign { Left, Center, Right };

// "left", "center", "right"; anything else raises qk::Error naming the value.
TextAlign parseTextAlign(std::string_view text);
std::string_view textAlignName(TextAlign align);

// A font as a value (the platform's font handle): what `native.systemFont` is to the program, and
// what `newFont` answers. It only carries the name, which is resolved when a text is laid out.
class FontHandle : public Object {
public:
    explicit FontHandle(std::string name) : name_(std::move(name)) {}
    std::string typeName() const override { return "Font"; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

struct TextRequest {
    std::string text;
    std::string font;  // empty: the system font
    double fontSize = 14;
    // 0: no wrapping, one line per "\n"-separated paragraph. Above 0: lines are wrapped at spaces to
    // this width (a word wider than it is broken between characters) and the box is this wide.
    double width = 0;
    // 0: as tall as the lines. Above 0: the box is this tall and lines below it are cut off.
    double height = 0;
    TextAlign align = TextAlign::Left;
    double pixelScale = 1;
};

struct TextLine {
    std::string text;
    double width = 0;  // content units at the layout's scale
};

struct TextLayout {
    std::vector<TextLine> lines;  // at least one (possibly empty) line
    std::filesystem::path file;   // the face the text was laid out in
    double fontSize = 0;
    double pixelScale = 1;
    double lineHeight = 0;  // from one line's top to the next one's
    double ascent = 0;
    double width = 0;  // the box
    double height = 0;
    TextAlign align = TextAlign::Left;
};

class Fonts {
public:
    static constexpr const char* kSystemFont = "native.systemFont";
    static constexpr const char* kSystemFontBold = "native.systemFontBold";
    static constexpr const char* kSystemFontFile = "texgyreheros-regular.otf";
    static constexpr const char* kSystemFontBoldFile = "texgyreheros-bold.otf";
    static constexpr const char* kFontMapFile = "fonts.json";
    static constexpr double kDefaultFontSize = 14;

    // Reads the font map of the folder; a missing map is no map, a malformed one is logged and
    // ignored.
    explicit Fonts(std::filesystem::path directory);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The registry texts use: the one installed with `setShared`, else one over the build's
    // resources folder ("fonts" under it), made on first use.
    static Fonts& shared();
    // Installs the registry for the program's texts (whoever makes the engine does); null goes back
    // to the default.
    static void setShared(std::shared_ptr<Fonts> fonts);

    static std::shared_ptr<FontHandle> systemFont();
    static std::shared_ptr<FontHandle> systemFontBold();
    // The font name a value stands for: a string, a font handle, or nil (the system font). Any other
    // value raises qk::Error.
    static std::string fontName(const Value& font);

    const std::filesystem::path& directory() const { return directory_; }

    // Adds or replaces a name of the map; a relative file lies in the folder.
    void registerFont(const std::string& name, const std::filesystem::path& file);
    // Whether the name finds a font file of its own (the system names always do).
    bool isKnown(std::string_view name) const;
    // The TTF file the name is drawn with (the system font for an unknown name, warned once).
    std::filesystem::path fileFor(std::string_view name);

    // Width of one line of text in content units.
    double measure(std::string_view font, double fontSize, std::string_view text, double pixelScale = 1);
    TextLayout layout(const TextRequest& request);
    // The layout's box drawn at `pixelScale` (ceil(width x scale) by ceil(height x scale) pixels):
    // white glyphs whose alpha is their coverage, for the text's colour to tint. Lines are aligned in
    // the box by their width at this scale and cut at its edges. An empty box answers null.
    BitmapPtr render(const TextLayout& layout, double pixelScale);

private:
    struct Face;
    // A system face: the folder's own copy, else the one shipped in the build's resources, so that
    // texts have a face whatever folder the registry reads.
    std::filesystem::path systemFile(const char* file) const;
    std::filesystem::path resolve(std::string_view name);
    // The face of a file at a pixel size, opened once and kept; null when the file is no usable
    // font (then said once).
    Face* face(const std::filesystem::path& file, int pixelSize);
    // The face for a name at a size, falling back to the system font.
    Face* faceFor(std::string_view name, double fontSize, double pixelScale, std::filesystem::path* file);
    void warnOnce(const std::string& key, const std::string& message);

    std::filesystem::path directory_;
    std::map<std::string, std::filesystem::path, std::less<>> map_;
    std::map<std::string, std::filesystem::path, std::less<>> resolved_;  // names looked up so far
    std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces_;
    std::map<std::string, std::string> unusable_;  // file -> why it cannot be opened
    std::set<std::string> warned_;
};

}  // namespace qk
