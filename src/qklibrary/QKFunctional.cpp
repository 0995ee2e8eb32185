/*
 * Builds functions that put stored arguments in front of the ones they are called with, and
 * supplies two shared trivial functions.
 */
#include "qklibrary/QKFunctional.hpp"

#include <utility>

namespace qk::QKFunctional {

Function bindLeft(const Function& function, Values bound) {
    // An empty function is refused when binding, so the error appears here and not at some later
    // call.
    if (!function) throw Error("QKFunctional : bindLeft - a function is expected");
    return Function([function, bound = std::move(bound)](const Values& args) {
        // The list is put together anew for each call, leaving the bound values untouched, so the
        // result can be called repeatedly: with 1 and 2 bound, calling it with 3 passes 1, 2, 3.
        Values all;
        all.reserve(bound.size() + args.size());
        all.insert(all.end(), bound.begin(), bound.end());
        all.insert(all.end(), args.begin(), args.end());
        return function(all);
    });
}

Function bindFirst(const Function& function, Value value) {
    if (!function) throw Error("QKFunctional : bindFirst - a function is expected");
    return Function([function, value = std::move(value)](const Values& args) {
        Values all;
        all.reserve(args.size() + 1);
        all.push_back(value);
        all.insert(all.end(), args.begin(), args.end());
        return function(all);
    });
}

const Function& kfEmpty() {
    static const Function empty([](const Values&) { return Values{}; });
    return empty;
}

const Function& kfIdentity() {
    static const Function identity([](const Values& args) { return args; });
    return identity;
}

}  // namespace qk::QKFunctional
