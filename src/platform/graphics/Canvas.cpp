/*
 * Maps texture wrap modes to their names in data and back; matching is exact, so "Repeat" gives
 * nullopt, and both functions must keep the same spellings for a name to survive the round trip.
 */
#include "platform/graphics/Canvas.hpp"

namespace qk {

std::optional<TextureWrap> textureWrapFromName(std::string_view name) {
    if (name == "repeat") return TextureWrap::Repeat;
    if (name == "clampToEdge") return TextureWrap::ClampToEdge;
    if (name == "mirroredRepeat") return TextureWrap::MirroredRepeat;
    return std::nullopt;
}

std::string_view textureWrapName(TextureWrap wrap) {
    switch (wrap) {
        case TextureWrap::Repeat: return "repeat";
        case TextureWrap::ClampToEdge: return "clampToEdge";
        case TextureWrap::MirroredRepeat: return "mirroredRepeat";
    }
    return "repeat";
}

}  // namespace qk
