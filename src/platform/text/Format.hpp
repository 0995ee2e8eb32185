#pragma once

// The one formatter of printf-style texts ("%s", "%d", "%.02f", "%5.1f", "%x", "%%"): the system's
// `string.format`. Formats often come from data (style sheets, string tables, remote
// configuration), so a format is checked whole before anything is formatted and the text never
// reaches a C variadic function: a bad format or an argument of the wrong type raises qk::Error
// with the system's message.
//
// A conversion is "%" [flags "-+ #0", at most 5] [width, at most 2 digits] ["." precision, at most
// 2 digits] and one of:
//   d i          a whole number (a fraction is cut off toward zero)
//   o u x X c    a whole number as octal, unsigned decimal, hexadecimal or the byte of that code
//                (negative numbers as their 64-bit two's complement)
//   e E f F g G a A    a number
//   s            any value, as `tostring` writes it ("nil", "true", "3", "0.5", "table: 0x...")
//   q            a string in double quotes with escapes (numbers, booleans and nil as literals);
//                no flags, width or precision
//   %%           a "%"
// Flags, width and precision mean what they mean to C's printf, whose texts the system's formats
// are written for: a width and a precision of %s count bytes, %.0d of 0 writes no digit, "+" and " "
// leave unsigned conversions alone.
// Numeric conversions also take strings that read whole as numbers ("12", " 0x1F "), as the system
// does. Arguments past the last conversion are ignored.
//
// Errors, with argument numbers counting the format as #1:
//   "invalid conversion '%y' to 'format'"
//   "invalid format (repeated flags)", "invalid format (width or precision too long)"
//   "bad argument #2 to 'format' (no value)"
//   "bad argument #2 to 'format' (number expected, got table)"
//   "bad argument #2 to 'format' (number has no integer representation)"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Value.hpp"

namespace qk {

std::string formatString(std::string_view format, const Values& args);

// formatArgs("%s has %d cards", name, 52)
template <class... Args>
std::string formatArgs(std::string_view format, Args&&... args) {
    return formatString(format, values(std::forward<Args>(args)...));
}

// The number a text stands for, as the system reads numeric strings: decimal or hexadecimal
// ("0x1F"), blanks around it allowed, nothing else after it; "inf" and "nan" are not numbers.
std::optional<double> numberFromText(std::string_view text);

}  // namespace qk
