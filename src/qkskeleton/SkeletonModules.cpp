#include "qkskeleton/SkeletonModules.hpp"

#include "qkskeleton/QKSkeleton.hpp"
#include "qkskeleton/QKWidget/Core/ButtonSkeleton.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk::SkeletonModules {

void defineModules() {
    QKSkeleton::defineModule();
    // The skeleton button kinds are named under the library's path.
    ButtonSkeleton::defineModules(QKGlobals::libPath());
}

}  // namespace qk::SkeletonModules
