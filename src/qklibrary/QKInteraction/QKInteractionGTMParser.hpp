#pragma once

// Rule tables from remote configuration. `newInteractionsConfig` {gtmMacros, actions} takes each
// entry (id, value) of `gtmMacros`: a table is the rule itself, anything else names the remote
// configuration table of the id's name. The rules are copied into plain tables, every rule gets a
// `criteria` table, and each criterion's `update` and `condition` given by name are looked up in
// `actions` (when given), then in the common actions; a name found in neither is removed.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKInteractionGTMParser {

inline constexpr const char* kModuleName = "QKInteraction.QKInteractionGTMParser";

// Raises "QKInteractionGTMParser :: newConfig :: ERROR : params.actions is not a table nor nil."
// for `actions` that is neither.
TablePtr newInteractionsConfig(const Value& gtmMacros, const Value& actions = {});

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKInteractionGTMParser
