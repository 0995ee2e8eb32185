#pragma once

#include <optional>
#include <string_view>

namespace bonekit {

// How a slot's image is blended over what is behind it.
enum class BlendMode { Normal = 0, Additive = 1, Multiply = 2, Screen = 3 };

// The mode a skeleton file names ("normal", "additive", "multiply", "screen"); nothing for any other
// word.
std::optional<BlendMode> blendModeFromName(std::string_view word);
std::string_view blendModeName(BlendMode mode);

}  // namespace bonekit
