#pragma once

// Operations of a display object of the library read as its fields (`bar.setValue`), for the
// dynamic callers that call them as object:operation(...), and the reading of their positional
// arguments.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Error.hpp"
#include "platform/Value.hpp"

namespace qk {

// The operation as a function: the first argument (the object itself) is dropped and `body` gets
// the rest. The function holds the object weakly; called after the object has gone it raises
// "<who>: <name> called on an object that is gone".
template <class T>
Value operationField(const T& self, std::string_view who, std::string_view name,
                     std::function<Values(T&, const Values&)> body) {
    const std::weak_ptr<T> weak = std::static_pointer_cast<T>(std::const_pointer_cast<Object>(self.shared_from_this()));
    return Value(Function([weak, what = std::string(who) + ": " + std::string(name), body](const Values& a) -> Values {
        const auto object = weak.lock();
        if (!object) throw Error(what + " called on an object that is gone");
        return body(*object, a.empty() ? a : Values(a.begin() + 1, a.end()));
    }));
}

// Argument `index` (from 0, after the object) of operation `name` as a finite number; anything else
// raises "bad argument #<index + 1> to '<name>' (number expected, got <value>)".
double numberArgument(const Values& args, std::size_t index, std::string_view name);
// The argument as a function, or an empty one when it is nil; anything else raises as above
// ("function expected").
Function functionArgument(const Values& args, std::size_t index, std::string_view name);

}  // namespace qk
