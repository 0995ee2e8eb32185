/*
 * Reads the positional arguments of the library's operations, raising an error that names the
 * argument and the operation when a type is wrong.
 */
#include "qklibrary/QKOperationField.hpp"

#include "platform/OptionReader.hpp"

namespace qk {

double numberArgument(const Values& args, std::size_t index, std::string_view name) {
    const Value& v = arg(args, index);
    const auto number = numberIn(v, Finite::Required);
    if (!number) throw badArgumentType(static_cast<int>(index) + 1, name, "number", v);
    return *number;
}

Function functionArgument(const Values& args, std::size_t index, std::string_view name) {
    const Value& v = arg(args, index);
    // The empty function tests false, so callers can check an optional callback.
    if (v.isNil()) return {};
    if (!v.isFunction()) throw badArgumentType(static_cast<int>(index) + 1, name, "function", v);
    return v.asFunction();
}

}  // namespace qk
