#pragma once

// Makes every module of the skeleton runtime known to the module loader by name, in load order:
// "qkskeleton.QKSkeleton", and the skeleton button kinds "QKWidget.Core.ButtonBaseSkeleton" and
// "QKWidget.Core.ButtonSkeleton" under the library path. The skeleton runtime stands above the library, so the
// library's list (QKModules.hpp) cannot name it; the layer that sees both calls this one, once, before the start-up
// runs: the game's list (game/GameModules.hpp). A new module of the runtime is one line in
// SkeletonModules.cpp. A name that has a definition already keeps it.

namespace qk::SkeletonModules {

void defineModules();

}  // namespace qk::SkeletonModules
