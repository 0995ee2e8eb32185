#pragma once

// Colouring and blending a whole display group.
//
// An object "takes a fill colour" when it is not a plain group (shapes, images, texts) or when it is
// a composite that colours its own parts (`DisplayObject::takesFillColor`): a shadow text, a tiled
// image, a block of lines. Plain groups are walked into instead. Registered under libPath ..
// "QKGraphicsUtils"; the card module loads it.

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::QKGraphicsUtils {

inline constexpr const char* kModuleName = "QKGraphicsUtils";

// Every object of the tree that takes a fill colour gets it (a plain group's children, at any depth;
// the object itself when it is not a plain group).
void setGroupFillColor(const DisplayObjectPtr& object, const Color& color);
// The same, passing over texts (objects whose `text` is a text) at any depth and at the top.
void setGroupFillColorNoText(const DisplayObjectPtr& object, const Color& color);
// A plain group's direct children get the mode, through their own `setBlendMode` operation (a
// function field) when they have one; anything else gets its `blendMode` set. No recursion.
void setGroupBlendMode(const DisplayObjectPtr& object, const std::string& mode);

// The colour arguments as the platform's `setFillColor` takes them: (gray), (gray, alpha),
// (r, g, b) or (r, g, b, a), components 0 to 1. Raises qk::Error for anything else.
Color colorFromArguments(const Values& args, std::size_t first);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKGraphicsUtils
