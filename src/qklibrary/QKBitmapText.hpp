#pragma once

// Texts in loaded bitmap fonts.
//
// The font cache maps a font name to its loaded font, or to false for a name that failed; it keeps
// every entry for the run (the engine), so a font loaded once from its folder is found later by its
// name alone, after its texts are gone. `loadFont` tries a cached false again; `newText` never does.
//
// `loadFont` warns "WARNING :: Failed to load bmf for '<name>': <cause>" for a font file that is
// missing, malformed, whose page image is missing, or that cannot be laid out (a `base` of 0, no
// `outline`), and answers false; a file without char lines gives false without a warning.
//
// `overwriteDisplayNewText` puts `newText` in place of the platform's text constructor of options
// for the rest of the run (the guard lives in the run's state); the platform's own constructor stays
// what `newText` falls back to.

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/ExternalLibraries/bmf.hpp"

namespace qk::QKBitmapText {

// The font of `name` (file name + ".fnt" in `folder`), from the cache or loaded; null for false.
bmf::FontPtr loadFont(const std::string& name, const std::string& folder = "");
// A bitmap string when `font` names a loaded font (loaded from the resource root the first time the
// name is seen), else the platform's text of the same options.
DisplayObjectPtr newText(const TablePtr& options);
// Whether the font loads and has every character of the text ("" is in every loaded font).
bool isStringInFont(const std::string& fontName, const std::string& text);
void overwriteDisplayNewText();

inline constexpr const char* kModuleName = "QKBitmapText";
Value makeModule();
// Defines "<libPath>QKBitmapText".
void defineModule(const std::string& libPath);

}  // namespace qk::QKBitmapText
