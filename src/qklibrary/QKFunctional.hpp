#pragma once

// Partial application and the two trivial functions every module may use (the global utilities
// make them the globals `bind`, `bindFirst`, `kfEmpty` and `kfIdentity`).

#include "platform/Value.hpp"

namespace qk::QKFunctional {

// A function that calls `function` with the bound arguments followed by its own. Nil arguments keep
// their places in both lists: bindLeft(f, {1, nil})(nil, 4) calls f(1, nil, nil, 4).
Function bindLeft(const Function& function, Values bound);

// A function that calls `function` with `value` followed by its own arguments.
Function bindFirst(const Function& function, Value value);

// Does nothing and answers nothing; always the same function.
const Function& kfEmpty();
// Answers its arguments unchanged; always the same function.
const Function& kfIdentity();

}  // namespace qk::QKFunctional
