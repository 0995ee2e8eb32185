/*
 * Turns resource names into files, files into shared bitmaps, and bitmaps, sheets and options into
 * display objects placed under a parent. A name goes through `resolveResource` to a path and then
 * through the weak cache of `loadBitmap`; the file-based rect and sheet factories first let
 * `chooseVariant` swap the name for that of a larger image. Texts made from an options table pass
 * through a replaceable constructor before they reach the platform's own. The resolver, the cache,
 * the text constructor and the wrap defaults are process-wide state reached without a lock, so a
 * resolver has to be installed before the names it should serve are loaded.
 */
#include "platform/display/Images.hpp"

#include <map>
#include <system_error>
#include <utility>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/display/Screen.hpp"

namespace qk::display {

namespace {

// The variant thresholds of the logical screen (see Screen::imageSuffix) and how much larger each
// variant's images are.
constexpr double kIpadScale = 1.5;
constexpr double kIpadHdScale = 4;

// Pixels per content unit of a variant, which is not the threshold that selects it: a screen at
// scale 1.5 already takes "-ipad", whose factor is 2. The strings must match those of
// `imageVariantSuffixes`, since an unknown suffix counts as 1.
double variantFactor(std::string_view suffix) {
    if (suffix == "-ipadhd") return 4;
    if (suffix == "-ipad") return 2;
    return 1;
}

// `name` under `directory`, refused when it is absolute or climbs out of it.
std::optional<std::filesystem::path> within(const std::filesystem::path& directory, std::string_view name) {
    const std::filesystem::path relative{std::string(name)};
    // Joining an absolute path with `/` would replace the directory altogether. The root-name test
    // also catches a drive-relative name such as "C:x" on Windows, which is not absolute there.
    if (relative.is_absolute() || relative.has_root_name()) return std::nullopt;
    const std::filesystem::path root = directory.lexically_normal();
    // Normalizing works on the text alone, so the file need not exist. Under "/res", "a/../b.png"
    // becomes "/res/b.png" and passes, while "a/../../x" becomes "/x", whose relative form "../x"
    // is refused below.
    const std::filesystem::path full = (root / relative).lexically_normal();
    const std::filesystem::path back = full.lexically_relative(root);
    // Compares a whole path element, so a file named "..x" is still accepted. An empty result
    // means that no relative path leads from the directory to the file.
    if (back.empty() || *back.begin() == "..") return std::nullopt;
    return full;
}

std::optional<std::filesystem::path> throughEngine(std::string_view name, BaseDirectory base) {
    if (!Engine::exists()) return std::nullopt;
    auto found = Engine::current().files().path(name, base);
    if (!found) return std::nullopt;
    return found.value;
}

std::optional<std::filesystem::path> defaultResolve(std::string_view name, BaseDirectory base) {
    // Once an engine exists its answer is final: a name it refuses is not tried again in the
    // build's folder. Without an engine, only the resource directory can be resolved.
    if (Engine::exists()) return throughEngine(name, base);
    if (base != BaseDirectory::Resource) return std::nullopt;
    return within(QK_RESOURCE_DIR, name);
}

// Built on first use, so it is ready even for a call made during static initialization. An empty
// function stands for the default resolver.
ResourceResolver& installedResolver() {
    static ResourceResolver resolver;
    return resolver;
}

// Keyed by resolved path, so two names that lead to the same path share one bitmap. The entries
// are weak: the cache keeps no pixels alive, and a dead entry stays until it is replaced or swept.
std::map<std::string, std::weak_ptr<Bitmap>>& bitmapCache() {
    static std::map<std::string, std::weak_ptr<Bitmap>> cache;
    return cache;
}

// The `error_code` overload makes a failing lookup answer false instead of throwing.
bool isFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

struct Variant {
    std::string name;
    double factor = 1;
};

// The best variant of `filename` that exists at `scale`; nullopt when not even the named file does.
std::optional<Variant> chooseVariant(const std::string& filename, BaseDirectory base, double scale) {
    // At scale 4, "a.png" is tried as "a-ipadhd.png", "a-ipad.png" and "a.png", and the first that
    // is a regular file wins. The answer holds the resource name and not the path, so `loadBitmap`
    // resolves it once more.
    for (const std::string& suffix : imageVariantSuffixes(scale)) {
        const std::string name = suffix.empty() ? filename : variantName(filename, suffix);
        const auto file = resolveResource(name, base);
        if (file && isFile(*file)) return Variant{name, variantFactor(suffix)};
    }
    // Callers then load the plain name, so that the warning names the file the program asked for.
    return std::nullopt;
}

GroupPtr parentFrom(const Value& v, const char* caller) {
    if (v.isNil()) return nullptr;
    auto group = v.as<Group>();
    if (!group) throw Error(std::string(caller) + ": `parent` must be a display group, got " + v.toString());
    return group;
}

}  // namespace

void setResourceResolver(ResourceResolver resolver) { installedResolver() = std::move(resolver); }

void setResourceDirectory(const std::filesystem::path& directory) {
    // The directory is captured by value because the resolver outlives this call.
    setResourceResolver([directory](std::string_view name, BaseDirectory base) -> std::optional<std::filesystem::path> {
        if (base == BaseDirectory::Resource) return within(directory, name);
        return throughEngine(name, base);
    });
}

std::optional<std::filesystem::path> resolveResource(std::string_view name, BaseDirectory base) {
    // Joined to a directory, an empty name would stand for the directory itself; an installed
    // resolver is not asked about it.
    if (name.empty()) return std::nullopt;
    const ResourceResolver& resolver = installedResolver();
    return resolver ? resolver(name, base) : defaultResolve(name, base);
}

std::vector<std::string> imageVariantSuffixes(double imageScale) {
    // The larger threshold has to be tested first, since a scale of 4 also passes the second test.
    // Scale 2 gives {"-ipad", ""}.
    if (imageScale >= kIpadHdScale) return {"-ipadhd", "-ipad", ""};
    if (imageScale >= kIpadScale) return {"-ipad", ""};
    return {""};
}

std::string variantName(std::string_view name, std::string_view suffix) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.find_last_of('.');
    std::string out(name);
    // These names have no extension to insert before: no dot at all, a dot that belongs to a
    // folder, or a dot that starts the file name. The suffix then goes to the end, so "v1.2/card"
    // becomes "v1.2/card-ipad".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot == 0 ||
        (slash != std::string_view::npos && dot == slash + 1)) {
        return out + std::string(suffix);
    }
    out.insert(dot, suffix);
    return out;
}

double imageScaleFor(ParentRef parent) {
    Group* group = parent.resolve();
    Stage* stage = group ? group->stage() : nullptr;
    // A group that is not on a stage yet is measured by the current stage, like a missing parent.
    if (!stage) stage = Stage::current();
    return stage ? stage->screen().imageScale() : 1;
}

BitmapPtr loadBitmap(std::string_view name, BaseDirectory base) {
    const auto file = resolveResource(name, base);
    if (!file) {
        logWarning("newImage: the image name \"" + std::string(name) + "\" is not a file of " +
                   std::string(baseDirectoryName(base)));
        return nullptr;
    }
    auto& cache = bitmapCache();
    const std::string key = file->string();
    if (auto found = cache.find(key); found != cache.end()) {
        // Locking takes a share at once, so the bitmap cannot go between the test and the return.
        // An expired entry falls through to a new decode.
        if (auto alive = found->second.lock()) return alive;
    }
    std::string error;
    BitmapPtr bitmap = Bitmap::load(key, &error);
    // A failure is not cached, so the next request for the file tries to load it again.
    if (!bitmap) {
        logWarning("newImage: " + error);
        return nullptr;
    }
    // Resources are read-only: once the renderer holds its copy, the pixels can go and be read
    // again from the file if they are ever needed.
    if (base == BaseDirectory::Resource) bitmap->setSource(key);
    // From 64 entries on, a newly decoded file first sweeps out the expired ones. Entries still in
    // use stay, so 64 is the point where sweeping starts and not a limit on the map.
    if (cache.size() >= 64) {
        for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
    }
    // Assignment rather than insertion, because an expired entry may still sit under this key and
    // `insert` would leave it there.
    cache[key] = bitmap;
    return bitmap;
}

ImageObjectPtr newImage(ParentRef parent, const std::string& filename, BaseDirectory base) {
    BitmapPtr bitmap = loadBitmap(filename, base);
    if (!bitmap) return nullptr;
    bitmap->notePixelsPerUnit(1);
    auto image = std::make_shared<ImageObject>(bitmap, bitmap->width(), bitmap->height(), filename);
    place(parent, image);
    return image;
}

ImageObjectPtr newImageRect(ParentRef parent, const std::string& filename, double width, double height,
                            BaseDirectory base) {
    const auto variant = chooseVariant(filename, base, imageScaleFor(parent));
    BitmapPtr bitmap = loadBitmap(variant ? variant->name : filename, base);
    if (!bitmap) return nullptr;
    if (variant) bitmap->notePixelsPerUnit(variant->factor);
    // The size is the caller's and the name is the one asked for, not the variant's. A 200 x 100
    // pixel variant asked for at 100 x 50 is an object of 100 x 50 units.
    auto image = std::make_shared<ImageObject>(bitmap, width, height, filename);
    place(parent, image);
    return image;
}

ImageObjectPtr newImage(ParentRef parent, const ImageSheetPtr& sheet, int frameIndex) {
    // Unlike a missing file, a null sheet raises, so a caller has to test the result of
    // `newImageSheet` before using it here.
    if (!sheet) throw Error("newImage: no image sheet");
    auto image = std::make_shared<ImageObject>(sheet, frameIndex);
    place(parent, image);
    return image;
}

ImageObjectPtr newImageRect(ParentRef parent, const ImageSheetPtr& sheet, int frameIndex, double width, double height) {
    if (!sheet) throw Error("newImageRect: no image sheet");
    auto image = std::make_shared<ImageObject>(sheet, frameIndex, width, height);
    place(parent, image);
    return image;
}

ImageSheetPtr newImageSheet(const std::string& filename, const ImageSheetOptions& options, BaseDirectory base,
                            std::optional<double> imageScale) {
    // A sheet has no parent, so its default scale comes from the current stage.
    const double scale = imageScale.value_or(imageScaleFor());
    const auto variant = chooseVariant(filename, base, scale);
    BitmapPtr bitmap = loadBitmap(variant ? variant->name : filename, base);
    if (!bitmap) return nullptr;
    try {
        auto sheet = std::make_shared<ImageSheet>(bitmap, options, filename, variant ? variant->factor : 1);
        // Noted after the sheet is built, so a sheet that raises leaves the shared bitmap's
        // density as it was.
        if (variant) bitmap->notePixelsPerUnit(variant->factor);
        sheet->setLoadedFile(variant ? variant->name : filename);
        return sheet;
    } catch (const Error& e) {
        // The image does not match its frames: as unusable as a corrupt file.
        logWarning(e.message() + (variant && variant->name != filename ? " (loaded \"" + variant->name + "\")" : ""));
        return nullptr;
    }
}

ImageSheetPtr newImageSheet(const std::string& filename, const TablePtr& options, BaseDirectory base,
                            std::optional<double> imageScale) {
    // The table is read before the other overload enters its `try`, so an error in the options
    // reaches the caller instead of becoming a null sheet.
    return newImageSheet(filename, ImageSheetOptions::fromTable(options), base, imageScale);
}

SpritePtr newSprite(ParentRef parent, const ImageSheetPtr& sheet, std::vector<SpriteSequence> sequences) {
    auto sprite = std::make_shared<Sprite>(sheet, std::move(sequences));
    place(parent, sprite);
    return sprite;
}

SpritePtr newSprite(ParentRef parent, const ImageSheetPtr& sheet, const Value& sequenceData) {
    return newSprite(parent, sheet, SpriteSequence::fromValue(sequenceData));
}

TextObjectPtr newText(ParentRef parent, const TextOptions& options) {
    auto text = std::make_shared<TextObject>(options);
    place(parent, text);
    return text;
}

// The replacement of the text constructor of options; one slot for the process, put back by the
// guard that installed it.
namespace {
TextConstructor& textConstructorSlot() {
    static TextConstructor slot;
    return slot;
}
}  // namespace

TextObjectPtr platformNewText(const TablePtr& options) {
    const GroupPtr parent = options ? parentFrom(options->get("parent"), "newText") : nullptr;
    return newText(ParentRef(parent), TextOptions::fromValue(options));
}

DisplayObjectPtr newText(const TablePtr& options) {
    // A copy, so that a replacement that installs or removes another guard while it runs keeps
    // running.
    const TextConstructor replacement = textConstructorSlot();
    // The replacement receives the options untouched, `parent` included. For texts it leaves to
    // the platform it must call `platformNewText`, since `newText` with the same options would
    // enter it again.
    if (replacement) return replacement(options);
    return platformNewText(options);
}

TablePtr textOptionsFromArguments(const Values& arguments) {
    if (arguments.size() <= 1) {
        const Value& only = arg(arguments, 0);
        return only.isTable() ? only.asTable() : Table::make();
    }
    auto options = Table::make();
    std::size_t at = 0;
    // The position moves on even past a nil, which leaves the field out of the table so that its
    // default applies.
    const auto take = [&](const char* field) {
        const Value& v = arg(arguments, at++);
        if (!v.isNil()) options->set(field, v);
    };
    // A display group travels as an object, never as a table: the first argument is the parent when
    // it is one (the system's groups are tables).
    if (arg(arguments, 0).as<Group>() || arg(arguments, 0).isTable()) take("parent");
    take("text");
    take("x");
    take("y");
    // Numbers decide what follows: in (group, "Hi", 10, 20, 200, "Body", 18) the 200 becomes the
    // width, "Body" is no number and so there is no height, and the last two become font and size.
    if (arg(arguments, at).isNumber()) {
        take("width");
        if (arg(arguments, at).isNumber()) take("height");
    }
    take("font");
    take("fontSize");
    return options;
}

DisplayObjectPtr newText(const Values& arguments) { return newText(textOptionsFromArguments(arguments)); }

// Each guard restores what it found, so guards must end in reverse order: with B made inside A,
// the end of B brings back A's constructor and the end of A the one before it.
ScopedTextConstructor::ScopedTextConstructor(TextConstructor constructor)
    : previous_(std::exchange(textConstructorSlot(), std::move(constructor))) {}
ScopedTextConstructor::~ScopedTextConstructor() { textConstructorSlot() = std::move(previous_); }

// Goes straight to the platform's text object; an installed replacement is not asked.
TextObjectPtr newText(ParentRef parent, const std::string& text, double x, double y, const std::string& font,
                      double fontSize) {
    TextOptions options;
    options.text = text;
    options.x = x;
    options.y = y;
    options.font = font;
    options.fontSize = fontSize;
    return newText(parent, options);
}

EmbossedTextPtr newEmbossedText(ParentRef parent, const TextOptions& options) {
    auto text = std::make_shared<EmbossedText>(options);
    place(parent, text);
    return text;
}

EmbossedTextPtr newEmbossedText(const TablePtr& options) {
    const GroupPtr parent = options ? parentFrom(options->get("parent"), "newEmbossedText") : nullptr;
    return newEmbossedText(ParentRef(parent), TextOptions::fromValue(options));
}

// One set of defaults for the process, as the platform's display defaults are; callers put back
// what they change.
namespace {
TextureWrapDefaults& wrapDefaults() {
    static TextureWrapDefaults defaults;
    return defaults;
}
}  // namespace

TextureWrapDefaults textureWrapDefaults() { return wrapDefaults(); }
void setTextureWrapDefaults(const TextureWrapDefaults& defaults) { wrapDefaults() = defaults; }

// The old defaults are saved in the initializer, before the body overwrites them.
ScopedTextureWrap::ScopedTextureWrap(const TextureWrapDefaults& defaults) : saved_(wrapDefaults()) {
    wrapDefaults() = defaults;
}
ScopedTextureWrap::~ScopedTextureWrap() { wrapDefaults() = saved_; }

Paint repeatingImageFill(const BitmapPtr& bitmap, const Bounds& source, double tileWidth, double tileHeight) {
    Paint paint;
    paint.kind = Paint::Kind::Image;
    paint.image.bitmap = bitmap;
    paint.image.source = source;
    paint.image.repeat = true;
    paint.image.tileWidth = tileWidth;
    paint.image.tileHeight = tileHeight;
    // The modes are copied into the paint, so a fill keeps them after the guard that set them has
    // ended.
    paint.image.wrapX = wrapDefaults().x;
    paint.image.wrapY = wrapDefaults().y;
    return paint;
}

}  // namespace qk::display
