/*
 * Translates between blend modes and their words, so a new mode needs a line in both functions.
 */
#include "qkskeleton/bonekit/BlendMode.hpp"

namespace bonekit {

std::optional<BlendMode> blendModeFromName(std::string_view word) {
    if (word == "normal") return BlendMode::Normal;
    if (word == "additive") return BlendMode::Additive;
    if (word == "multiply") return BlendMode::Multiply;
    if (word == "screen") return BlendMode::Screen;
    // Unknown words, the empty one included, give no value, leaving the fallback to the caller.
    return std::nullopt;
}

std::string_view blendModeName(BlendMode mode) {
    switch (mode) {
        case BlendMode::Normal: return "normal";
        case BlendMode::Additive: return "additive";
        case BlendMode::Multiply: return "multiply";
        case BlendMode::Screen: return "screen";
    }
    // Only a value cast from outside the enumerators gets here.
    return "normal";
}

}  // namespace bonekit
