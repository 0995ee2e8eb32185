#include "qkskeleton/SkeletonModules.hpp"

#include "qkskeleton/QKSkeleton.hpp"

namespace qk::SkeletonModules {

void defineModules() { QKSkeleton::defineModule(); }

}  // namespace qk::SkeletonModules
