#pragma once

// The game's text styles, the module "Screens.TextStyle": {text = styles by number or name}, each
// {font, size, color} with the colour {r, g, b, a} in 0 to 1. Every style uses the app font
// "gothcd". Loading the module binds the global `textStyle` to the answer, so the style sheets built
// after it can refer to it.

#include "platform/Value.hpp"

namespace qk::game::TextStyle {

inline constexpr const char* kModuleName = "Screens.TextStyle";
inline constexpr const char* kGlobal = "textStyle";
inline constexpr const char* kFont = "gothcd";

// A fresh {text}.
TablePtr make();
// The `text` table of the bound global, loading the module first when nothing is bound.
TablePtr text();
// One style of `text()`, by number or name; null when there is none.
TablePtr style(const Value& key);

void defineModule();

}  // namespace qk::game::TextStyle
