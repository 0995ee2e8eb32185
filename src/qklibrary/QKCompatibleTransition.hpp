#pragma once

// Starts a tween in whichever set of tween slots an object has: the platform tween slots when it has
// them (with the easing name turned into the platform's easing), else the tween engine's slots.

#include "platform/Value.hpp"

namespace qk {

class QKCompatibleTransition {
public:
    // `transitionTo` (target, params, key) on an object with platform slots, after replacing a
    // string `transition` of the params (in place) by the platform's easing of that name; else a tween
    // of the engine stored with `startTransition` (key, tween); else nothing.
    static void performTransition(const Value& object, const Value& target, const TablePtr& params,
                                  const Value& key = {});
};

}  // namespace qk
