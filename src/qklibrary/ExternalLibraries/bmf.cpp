/*
 * Reads bitmap fonts and lays out strings drawn with them. Font text goes through `parseLine` into
 * records, `parse` turns the records into a `Font` in a single pass, so their order matters, and
 * `load` adds an image sheet for the pages that have glyph frames. A `BitmapString` shares the
 * finished font read-only and keeps its lines, glyphs and an invisible box as children; `layout`
 * throws these away and builds them again, while alignment and colour changes reuse them. The
 * module table at the end offers loading and string creation to scripts.
 */
#include "qklibrary/ExternalLibraries/bmf.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/text/Utf8.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::bmf {

namespace {

bool isKeyChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Takes the text as a number only when the whole of it is one: "12" and "-3.5" pass, while "12px"
// leaves `ptr` short of `last` and answers nothing.
std::optional<double> toNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // `from_chars` does not accept a leading plus sign, so it is stepped over here. A lone "+"
    // then leaves an empty range, which fails.
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // `from_chars` also reads "inf" and "nan"; the finite check keeps them out of the layout
    // arithmetic.
    if (ec != std::errc() || ptr != last || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The fallback stands in for an absent key only. A key that is present with a malformed value
// raises even when a fallback was given.
double numberOf(const Pairs& pairs, const std::string& key, const char* what, std::optional<double> fallback = {}) {
    auto it = pairs.find(key);
    if (it == pairs.end()) {
        if (fallback) return *fallback;
        throw Error(std::string("bmf: ") + what + " has no `" + key + "`");
    }
    if (auto v = toNumber(it->second)) return *v;
    throw Error(std::string("bmf: ") + what + " `" + key + "` is not a number: \"" + it->second + "\"");
}

// A whole number within [low, high], else an error naming the field.
long long wholeOf(const Pairs& pairs, const std::string& key, const char* what, long long low, long long high,
                  std::optional<double> fallback = {}) {
    // A fallback must itself be whole and within the range, because the error text below reads the
    // pair with `pairs.at(key)`, which throws when the key is absent.
    const double v = numberOf(pairs, key, what, fallback);
    if (v != std::floor(v) || v < static_cast<double>(low) || v > static_cast<double>(high))
        throw Error(std::string("bmf: ") + what + " `" + key + "` is out of range: " + pairs.at(key));
    return static_cast<long long>(v);
}

// A page file stays inside the font's folder: relative, without "..".
bool staysInFolder(const std::string& file) {
    if (file.empty()) return false;
    const std::filesystem::path p(file);
    // The root name is tested apart from `is_absolute` because a Windows path such as "C:a.png"
    // has a drive yet counts as relative.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // The test goes by path component and never touches the disk: "a..b.png" passes, while
    // "x/../a.png" is refused although it would end up inside the folder.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

constexpr long long kMaxCode = 0x10FFFF;
constexpr long long kMaxId = 2147483646;  // page ids become page id + 1 in an int

}  // namespace

// Parses the stored text on each call. An unparsable value also gives the fallback here, which is
// why `parse` checks the fields that layout reads before it stores a char.
double Font::charNumber(char32_t code, const std::string& key, double fallback) const {
    auto c = chars.find(code);
    if (c == chars.end()) return fallback;
    auto it = c->second.find(key);
    if (it == c->second.end()) return fallback;
    return toNumber(it->second).value_or(fallback);
}

// Splits `char id=65 x=2` into the tag "char" and the pairs id = "65" and x = "2". An empty line
// gives an empty tag, and a key given twice keeps its last value. Carriage returns count as
// blanks, so lines with CRLF endings read the same.
Record parseLine(std::string_view line) {
    Record r;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && isBlank(line[i])) ++i;
    const std::size_t tagStart = i;
    while (i < n && !isBlank(line[i])) ++i;
    r.tag = std::string(line.substr(tagStart, i - tagStart));
    while (i < n) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) break;
        const std::size_t keyStart = i;
        while (i < n && isKeyChar(line[i])) ++i;
        // No blank may stand before the equals sign: in `id = 5` the key ends at a blank, so
        // reading stops there and the pairs found so far are kept.
        if (i == keyStart || i >= n || line[i] != '=') break;
        std::string key(line.substr(keyStart, i - keyStart));
        ++i;  // '='
        std::string value;
        if (i < n && line[i] == '"') {
            // The closing quote is searched for directly, so a quoted value may hold blanks. There
            // is no escape for a quote inside it.
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) break;  // an unclosed quote ends the line
            value = std::string(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            const std::size_t valueStart = i;
            while (i < n && !isBlank(line[i])) ++i;
            value = std::string(line.substr(valueStart, i - valueStart));
        }
        r.pairs[std::move(key)] = std::move(value);
    }
    return r;
}

std::shared_ptr<Font> parse(const std::vector<std::string>& lines) {
    auto font = std::make_shared<Font>();
    // Set once a common line is seen. Pages need it because they copy `scaleW` and `scaleH` from
    // `info` at the moment they are read.
    bool common = false;
    bool anyChar = false;
    for (const std::string& line : lines) {
        Record r = parseLine(line);
        if (r.tag == "info" || r.tag == "common") {
            // Both tags write into one map, so when they share a key the later line wins.
            for (auto& [k, v] : r.pairs) font->info[k] = v;
            if (r.tag == "common") common = true;
        } else if (r.tag == "page") {
            if (!common) throw Error("bmf: a page comes before the common line");
            const long long id = wholeOf(r.pairs, "id", "page", 0, kMaxId);
            Page page;
            auto file = r.pairs.find("file");
            page.file = file == r.pairs.end() ? std::string() : file->second;
            if (!staysInFolder(page.file))
                throw Error("bmf: page file \"" + page.file + "\" lies outside the font's folder");
            page.sheetContentWidth = numberOf(font->info, "scaleW", "common");
            page.sheetContentHeight = numberOf(font->info, "scaleH", "common");
            if (!(page.sheetContentWidth > 0) || !(page.sheetContentHeight > 0))
                throw Error("bmf: the page size (`scaleW`, `scaleH`) must be above 0");
            font->spritesheets[static_cast<int>(id) + 1] = std::move(page);
        } else if (r.tag == "char") {
            const long long id = wholeOf(r.pairs, "id", "char", 0, kMaxCode);
            const char32_t code = static_cast<char32_t>(id);
            // A char without a `page` key belongs to page id 0, which is stored under key 1.
            const long long pageId = wholeOf(r.pairs, "page", "char", 0, kMaxId, 0.0);
            auto page = font->spritesheets.find(static_cast<int>(pageId) + 1);
            if (page == font->spritesheets.end())
                throw Error("bmf: char " + std::to_string(id) + " is on page " + std::to_string(pageId) +
                            ", which was not declared before it");
            const double x = numberOf(r.pairs, "x", "char", 0.0);
            const double y = numberOf(r.pairs, "y", "char", 0.0);
            const double w = numberOf(r.pairs, "width", "char", 0.0);
            const double h = numberOf(r.pairs, "height", "char", 0.0);
            // The results of these three calls are dropped on purpose: they are here to raise on a
            // malformed number, which `charNumber` would later replace with its fallback
            // unnoticed.
            numberOf(r.pairs, "xoffset", "char", 0.0);
            numberOf(r.pairs, "yoffset", "char", 0.0);
            numberOf(r.pairs, "xadvance", "char", 0.0);
            anyChar = true;
            Pairs pairs = r.pairs;
            // Holds the code in decimal, so "A" gets "65", not the character itself.
            pairs["letter"] = std::to_string(id);
            font->chars[code] = std::move(pairs);
            // A char without an area, as a space often is, keeps its pairs but gets no sprite:
            // layout advances the pen for it and draws nothing.
            if (w > 0 && h > 0) {
                page->second.frames.push_back(SheetFrame::rect(x, y, w, h));
                // The frame number is the list's size after the push, which makes it 1-based: the
                // first glyph of a page is frame 1. The order of `frames` must therefore stay as
                // it is until the sheet is made.
                font->sprites[code] = Sprite{page->first, static_cast<int>(page->second.frames.size())};
            } else {
                // When a code is declared again without an area, the sprite of the earlier line
                // must go, or the old picture would be drawn with the new measures.
                font->sprites.erase(code);
            }
        } else if (r.tag == "kerning") {
            const long long first = wholeOf(r.pairs, "first", "kerning", 0, kMaxCode);
            const long long second = wholeOf(r.pairs, "second", "kerning", 0, kMaxCode);
            // Keyed by the left char, then the right one; a repeated pair keeps the last amount.
            // `amount` has no fallback, so a kerning line without it raises.
            font->kernings[static_cast<char32_t>(first)][static_cast<char32_t>(second)] =
                numberOf(r.pairs, "amount", "kerning");
        }
    }
    // Comes before the checks on `base` and `outline`, so lines without a char give null rather
    // than an error about measures.
    if (!anyChar) return nullptr;
    font->base = numberOf(font->info, "base", "common", 0.0);
    // `base` is the divisor of the layout scale, so zero has to be stopped here.
    if (font->base == 0) throw Error("bmf: the font's `base` is 0; it cannot be laid out");
    if (font->info.find("outline") == font->info.end())
        throw Error("bmf: the font has no `outline`; it cannot be laid out");
    font->outline = numberOf(font->info, "outline", "info");
    font->lineHeight = numberOf(font->info, "lineHeight", "common", 0.0);
    font->size = numberOf(font->info, "size", "info", 0.0);
    font->lineFillerY = numberOf(font->info, "lineFillerY", "common", 0.0);
    return font;
}

// Folder and file are joined as they stand, so the folder must bring its own separator: "fonts/"
// and "a.fnt" give "fonts/a.fnt".
FontPtr load(const std::string& file, const std::string& folder) {
    const std::string name = folder + file;
    const auto path = display::resolveResource(name);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) throw Error("bmf: no font file \"" + name + "\"");
    std::ifstream in(*path, std::ios::binary);
    if (!in) throw Error("bmf: cannot open the font file \"" + name + "\"");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    // Reaching the end of the file also ends the loop above, but only a real read error sets
    // `bad`, so a partly read file is not taken for a complete one.
    if (in.bad()) throw Error("bmf: cannot read the font file \"" + name + "\"");
    std::shared_ptr<Font> font = parse(lines);
    if (!font) return nullptr;
    for (auto& [id, page] : font->spritesheets) {
        ImageSheetOptions options;
        options.frames = page.frames;
        options.sheetContentWidth = page.sheetContentWidth;
        options.sheetContentHeight = page.sheetContentHeight;
        if (options.frames.empty()) continue;  // a page no glyph is drawn from needs no image
        // The sheet gets the frames in the order `parse` pushed them, which is what
        // `Sprite::frame` counts by.
        page.sheet = display::newImageSheet(folder + page.file, options);
        if (!page.sheet) throw Error("bmf: the page image \"" + folder + page.file + "\" cannot be loaded");
    }
    return font;
}

// --- Bitmap string ---

BitmapString::BitmapString() { setAnchorChildren(true); }

double BitmapString::size() const {
    if (size_) return *size_;
    return font_ ? font_->base : 0;
}

void BitmapString::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    layout();
}

// With an empty text the font is just stored, and the next `setText` with other text lays out with
// it. With text, a null font clears the glyphs.
void BitmapString::setFont(FontPtr font) {
    font_ = std::move(font);
    if (!text_.empty()) layout();
}

void BitmapString::setSize(double size) {
    size_ = size;
    if (!text_.empty()) layout();
}

// Moves the existing line groups without rebuilding glyphs, so it costs far less than a layout.
void BitmapString::setAlign(Align align) {
    align_ = align;
    alignLines();
}

void BitmapString::setFillColor(Color c) {
    color_ = c;
    for (auto& [glyph, keeps] : glyphs_)
        if (!keeps) glyph->setFillColor(c);
}

void BitmapString::alignLines() {
    if (!box_) return;
    const double boxWidth = box_->width();
    auto place = [&](DisplayObject& o, double width) {
        const Bounds b = o.localBounds();
        // x so that the object's drawn box sits left, centred or right in [0, boxWidth].
        double left = 0;
        if (align_ == Align::Center) left = (boxWidth - width) / 2;
        if (align_ == Align::Right) left = boxWidth - width;
        // Subtracting `xMin` makes up for contents that do not start at the line's origin, for
        // instance when the first glyph has an `xoffset`.
        o.setX(left - b.xMin);
    };
    for (const auto& line : lines_) place(*line, line->width());
    box_->setX(boxWidth / 2);
}

// Rebuilds the whole string from its current fields. The object must already be owned by a
// `shared_ptr`, since `shared_from_this` is used for the new children.
void BitmapString::layout() {
    const double anchorX = this->anchorX(), anchorY = this->anchorY();
    const double sx = xScale(), sy = yScale();
    // The children are built and measured with the string at scale 1; the caller's scale and
    // anchors are put back at the very end.
    setXScale(1);
    setYScale(1);
    while (numChildren() > 0) remove(numChildren());
    lines_.clear();
    glyphs_.clear();
    box_.reset();

    if (font_) {
        const Font& f = *font_;
        // A `base` of 32 with size 33 gives a scale of exactly 1; with no size set, size equals
        // `base` and the scale is 31/32. Size 1 gives 0.
        const double s = (size() - 1) / f.base;
        const bool wrapping = maxWidth_ > 0;
        GroupPtr line, word;
        // `cursor` is where the current word starts in its line, and `pen` is where the next glyph
        // goes within that word.
        double pen = 0, cursor = 0;
        std::optional<char32_t> previous;
        auto newLine = [&] {
            line = display::newGroup(display::ParentRef(std::static_pointer_cast<Group>(shared_from_this())));
            // Counts the lines made before this one, so it must run before the push below: with
            // `lineHeight` 40 and scale 0.5 the lines sit at 0, 20 and 40.
            line->setY(f.lineHeight * static_cast<double>(lines_.size()) * s);
            auto filler = display::newRect(display::ParentRef(line), 0, 0, 1, f.size * s);
            filler->setAnchorX(0);
            filler->setAnchorY(0);
            filler->setPosition(0, f.lineFillerY * s);
            filler->setVisible(false);
            lines_.push_back(line);
        };
        auto newWord = [&] { word = std::make_shared<Group>(); };
        auto placeWord = [&] {
            if (word->parent() != line.get()) line->insert(word);
            // The word's origin is the baseline: each glyph sits at its own `yoffset` below the line's
            // top, so every word of a line shares the baseline whatever its tallest glyph. (A word placed
            // at `base` plus its tallest glyph's offset would need its glyphs anchored by their top edge;
            // with glyphs at their plain offsets it rode lower the shorter its tallest glyph.)
            word->setPosition(cursor, f.base * s);
        };
        // The filler is the first child; every other child is a placed word.
        auto lineHoldsWord = [&] { return line->numChildren() > 1; };
        // Closes the word and starts an empty one. Without a break, the next word starts after the
        // pen's advance: cursor 0 and pen 50 give cursor 50. With a break both are zeroed first,
        // so the addition below adds nothing.
        auto finishWord = [&](bool lineBreak) {
            placeWord();
            if (lineBreak) {
                newLine();
                cursor = 0;
                pen = 0;
            }
            newWord();
            cursor += pen;
            pen = 0;
        };
        // Opens a line but keeps the word in progress and its pen. The word joins a line only in
        // `placeWord`, so it lands in the new one with its glyphs unmoved inside it.
        auto moveToNewLine = [&] {
            newLine();
            cursor = 0;
        };
        newLine();
        newWord();
        Utf8Reader reader(text_);
        Utf8Char ch;
        while (reader.next(ch)) {
            const std::size_t position = ch.position + ch.length;  // byte position of its last byte, from 1
            const char32_t code = ch.complete ? ch.code : 0;
            if (code == 10 || code == 32) {
                // The blank's advance goes into the pen before the word is finished, so it becomes
                // the gap before the next word. Unlike glyphs, blanks add neither outline nor
                // character spacing.
                pen += (code == 32 && spaceWidth_ ? *spaceWidth_ : f.charNumber(code, "xadvance")) * s;
                // The word is not in the line yet, so the two widths are added. The test for a
                // placed word stops an overlong word from leaving an empty line behind it.
                if (wrapping && line->width() + word->width() > maxWidth_ && lineHoldsWord()) moveToNewLine();
                previous = code;
                finishWord(code == 10);
                continue;
            }
            // A char the font lacks, or broken UTF-8, is passed over without touching `previous`,
            // so its two neighbours are kerned as if adjacent.
            if (!ch.complete || !f.hasChar(code)) continue;
            auto sprite = f.sprites.find(code);
            if (sprite != f.sprites.end()) {
                const Page& page = f.spritesheets.at(sprite->second.page);
                // Tested before the glyph is added. With a limit of 100, a word 95 wide and a
                // glyph 10 wide, 105 is too much: the word moves on if the line already holds one,
                // otherwise it is cut. An empty word takes its first glyph whatever the width, so
                // a cut piece is never empty.
                if (wrapping && word->numChildren() > 0 &&
                    line->width() + word->width() + f.charNumber(code, "width") * s > maxWidth_) {
                    if (!lineHoldsWord()) {
                        finishWord(true);  // the word is too long for a line: cut it here
                    } else {
                        moveToNewLine();  // the whole word moves on
                    }
                }
                if (previous) {
                    auto first = f.kernings.find(*previous);
                    if (first != f.kernings.end()) {
                        auto amount = first->second.find(code);
                        // The amount goes into the pen rather than this glyph's position alone, so
                        // the glyphs after it shift too.
                        if (amount != first->second.end()) pen += amount->second * s;
                    }
                }
                auto glyph = display::newImage(display::ParentRef(word), page.sheet, sprite->second.frame);
                glyph->setXScale(s);
                glyph->setYScale(s);
                glyph->setAnchorX(0);
                glyph->setAnchorY(0);
                const double gx = f.charNumber(code, "xoffset") * s + pen;
                // Measured from the word's origin, which lies `base * s` below the line's top.
                // With `base` 32, `yoffset` 8 and scale 0.5, the word is at 16 and the glyph at
                // -12, so it is drawn 4 below the top.
                const double gy = (f.charNumber(code, "yoffset") - f.base) * s;
                glyph->setPosition(gx, gy);
                bool keeps = false;
                // Keys are byte positions, not character counts: in "aéb" the letters answer to 1,
                // 3 and 4.
                auto colour = colorForCharacter_.find(position);
                if (colour != colorForCharacter_.end()) {
                    glyph->setFillColor(colour->second);
                    keeps = true;
                }
                glyphs_.emplace_back(glyph, keeps);
            }
            previous = code;
            // With `xadvance` 20, `outline` 2, no spacing and scale 0.5 the pen moves 10.5. This
            // also runs for chars without a sprite.
            pen += (f.charNumber(code, "xadvance") + f.outline * 0.5 + charSpacing_.value_or(0)) * s;
        }
        // The loop checks and places a word when a blank follows it; the last word has none, so
        // both happen here.
        if (wrapping && line->width() + word->width() > maxWidth_) {
            moveToNewLine();
            cursor = 0;
            pen = 0;
        }
        placeWord();
    }

    // The box: at least maxWidth x maxHeight, centred vertically on the lines.
    double textWidth = 0;
    double yMin = 0, yMax = 0;
    bool any = false;
    for (const auto& line : lines_) {
        textWidth = std::max(textWidth, line->width());
        const Bounds b = line->localBounds();
        const double lineTop = line->y() + b.yMin, lineBottom = line->y() + b.yMax;
        // The first line sets both limits. Starting from 0 instead would stretch the range
        // whenever the lines do not reach the group's origin.
        yMin = any ? std::min(yMin, lineTop) : lineTop;
        yMax = any ? std::max(yMax, lineBottom) : lineBottom;
        any = true;
    }
    const double boxWidth = maxWidth_ > 0 ? maxWidth_ : textWidth;
    const double boxHeight = maxHeight_ > 0 ? maxHeight_ : yMax - yMin;
    auto box = display::newRect(display::ParentRef(std::static_pointer_cast<Group>(shared_from_this())), 0, 0,
                                std::max(boxWidth, 0.0), std::max(boxHeight, 0.0));
    box->setVisible(false);
    box->setAlpha(0);
    // Text from 0 to 100 with a box height of 200 puts the centre at 50, so the box reaches from
    // -50 to 150.
    box->setPosition(boxWidth / 2, (yMin + yMax) / 2);
    box_ = box;
    // Needs `box_` and the finished lines, so it cannot come earlier.
    alignLines();
    for (auto& [glyph, keeps] : glyphs_)
        if (!keeps) glyph->setFillColor(color_);
    setAnchorX(anchorX);
    setAnchorY(anchorY);
    setXScale(sx);
    setYScale(sy);
}

Value BitmapString::getProperty(std::string_view name) const {
    if (name == "text") return Value(text_);
    if (name == "size") return Value(size());
    if (name == "maxWidth") return Value(maxWidth_);
    if (name == "maxHeight") return Value(maxHeight_);
    if (name == "align")
        return Value(std::string(align_ == Align::Left ? "left" : align_ == Align::Center ? "center" : "right"));
    return Group::getProperty(name);
}

namespace {
std::optional<Align> alignOf(const Value& v) {
    if (!v.isString()) return std::nullopt;
    if (v.asString() == "left") return Align::Left;
    if (v.asString() == "center") return Align::Center;
    if (v.asString() == "right") return Align::Right;
    return std::nullopt;
}
}  // namespace

// A `size` that is not a number goes on to the group. An unknown `align` or a value that is no
// font counts as handled and changes nothing, so a font cannot be removed this way.
bool BitmapString::setProperty(std::string_view name, const Value& value) {
    if (name == "text") {
        setText(value.isNil() ? std::string() : value.toString());
        return true;
    }
    if (name == "size" && value.isNumber()) {
        setSize(value.asNumber());
        return true;
    }
    if (name == "align") {
        if (auto a = alignOf(value)) setAlign(*a);
        return true;
    }
    if (name == "font") {
        if (auto f = value.as<Font>()) setFont(f);
        return true;
    }
    return Group::setProperty(name, value);
}

namespace {
// Reads each channel by index first, then by name, and takes 1 when neither is a number: {0.5}
// gives 0.5, 1, 1, 1. Anything but a table is opaque white.
Color colorOf(const Value& v) {
    Color c{1, 1, 1, 1};
    if (!v.isTable()) return c;
    const TablePtr t = v.asTable();
    auto at = [&](int i, const char* key, double fallback) {
        Value x = t->get(Value(i));
        if (!x.isNumber()) x = t->get(Value(key));
        return x.isNumber() ? x.asNumber() : fallback;
    };
    return Color{at(1, "r", 1), at(2, "g", 1), at(3, "b", 1), at(4, "a", 1)};
}
}  // namespace

BitmapStringPtr newString(const FontPtr& font, const TablePtr& given) {
    const TablePtr options = given ? given : Table::make();
    auto string = std::make_shared<BitmapString>();
    const GroupPtr parent = options->get("parent").as<Group>();
    if (Group* into = display::ParentRef(parent).resolve()) into->insert(string);
    auto number = [&](const char* key) -> std::optional<double> {
        const Value v = options->get(key);
        if (v.isNumber()) return v.asNumber();
        return std::nullopt;
    };
    if (auto w = number("width")) string->setMaxWidth(*w);
    if (auto h = number("height")) string->setMaxHeight(*h);
    // From here on the private fields are set directly, because `setAlign`, `setFont`, `setSize`
    // and `setText` would each do their work at once; the single `layout` below covers them
    // together.
    if (auto a = alignOf(options->get("align"))) string->align_ = *a;
    const Value colours = options->get("colorForCharacter");
    if (colours.isTable()) {
        std::map<std::size_t, Color> map;
        colours.asTable()->forEach([&](const Value& k, const Value& v) {
            // A position is a whole number from 1; no text is longer than an int counts.
            if (k.isNumber() && k.asNumber() >= 1 && k.asNumber() == std::floor(k.asNumber()))
                map[static_cast<std::size_t>(clampToInt(k.asNumber()))] = colorOf(v);
            return true;
        });
        string->setColorForCharacter(std::move(map));
    }
    string->font_ = font;
    if (auto size = number("fontSize")) string->size_ = *size;
    const Value text = options->get("text");
    if (!text.isNil()) string->text_ = text.toString();
    string->layout();
    string->setPosition(number("x").value_or(0), number("y").value_or(0));
    return string;
}

Value makeModule() {
    auto module = Table::make();
    module->set("load", Function::fromValue([](const Values& a) -> Value {
                    const Value file = arg(a, 0), folder = arg(a, 1);
                    FontPtr font = load(file.toString(), folder.isString() ? folder.asString() : std::string());
                    // Scripts get false for a font without char lines; the other failures still
                    // raise.
                    if (!font) return Value(false);
                    // A `Value` is given a non-const object here, so the const is cast away;
                    // `newString` takes the same font back out with `as<Font>`.
                    return Value(std::const_pointer_cast<Font>(font));
                }));
    module->set("newString", Function::fromValue([](const Values& a) -> Value {
                    const TablePtr options = arg(a, 0).isTable() ? arg(a, 0).asTable() : Table::make();
                    // A missing or foreign `font` arrives as null, which gives a string without
                    // lines or glyphs rather than an error.
                    return Value(newString(options->get("font").as<Font>(), options));
                }));
    // Ignores its arguments and frees nothing; fonts are held by shared pointers and go with their
    // last holder.
    module->set("destroy", Function::fromVoid([](const Values&) {}));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    // `libPath` is put in front unchanged, so it must end with its own separator.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::bmf
