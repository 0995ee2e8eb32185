#pragma once

// The interaction rules of the run: one manager, made when first used, owning the interaction centre
// (`notificationCenter`) and the rules (`interactions`: id -> interaction). It starts with the rules
// of `interactions` of the game's optional module QKInteractionConfig (none in this game).

#include <string>

#include "qklibrary/QKNotification.hpp"

namespace qk::QKInteractionManager {

inline constexpr const char* kModuleName = "QKInteraction.QKInteractionManager";
inline constexpr const char* kConfigModule = "QKInteractionConfig";  // under libConfigPath

void load();
// The interaction centre, on which prompts post their moments.
QKNotificationPtr notificationCenter();
// id -> interaction.
TablePtr interactions();

// Makes the interaction, keeps it under the id (replacing a rule of that id) and registers it on the
// centre. Answers it.
TablePtr addInteraction(const Value& id, const TablePtr& config);
// Performs the rule's action when its criteria are met and answers whether it did. An unknown id
// prints "QKInteractionManager :: WARNING :: no such interaction \"<id>\"." and answers false.
bool perform(const Value& id, const TablePtr& params = nullptr);
void reset(const Value& id);

// The manager table {interactions, notificationCenter, init, addInteraction, perform, reset};
// registered under libPath .. "QKInteraction.QKInteractionManager".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKInteractionManager
