#pragma once

// One interaction rule: criteria fed by the signals of the interaction centre, each keeping what its
// `update` records in the rule's usage record, conditions on that record, and an action that pushes
// a content on a content stack or makes a module.
//
// An interaction is a table {id, config, usageData = {data = record}, notificationListener} with the
// methods `init`, `criteriaAreMet`, `performAction` and `reset` (called with the interaction first).
// It is registered on the centre as the observer of its listeners and holds them itself, so they last
// as long as whoever holds the interaction (the manager).
//
// Rule configuration: {criteria = signal name -> {update, condition, target, reset}, action =
// {config = module path, params}, beforeAction, afterAction}; every field optional but `criteria`.

#include <string>

#include "qklibrary/QKNotification.hpp"

namespace qk::QKInteraction {

inline constexpr const char* kModuleName = "QKInteraction.QKInteraction";

TablePtr new_(const Value& id, const TablePtr& config);
// Registers the criteria's listeners on the centre.
void init(const TablePtr& interaction, const QKNotificationPtr& center);
// True when every criterion with a `condition` holds (also for none). Raises for a rule without a
// `criteria` table.
bool criteriaAreMet(const TablePtr& interaction);
// beforeAction, the parameters completed from the action's, the content pushed and started on
// `contentStack` of the parameters or the module's `new` called with them, afterAction.
void performAction(const TablePtr& interaction, const TablePtr& params = nullptr);
// Every criterion's `reset`; answers true.
bool reset(const TablePtr& interaction);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKInteraction
