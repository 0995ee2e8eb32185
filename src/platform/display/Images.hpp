#pragma once

// Factories of images, image sheets, sprites and texts, the way the program makes them: each object
// goes into the given parent or, without one, into the current stage (`Stage::current()`), centred on
// (0, 0) unless said otherwise.
//
// Files. Image names are resource names ("assets/ScreenGame/Cards-sheet.png") in a base directory,
// turned into files by the resource resolver: the one installed by whoever makes the engine, else
// the engine's file service when an engine exists, else the build's resources folder. A name that
// would leave its directory finds no file.
//
// Variants. `newImageRect` and `newImageSheet` look for the image of the screen's pixel scale beside
// the named one: "name-ipadhd.png" from scale 4, "name-ipad.png" from 1.5, each falling back to the
// next smaller variant and to the named file. `newImage` of a file always takes the named file, at
// one content unit per pixel.
//
// Failures. A missing or undecodable image is an expected failure: the factory answers null and logs
// a warning naming the file. Misuse (a frame index out of range, malformed sheet options or sequence
// data, a wrong type in text options) raises qk::Error.
//
// Decoded images are shared while in use: asking again for a file that an image still shows reuses
// its pixels.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/Display.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/ImageSheet.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Files.hpp"

namespace qk::display {

// Turns a resource name in a base directory into a file path; nullopt when the name is refused.
// The path need not exist.
using ResourceResolver = std::function<std::optional<std::filesystem::path>(std::string_view name, BaseDirectory base)>;

// Installs the resolver; an empty one goes back to the default.
void setResourceResolver(ResourceResolver resolver);
// A resolver over one resources folder (the other base directories through the engine, when one
// exists).
void setResourceDirectory(const std::filesystem::path& directory);
std::optional<std::filesystem::path> resolveResource(std::string_view name,
                                                     BaseDirectory base = BaseDirectory::Resource);

// The variant suffixes worth trying at a pixel scale, best first: {"-ipadhd", "-ipad", ""} from 4,
// {"-ipad", ""} from 1.5, else {""}.
std::vector<std::string> imageVariantSuffixes(double imageScale);
// "dir/name.png" with the suffix before the extension: "dir/name-ipad.png".
std::string variantName(std::string_view name, std::string_view suffix);
// Pixels per content unit of the screen objects put into `parent` appear on (the current stage's
// screen without a parent; 1 without a stage).
double imageScaleFor(ParentRef parent = {});

// A decoded image file, shared while in use; null (and a warning naming the file) when the file is
// missing or cannot be decoded.
BitmapPtr loadBitmap(std::string_view name, BaseDirectory base = BaseDirectory::Resource);

// --- Images ---
// The file at its natural size (one unit per pixel).
ImageObjectPtr newImage(ParentRef parent, const std::string& filename, BaseDirectory base = BaseDirectory::Resource);
// The variant of the screen's scale, shown at width x height.
ImageObjectPtr newImageRect(ParentRef parent, const std::string& filename, double width, double height,
                            BaseDirectory base = BaseDirectory::Resource);
// A sheet frame at its size, or with its untrimmed picture at width x height.
ImageObjectPtr newImage(ParentRef parent, const ImageSheetPtr& sheet, int frameIndex);
ImageObjectPtr newImageRect(ParentRef parent, const ImageSheetPtr& sheet, int frameIndex, double width, double height);

// --- Image fills ---
// The texture wrap modes a repeating image fill takes when it is made (`textureWrapX`,
// `textureWrapY` of the display defaults): "clampToEdge" on both axes until a caller sets them. A
// caller that wants repeating fills saves them, sets its own, makes its fills and restores them.
struct TextureWrapDefaults {
    TextureWrap x = TextureWrap::ClampToEdge;
    TextureWrap y = TextureWrap::ClampToEdge;
};
TextureWrapDefaults textureWrapDefaults();
void setTextureWrapDefaults(const TextureWrapDefaults& defaults);
// Sets the defaults for the life of the guard, then puts back those it found.
class ScopedTextureWrap {
public:
    explicit ScopedTextureWrap(const TextureWrapDefaults& defaults);
    ~ScopedTextureWrap();
    ScopedTextureWrap(const ScopedTextureWrap&) = delete;
    ScopedTextureWrap& operator=(const ScopedTextureWrap&) = delete;

private:
    TextureWrapDefaults saved_;
};
// A fill of `source` (pixels; empty: the whole bitmap) repeated every tileWidth x tileHeight local
// units, with the default wrap modes of the moment.
Paint repeatingImageFill(const BitmapPtr& bitmap, const Bounds& source, double tileWidth, double tileHeight);

// --- Image sheets ---
// The sheet of the image named (base units), made from the variant of `imageScale` (by default the
// current screen's). Null (and a warning) when no image file can be decoded or its frames do not fit
// the image.
ImageSheetPtr newImageSheet(const std::string& filename, const ImageSheetOptions& options,
                            BaseDirectory base = BaseDirectory::Resource, std::optional<double> imageScale = {});
ImageSheetPtr newImageSheet(const std::string& filename, const TablePtr& options,
                            BaseDirectory base = BaseDirectory::Resource, std::optional<double> imageScale = {});

// --- Sprites ---
SpritePtr newSprite(ParentRef parent, const ImageSheetPtr& sheet, std::vector<SpriteSequence> sequences);
SpritePtr newSprite(ParentRef parent, const ImageSheetPtr& sheet, const Value& sequenceData);

// --- Texts ---
TextObjectPtr newText(ParentRef parent, const TextOptions& options);
// Options {parent, text, x, y, width, height, font, fontSize, align}; `parent` a group object. This
// is the text constructor a library module may replace (a bitmap-font module drawing texts in its
// fonts): it answers what the installed replacement makes, else the platform's text.
DisplayObjectPtr newText(const TablePtr& options);
// The platform's own text constructor of options, whatever replacement is installed; a replacement
// calls it for the texts it does not make itself.
TextObjectPtr platformNewText(const TablePtr& options);

// The text constructor called with the system's positional arguments: their options, then
// `newText` of the options (the replacement's, when one is installed). One argument is the options
// table itself (nil: none). With more, a first argument that is a table is the parent and the others
// move one place on; then come the text, x and y; then, when the next is a number, the width, and when
// the one after is also a number, the height; then the font and the font size.
TablePtr textOptionsFromArguments(const Values& arguments);
DisplayObjectPtr newText(const Values& arguments);

// A replacement of the text constructor of options.
using TextConstructor = std::function<DisplayObjectPtr(const TablePtr& options)>;
// Installs `constructor` as the text constructor of options for the life of the guard, then puts
// back the one it found (an empty function: the platform's own). Guards nest.
class ScopedTextConstructor {
public:
    explicit ScopedTextConstructor(TextConstructor constructor);
    ~ScopedTextConstructor();
    ScopedTextConstructor(const ScopedTextConstructor&) = delete;
    ScopedTextConstructor& operator=(const ScopedTextConstructor&) = delete;

private:
    TextConstructor previous_;
};
TextObjectPtr newText(ParentRef parent, const std::string& text, double x, double y,
                      const std::string& font = Fonts::kSystemFont, double fontSize = Fonts::kDefaultFontSize);
EmbossedTextPtr newEmbossedText(ParentRef parent, const TextOptions& options);
EmbossedTextPtr newEmbossedText(const TablePtr& options);

}  // namespace qk::display
