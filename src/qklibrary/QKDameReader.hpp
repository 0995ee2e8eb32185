#pragma once

// The reader of map-editor exports. An export is a data module (a JSON file under the resources at
// its dotted path: "Patterns.myGroup2" is resources/Patterns/myGroup2.json) that yields one group
// table {layers, links, properties}; each layer {name, id ("sprite", "shape" or "path"), items,
// properties} lists items that may carry a whole-number `linkId`, and each link {from, to} names two
// such ids.
//
// `readFile` loads the export through the module loader and changes it in place:
// - a property value written as the one-key object {"global": "<name>"} takes the value of that
//   global constant of the app; the property is dropped when the global is not set at that moment;
// - every item that a link leaves gets `linksTo` (the target items, in link order), every item that
//   a link reaches gets `linksFrom` (the source items, in link order). Both lists hold the item
//   tables themselves, weakly: the items are owned by their layers, so links that run in a circle
//   (an item linked to itself, a chain back to its start) keep nothing alive by themselves. A copy
//   keeps the links when it keeps shared tables shared (Table::deepcopy); the module's `deepcopy`,
//   which copies each table where it stands, ends too, its link lists empty.
// It answers the export table. With two items sharing an id, the later one in layer and item order
// takes the links. A layer without `items` counts as empty; a link naming an id no item carries is
// skipped with a warning; an export with no module of that name (or one that yields no table) answers
// nil and reports it. The loader keeps one table per export, so the export is linked once per run:
// a second `readFile` answers the same table unchanged.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKDameReader {

inline constexpr const char* kModuleName = "QKDameReader";
// The key of the one-key object that stands for a global constant in a property table.
inline constexpr const char* kGlobalReferenceKey = "global";

Value readFile(const std::string& moduleName);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKDameReader
