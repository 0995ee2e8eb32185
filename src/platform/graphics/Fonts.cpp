/*
 * Turns font names into opened SDL_ttf faces, breaks texts into lines and draws those lines into
 * white bitmaps whose alpha holds the glyphs. A name goes through `fileFor`, which remembers what
 * `resolve` found, and then `face`, which keeps one face per file and pixel size; `faceFor` joins
 * the two and falls back to the system font. `layout` measures in pixels, answers in content units
 * and records the file it used, so that `render` can draw with the same one. Fonts that are
 * missing or unusable lead to a warning and a substitute, not an exception.
 */
#include "platform/graphics/Fonts.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/text/Utf8.hpp"

namespace qk {

namespace {

// Faces larger than this are drawn at this size: a size from data must not make a text a bitmap
// of hundreds of megabytes.
constexpr int kMaxPixelSize = 2048;

// The start is tried once and its result kept, so a failure is logged a single time and later
// calls just answer false. `TTF_WasInit` comes first so that a library already running is not
// initialised again.
bool ensureTtf() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = TTF_WasInit() > 0 || TTF_Init() == 0;
        if (!ready) logError(std::string("Fonts: SDL_ttf could not start: ") + TTF_GetError());
    });
    return ready;
}

// A static inside the function exists from the first call on, whatever order other globals are
// built in. It holds null until `shared` or `setShared` fills it.
std::shared_ptr<Fonts>& installed() {
    static std::shared_ptr<Fonts> fonts;
    return fonts;
}

// The text as SDL_ttf may take it: every sequence that is not UTF-8 becomes U+FFFD and carriage
// returns go (a "\r\n" line end is a line end).
std::string sanitize(std::string_view text) {
    if (utf8IsValid(text) && text.find('\r') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (const Utf8Char& c : utf8Characters(text)) {
        // "a\r\nb" comes out as "a\nb"; a lone "\r" vanishes too, so "a\rb" becomes "ab".
        if (!c.complete) {
            out += utf8Encode(0xFFFD);
        } else if (c.code != U'\r') {
            out.append(text.substr(c.position, c.length));
        }
    }
    return out;
}

// NaN, infinities, zero and negative values all give the fallback, so a scale passed through here
// can be divided by.
double sanePositive(double v, double fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

// Matching is exact; any other text, the empty one included, throws.
TextAlign parseTextAlign(std::string_view text) {
    if (text == "left") return TextAlign::Left;
    if (text == "center") return TextAlign::Center;
    if (text == "right") return TextAlign::Right;
    throw Error("text align must be \"left\", \"center\" or \"right\", not \"" + std::string(text) + "\"");
}

std::string_view textAlignName(TextAlign align) {
    switch (align) {
        case TextAlign::Left: return "left";
        case TextAlign::Center: return "center";
        case TextAlign::Right: return "right";
    }
    return "left";
}

// One opened face; closed with the registry.
struct Fonts::Face {
    TTF_Font* font = nullptr;
    explicit Face(TTF_Font* f) : font(f) {}
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    // The face owns its `TTF_Font`; copying is deleted because two owners would close it twice.
    ~Face() {
        if (font) TTF_CloseFont(font);
    }
    int widthOf(const std::string& text) const {
        if (text.empty()) return 0;
        int w = 0, h = 0;
        // A failed measurement counts as width 0, so such a text fits any box.
        if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
        return w;
    }
};

Fonts::Fonts(std::filesystem::path directory) : directory_(std::move(directory)) {
    const std::filesystem::path mapFile = directory_ / kFontMapFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(mapFile, ec)) return;
    std::ifstream in(mapFile, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The `false` turns parser exceptions off: malformed JSON yields a discarded value, tested
    // below.
    const nlohmann::json map = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (map.is_discarded() || !map.is_object()) {
        logWarning("Fonts: the font map \"" + mapFile.string() + "\" is not a JSON object of names to files; ignored");
        return;
    }
    for (const auto& [name, file] : map.items()) {
        if (!file.is_string()) {
            logWarning("Fonts: the font map \"" + mapFile.string() + "\" gives no file name for \"" + name + "\"");
            continue;
        }
        // Bad entries were skipped one by one, so the remaining names still register.
        registerFont(name, file.get<std::string>());
    }
}

Fonts::~Fonts() = default;

Fonts& Fonts::shared() {
    auto& fonts = installed();
    if (!fonts) fonts = std::make_shared<Fonts>(std::filesystem::path(QK_RESOURCE_DIR) / "fonts");
    return *fonts;
}

// Replacing the registry destroys the old one unless someone else holds it, so a reference from
// `shared` must not be kept across this call.
void Fonts::setShared(std::shared_ptr<Fonts> fonts) { installed() = std::move(fonts); }

std::shared_ptr<FontHandle> Fonts::systemFont() {
    static const auto handle = std::make_shared<FontHandle>(kSystemFont);
    return handle;
}

std::shared_ptr<FontHandle> Fonts::systemFontBold() {
    static const auto handle = std::make_shared<FontHandle>(kSystemFontBold);
    return handle;
}

// Strings pass unchecked; an unknown name only shows up later, as a warning from `resolve`.
std::string Fonts::fontName(const Value& font) {
    if (font.isNil()) return kSystemFont;
    if (font.isString()) return font.asString();
    if (auto handle = font.as<FontHandle>()) return handle->name();
    throw Error("font must be a font name or a font, not " + font.toString());
}

void Fonts::registerFont(const std::string& name, const std::filesystem::path& file) {
    map_[name] = file.is_absolute() ? file : directory_ / file;
    // A name may have resolved to another file, or to the system font, before this call.
    // Forgetting warnings lets a font that is still missing be reported again. Opened faces are
    // keyed by file, not name, so they stay valid.
    resolved_.clear();
    warned_.clear();
}

namespace {

// Limits unregistered names to files directly inside the font directory. The ".." test matches
// anywhere, so even "a..b" is refused; registered names do not pass through here.
bool isPlainName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool isFile(const std::filesystem::path& p) {
    // With an error code the query answers false for an unreadable path instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::filesystem::path Fonts::systemFile(const char* file) const {
    const std::filesystem::path own = directory_ / file;
    if (isFile(own)) return own;
    // Returned without checking that it exists; a missing file is noticed when `face` fails to
    // open it.
    return std::filesystem::path(QK_RESOURCE_DIR) / "fonts" / file;
}

// Follows the same order as `resolve`, but neither warns nor caches. Keep the two in step, or a
// name reported as known could still draw in the system font.
bool Fonts::isKnown(std::string_view name) const {
    if (name.empty() || name == kSystemFont || name == kSystemFontBold) return true;
    if (auto found = map_.find(name); found != map_.end()) return isFile(found->second);
    if (!isPlainName(name)) return false;
    const std::string n(name);
    return isFile(directory_ / n) || isFile(directory_ / (n + ".ttf")) || isFile(directory_ / (n + ".otf"));
}

void Fonts::warnOnce(const std::string& key, const std::string& message) {
    // `insert` reports true only for a new key, so a second, different message under the same key
    // is not logged.
    if (warned_.insert(key).second) logWarning(message);
}

std::filesystem::path Fonts::fileFor(std::string_view name) {
    if (auto known = resolved_.find(name); known != resolved_.end()) return known->second;
    std::filesystem::path file = resolve(name);
    // The system font standing in for an unknown name is cached as well, so the disk is not
    // searched again until `registerFont` clears the entry.
    resolved_.emplace(std::string(name), file);
    return file;
}

// Built-in names come first, then the map, then the directory, so a map entry cannot replace the
// system fonts.
std::filesystem::path Fonts::resolve(std::string_view name) {
    const std::filesystem::path system = systemFile(kSystemFontFile);
    if (name.empty() || name == kSystemFont) return system;
    if (name == kSystemFontBold) return systemFile(kSystemFontBoldFile);
    const std::string n(name);
    if (auto found = map_.find(name); found != map_.end()) {
        if (isFile(found->second)) return found->second;
        warnOnce(n, "Fonts: the file \"" + found->second.string() + "\" of the font \"" + n +
                        "\" is missing; its texts use the system font");
        // A mapped name whose file is missing stops here; the directory is not searched for a file
        // of that name.
        return system;
    }
    if (isPlainName(name)) {
        // For "Title" this tries "Title", "Title.ttf" and "Title.otf", and the first existing file
        // wins.
        for (const std::filesystem::path& candidate :
             {directory_ / n, directory_ / (n + ".ttf"), directory_ / (n + ".otf")}) {
            if (isFile(candidate)) return candidate;
        }
    }
    warnOnce(n, "Fonts: unknown font \"" + n + "\"; its texts use the system font");
    return system;
}

// The registry keeps ownership of the returned face. A file that failed to open once is remembered
// with its reason and not tried again at any size.
Fonts::Face* Fonts::face(const std::filesystem::path& file, int pixelSize) {
    const std::string key = file.string();
    if (unusable_.count(key)) return nullptr;
    auto slot = faces_.find({key, pixelSize});
    if (slot != faces_.end()) return slot->second.get();
    if (!ensureTtf()) return nullptr;
    TTF_Font* font = TTF_OpenFont(key.c_str(), pixelSize);
    if (!font) {
        unusable_.emplace(key, TTF_GetError());
        return nullptr;
    }
    auto made = std::make_unique<Face>(font);
    Face* out = made.get();
    faces_.emplace(std::make_pair(key, pixelSize), std::move(made));
    return out;
}

Fonts::Face* Fonts::faceFor(std::string_view name, double fontSize, double pixelScale, std::filesystem::path* file) {
    const double size = sanePositive(fontSize, kDefaultFontSize) * sanePositive(pixelScale, 1);
    // Size 16 at scale 2 opens a 32 pixel face; 0.3 rounds to 0 and is raised to 1, and 5000 is
    // lowered to 2048.
    const int px = static_cast<int>(std::clamp(std::lround(size), 1L, static_cast<long>(kMaxPixelSize)));
    std::filesystem::path chosen = fileFor(name);
    Face* f = face(chosen, px);
    const std::filesystem::path system = systemFile(kSystemFontFile);
    // When the chosen file already is the system font, a second attempt would fail the same way,
    // so it is skipped.
    if (!f && chosen != system) {
        warnOnce(std::string(name), "Fonts: the file \"" + chosen.string() + "\" of the font \"" + std::string(name) +
                                        "\" is no usable font (" + unusable_[chosen.string()] +
                                        "); its texts use the system font");
        chosen = system;
        f = face(chosen, px);
    }
    if (!f) {
        warnOnce(std::string(kSystemFont), "Fonts: the system font \"" + system.string() + "\" cannot be used (" +
                                               unusable_[system.string()] + "); texts stay blank");
    }
    // Reports the file tried last, even when no face could be opened.
    if (file) *file = chosen;
    return f;
}

double Fonts::measure(std::string_view font, double fontSize, std::string_view text, double pixelScale) {
    const double scale = sanePositive(pixelScale, 1);
    Face* f = faceFor(font, fontSize, scale, nullptr);
    if (!f) return 0;
    // Measured at the real pixel size and scaled back: 57 pixels at scale 2 are 28.5 units.
    return f->widthOf(sanitize(text)) / scale;
}

namespace {

// Greedy word wrap of one paragraph (no "\n" in it) within `maxPx` pixels. Spaces between words are
// kept inside a line and dropped where a line breaks.
std::vector<std::string> wrapParagraph(const std::string& paragraph, double maxPx,
                                       const std::function<int(const std::string&)>& widthOf) {
    std::vector<std::string> lines;
    std::string line;
    bool lineHasWord = false;
    // The tolerance absorbs rounding: a box width obtained by dividing pixels by the scale may
    // come back a hair too small when multiplied again.
    const auto fits = [&](const std::string& s) { return widthOf(s) <= maxPx + 1e-6; };

    // A word wider than the box alone: as many characters per line as fit (at least one).
    const auto breakWord = [&](const std::string& word) {
        std::string chunk;
        for (const Utf8Char& c : utf8Characters(word)) {
            std::string next = chunk + word.substr(c.position, c.length);
            // An empty chunk takes its character even when that is too wide, so the loop always
            // advances. With characters of 10 pixels and a limit of 25, "abcdef" pushes "ab" and
            // "cd" and leaves "ef".
            if (!chunk.empty() && !fits(next)) {
                lines.push_back(chunk);
                chunk = word.substr(c.position, c.length);
            } else {
                chunk = std::move(next);
            }
        }
        // The last piece stays open as the current line, so the next word can still join it.
        line = chunk;
        lineHasWord = !chunk.empty();
    };

    std::size_t pos = 0;
    const std::size_t n = paragraph.size();
    while (pos < n) {
        std::size_t wordStart = paragraph.find_first_not_of(' ', pos);
        if (wordStart == std::string::npos) break;  // trailing spaces end the paragraph
        std::size_t wordEnd = paragraph.find(' ', wordStart);
        if (wordEnd == std::string::npos) wordEnd = n;
        const std::string spaces = paragraph.substr(pos, wordStart - pos);
        const std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
        pos = wordEnd;

        // Spaces are carried with the word after them, so leading spaces survive as an indent if
        // the first word fits along with them.
        std::string candidate = line + spaces + word;
        if (fits(candidate)) {
            line = std::move(candidate);
            lineHasWord = true;
            continue;
        }
        // Without this test a too long first word would be preceded by a blank line.
        if (lineHasWord) {
            lines.push_back(line);
            line.clear();
            lineHasWord = false;
        }
        if (fits(word)) {
            line = word;
            lineHasWord = true;
        } else {
            breakWord(word);
        }
    }
    // Pushed even when empty: an empty paragraph still yields one line and so takes up height.
    lines.push_back(line);
    return lines;
}

}  // namespace

TextLayout Fonts::layout(const TextRequest& request) {
    TextLayout out;
    out.fontSize = sanePositive(request.fontSize, kDefaultFontSize);
    out.pixelScale = sanePositive(request.pixelScale, 1);
    out.align = request.align;
    const double scale = out.pixelScale;
    Face* f = faceFor(request.font, out.fontSize, scale, &out.file);
    // Without a face every width is 0, so nothing wraps and the metrics below come from the font
    // size.
    const auto widthOf = [f](const std::string& s) { return f ? f->widthOf(s) : 0; };

    const double boxWidth = std::isfinite(request.width) && request.width > 0 ? request.width : 0;
    const std::string text = sanitize(request.text);
    std::size_t start = 0;
    // Runs at least once, so an empty text has one line, and "a\n" has two, the second empty.
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (boxWidth > 0) {
            // Wrapping compares pixels: 100 units at scale 2 break at 200.
            for (std::string& l : wrapParagraph(paragraph, boxWidth * scale, widthOf)) {
                out.lines.push_back({std::move(l), 0});
            }
        } else {
            out.lines.push_back({paragraph, 0});
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }

    double widest = 0;
    for (TextLine& line : out.lines) {
        line.width = widthOf(line.text) / scale;
        widest = std::max(widest, line.width);
    }
    // Without a face, size 20 gives a line height of 24 and an ascent of 20.
    out.lineHeight = f ? TTF_FontLineSkip(f->font) / scale : out.fontSize * 1.2;
    out.ascent = f ? TTF_FontAscent(f->font) / scale : out.fontSize;
    // A given box width is kept even if the lines are narrower, since `render` aligns lines within
    // this width.
    out.width = boxWidth > 0 ? boxWidth : widest;
    out.height = std::isfinite(request.height) && request.height > 0
                     ? request.height
                     : out.lineHeight * static_cast<double>(out.lines.size());
    return out;
}

// Draws the lines as `layout` broke them; a different `pixelScale` changes the face size but wraps
// nothing again.
BitmapPtr Fonts::render(const TextLayout& layout, double pixelScale) {
    const double scale = sanePositive(pixelScale, 1);
    // 66.6 becomes 67, while 50.0000001, a rounding remainder, stays 50 instead of gaining an
    // empty column.
    const double wPx = std::ceil(layout.width * scale - 1e-6);
    const double hPx = std::ceil(layout.height * scale - 1e-6);
    // Written as a negation so that NaN is refused too. An empty text without a box has width 0
    // and ends here.
    if (!(wPx >= 1 && hPx >= 1)) return nullptr;
    // A text's box is never larger than a few screens; a box from absurd data is drawn blank.
    if (wPx * hPx > 64.0 * 1024 * 1024) {
        logWarning("Fonts: a text box of " + std::to_string(wPx) + " x " + std::to_string(hPx) +
                   " pixels is too large to draw");
        return nullptr;
    }
    // Both sides are at least 1 and their product is bounded above, so each fits an `int`.
    const int W = static_cast<int>(wPx), H = static_cast<int>(hPx);
    auto bitmap = std::make_shared<Bitmap>(W, H);
    // Transparent white, so that filtering at the glyphs' edges blends towards the text's colour.
    std::uint8_t* dst = bitmap->data();
    for (std::size_t i = 0; i < static_cast<std::size_t>(W) * H; ++i)
        dst[i * 4] = dst[i * 4 + 1] = dst[i * 4 + 2] = 255;

    const double size = layout.fontSize * scale;
    const int px = static_cast<int>(std::clamp(std::lround(size), 1L, static_cast<long>(kMaxPixelSize)));
    // Reusing the file recorded by `layout` keeps the glyphs consistent with the measured widths.
    Face* f = layout.file.empty() ? nullptr : face(layout.file, px);
    if (!f) f = faceFor(kSystemFont, layout.fontSize, scale, nullptr);
    // Unlike an empty box, a missing face gives a fully transparent bitmap, not null.
    if (!f) return bitmap;

    const int skip = TTF_FontLineSkip(f->font);
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const int top = static_cast<int>(i) * skip;
        // Later lines lie lower still, so the loop can stop; a line crossing the bottom edge is
        // cropped row by row.
        if (top >= H) break;
        const std::string& text = layout.lines[i].text;
        if (text.empty()) continue;
        SurfacePtr glyphs(TTF_RenderUTF8_Blended(f->font, text.c_str(), SDL_Color{255, 255, 255, 255}));
        if (!glyphs) continue;
        // RGBA32 means bytes in the order R, G, B, A on any byte order, which the `+ 3` for alpha
        // below relies on.
        SurfacePtr rgba(SDL_ConvertSurfaceFormat(glyphs.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!rgba) continue;
        int left = 0;
        // Negative when the line is wider than the bitmap: 120 pixels centred in 100 start at -10,
        // and the column test crops both ends.
        if (layout.align == TextAlign::Center) left = (W - rgba->w) / 2;
        if (layout.align == TextAlign::Right) left = W - rgba->w;
        if (SDL_MUSTLOCK(rgba.get())) SDL_LockSurface(rgba.get());
        const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
        for (int y = 0; y < rgba->h; ++y) {
            const int ty = top + y;
            if (ty < 0 || ty >= H) continue;
            for (int x = 0; x < rgba->w; ++x) {
                const int tx = left + x;
                if (tx < 0 || tx >= W) continue;
                // Rows are stepped by `pitch`, which may be larger than four bytes times the
                // width.
                const std::uint8_t a =
                    src[static_cast<std::size_t>(y) * rgba->pitch + static_cast<std::size_t>(x) * 4 + 3];
                std::uint8_t* p = dst + (static_cast<std::size_t>(ty) * W + tx) * 4;
                // Glyph rows of neighbouring lines can overlap; the larger alpha wins, so
                // transparent pixels of a later line do not erase descenders above.
                p[3] = std::max(p[3], a);
            }
        }
        if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
    }
    // The pixels were written through a raw pointer, which leaves the version unchanged.
    bitmap->touch();
    return bitmap;
}

}  // namespace qk
