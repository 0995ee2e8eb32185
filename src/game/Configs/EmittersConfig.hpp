#pragma once

// The game's particle emitters, the module "Configs.EmittersConfig": colour name -> emitter
// descriptor {filePath, atlas {image, info}, frameNames}. `filePath` is the emitter's parameter file,
// `atlas` the sprite sheet of the particle textures and `frameNames` the frame that textures them.

#include <array>

#include "platform/Value.hpp"

namespace qk::game::EmittersConfig {

inline constexpr const char* kModuleName = "Configs.EmittersConfig";
inline constexpr const char* kParticlesFolder = "assets/Particles/";
inline constexpr const char* kAtlasImage = "assets/Particles/Emitters-sheet.png";
inline constexpr const char* kAtlasInfo = "assets.Particles.Emitters-sheet";

inline constexpr std::array<const char*, 5> kColours{"blue", "green", "purple", "red", "yellow"};

TablePtr make();
void defineModule();

}  // namespace qk::game::EmittersConfig
