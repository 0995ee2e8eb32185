/*
 * Resolves font names to bitmap fonts through a cache held once per loop, and builds display texts
 * from them or from the platform's own text. Native callers and the script module both go through
 * loadFont and newText, so they share that one cache. The same state holds the guard that keeps
 * newText installed as the platform's text constructor.
 */
#include "qklibrary/QKBitmapText.hpp"

#include <map>
#include <optional>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/display/Images.hpp"
#include "platform/text/Format.hpp"
#include "platform/text/Utf8.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKBitmapText {

namespace {

struct State {
    explicit State(Loop&) {}
    // name -> font, or null for a name that failed (false).
    std::map<std::string, bmf::FontPtr> fonts;
    std::optional<display::ScopedTextConstructor> replacement;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

}  // namespace

bmf::FontPtr loadFont(const std::string& name, const std::string& folder) {
    auto s = state();
    auto cached = s->fonts.find(name);
    // A hit ignores `folder`: the first font loaded under a name answers for that name from then
    // on. A null entry falls through to a new load.
    if (cached != s->fonts.end() && cached->second) return cached->second;
    bmf::FontPtr font;
    // Both handlers leave `font` null, and the store after them records that null under the name,
    // which newText reads as "already tried".
    try {
        font = bmf::load(name + ".fnt", folder);
    } catch (const Error& e) {
        logWarning("WARNING :: Failed to load bmf for '" + name + "': " + e.message());
    } catch (const std::exception& e) {
        logWarning("WARNING :: Failed to load bmf for '" + name + "': " + e.what());
    }
    s->fonts[name] = font;
    return font;
}

DisplayObjectPtr newText(const TablePtr& given) {
    // Works on a copy, because `font` may be swapped for the font object below and the caller's
    // table must keep the name.
    const TablePtr options = Table::make();
    if (given)
        given->forEach([&](const Value& k, const Value& v) {
            options->set(k, v);
            return true;
        });
    const Value font = options->get("font");
    if (font.isString()) {
        auto s = state();
        const std::string name = font.asString();
        // Tests for the key, not for a usable font, so a name stored as null is not loaded again
        // for every text. Such a text goes to the platform with `font` still holding the name.
        if (s->fonts.find(name) == s->fonts.end()) static_cast<void>(loadFont(name));
        auto cached = s->fonts.find(name);
        if (cached != s->fonts.end() && cached->second) {
            options->set("font", Value(std::const_pointer_cast<bmf::Font>(cached->second)));
            return bmf::newString(cached->second, options);
        }
    }
    return display::platformNewText(options);
}

bool isStringInFont(const std::string& fontName, const std::string& text) {
    const bmf::FontPtr font = loadFont(fontName);
    if (!font) return false;
    Utf8Reader reader(text);
    Utf8Char ch;
    // A truncated or malformed UTF-8 sequence counts as a character the font lacks.
    while (reader.next(ch))
        if (!ch.complete || !font->hasChar(ch.code)) return false;
    return true;
}

void overwriteDisplayNewText() {
    auto s = state();
    // A repeated call ends the earlier replacement before it installs the next, so at most one
    // guard is held.
    s->replacement.reset();
    s->replacement.emplace([](const TablePtr& options) { return newText(options); });
}

Value makeModule() {
    state();
    auto module = Table::make();
    auto fontValue = [](const bmf::FontPtr& f) {
        return f ? Value(std::const_pointer_cast<bmf::Font>(f)) : Value(false);
    };
    module->set("loadFont", Function::fromValue([fontValue](const Values& a) -> Value {
                    const Value folder = arg(a, 1);
                    return fontValue(loadFont(arg(a, 0).toString(), folder.isString() ? folder.asString() : ""));
                }));
    module->set("newText", Function::fromValue([](const Values& a) -> Value {
                    return Value(newText(arg(a, 0).isTable() ? arg(a, 0).asTable() : Table::make()));
                }));
    module->set("isStringInFont", Function::fromValue([](const Values& a) -> Value {
                    return Value(isStringInFont(arg(a, 0).toString(), arg(a, 1).toString()));
                }));
    module->set("overwriteDisplayNewText", Function::fromVoid([](const Values&) { overwriteDisplayNewText(); }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKBitmapText
