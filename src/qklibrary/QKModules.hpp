#pragma once

// Makes every module of the library known to the module loader by its dotted name, libPath .. name:
// one list, in load order (QKModules.cpp), run by the start-up (QKMain::requireCore) before anything
// asks for a module by name. A new module is one line in that list, naming the module and its
// registration function, which sits beside the module (`defineModule`, as QKCache.cpp has it).
//
// A name that has a definition already keeps it: a test double defined before the start-up stays in
// place, and running the list again defines nothing new. The core modules the start-up loads by
// linking them (QKRequire, QKUtil, QKString, QKTable, QKScreenDimensions, QKDevices, QKTimer) are
// not in the list: the start-up marks them loaded in its run. The skeleton runtime, a layer above
// the library, registers its own modules (qkskeleton/SkeletonModules.hpp); "QKSkeleton" here only
// forwards to it by name.

#include <string>

namespace qk::QKModules {

void defineModules(const std::string& libPath);

}  // namespace qk::QKModules
