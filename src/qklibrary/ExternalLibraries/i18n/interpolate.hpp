#pragma once

// Filling values into a translation:
// - "%{name}" (blanks around the name allowed) is replaced by the text form of values[name], "nil"
//   when absent;
// - "%<name>.X", X one of c d E e f g G i o u X x s q, by values[name] formatted with the single
//   conversion "%X" ("nil" when absent; a value the conversion cannot take is written as its text);
// - the translation's own printf directives take the positional values values[1], values[2], ... in
//   order ("%s of %s" with {3, 7} is "3 of 7"), and "%%" is a "%";
// - "%%{" and "%%<" stand for the literal texts "%{" and "%<".
// Only the translation's own text is read for directives: a filled-in value is inserted as it
// stands, so a "%" or "%s" in a player's name is printed as written. No pattern or value raises: a
// directive that cannot be formatted (an unknown conversion, a missing or unsuitable positional
// value) is left in the text as written.

#include <string>
#include <string_view>

#include "platform/Value.hpp"

namespace qk::i18n {

std::string interpolate(std::string_view pattern, const TablePtr& values = nullptr);

}  // namespace qk::i18n
