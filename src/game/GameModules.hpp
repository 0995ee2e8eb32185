#pragma once

// Makes every module of the game known to the module loader by name: the game's configuration
// modules, "Constants", "GameMain", the game scene and the game's style sheets and contents. The
// program calls it once, before the start-up runs; calling it again redefines the same modules.

namespace qk::game {

void defineModules();

}  // namespace qk::game
