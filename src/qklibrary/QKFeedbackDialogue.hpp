#pragma once

// A native alert whose buttons run configured actions; itself an action module (`new` (params)).
//
// Params: `title` (localisation key), `message` (a key or a text) with optional `messageOptions`,
// `actions`: a list of entries, one per button in order, and an optional entry under `cancel`. An
// entry is an action record {config, params, passContentStack} with `buttonLabel` (a localisation
// key; a key without a text shows itself).
//
// `new_` shows the alert and answers true at once. When the alert answers, the entry of the button
// pressed runs, or the `cancel` entry when the alert was dismissed; nothing else runs. An entry runs
// by its `config`: a function is called with the entry's `params`; a text names a module that is
// loaded and whose `new` is called with the `params` (never on a content stack: `passContentStack`
// is not read); anything else runs nothing.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKFeedbackDialogue {

inline constexpr const char* kModuleName = "QKFeedbackDialogue";

bool new_(const TablePtr& params);
// Runs one entry as the dialogue does.
void runAction(const Value& entry);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKFeedbackDialogue
