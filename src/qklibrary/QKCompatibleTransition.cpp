/*
 * Looks up the object's slots at each call and hands the tween to the first kind found; platform
 * slots win when both exist, and an object with neither is passed over without an error.
 */
#include "qklibrary/QKCompatibleTransition.hpp"

#include "qklibrary/QKTransition.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {

void QKCompatibleTransition::performTransition(const Value& object, const Value& target, const TablePtr& params,
                                               const Value& key) {
    // Null params become an empty table, so both branches can use `p` unchecked.
    const TablePtr p = params ? params : Table::make();
    if (auto platformSlots = QKTransition::slots(object)) {
        const Value transition = p->get("transition");
        if (transition.isString()) p->set("transition", QKTransition::platform().easing(transition.asString()));
        platformSlots->transitionTo(target, p, key);
        return;
    }
    if (auto engineSlots = QKTransitionImproved::slots(object)) {
        engineSlots->startTransition(key, QKTransitionImproved::to(target, p));
    }
}

}  // namespace qk
