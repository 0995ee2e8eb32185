#pragma once

// Makes every module of the game known to the module loader by name: the skeleton runtime's modules
// (qkskeleton/SkeletonModules.hpp, a layer the library's own list cannot name), the game's
// configuration modules, "Constants", "GameMain", the game scene and the game's style sheets and
// contents. The program calls it once, before the start-up runs, which then makes the library's
// modules known (qklibrary/QKModules.hpp); calling it again redefines the same game modules.

namespace qk::game {

void defineModules();

}  // namespace qk::game
