/*
 * Recognises sprite-sheet tables, reads their sheet and frame indexes, and attaches both reads to
 * a table as callable fields. The attached functions unpack their arguments and call the native
 * versions, so both forms give the same answers.
 */
#include "qklibrary/SpriteSheetDescriptor.hpp"

#include <cmath>
#include <limits>

#include "platform/OptionReader.hpp"

namespace qk::SpriteSheetDescriptor {

namespace {

TablePtr descriptorArg(const Values& args) {
    const Value& v = arg(args, 0);
    return v.isTable() ? v.asTable() : nullptr;
}

// Shared by every descriptor: the operations take the descriptor as their first argument, so they
// hold nothing of it.
const Function& getSheetFunction() {
    // Built at the first call and reused afterwards, so supplying another descriptor adds table
    // entries but creates no new function.
    static const Function f([](const Values& args) -> Values {
        const TablePtr sheet = getSheet(descriptorArg(args));
        return {sheet ? Value(sheet) : Value()};
    });
    return f;
}

const Function& getFrameIndexFunction() {
    static const Function f([](const Values& args) -> Values {
        const auto index = getFrameIndex(descriptorArg(args), arg(args, 1));
        return {index ? Value(*index) : Value()};
    });
    return f;
}

}  // namespace

bool isDescriptor(const Value& module) {
    const Value sheet = module["sheet"];
    // `frameIndex` is not required here: a table with frames but no names still counts as a
    // descriptor.
    return module.isTable() && sheet.isTable() && sheet["frames"].isTable();
}

TablePtr getSheet(const TablePtr& descriptor) {
    if (!descriptor) return nullptr;
    const Value sheet = descriptor->get("sheet");
    return sheet.isTable() ? sheet.asTable() : nullptr;
}

std::optional<int> getFrameIndex(const TablePtr& descriptor, const Value& name) {
    if (!descriptor || name.isNil()) return std::nullopt;
    const Value index = descriptor->get("frameIndex")[name];
    // An index from data is checked before it becomes an int.
    const std::optional<double> number = numberIn(index);
    // A missing name gives no number and so no index, which the dynamic form turns into nil.
    return number ? asWhole(*number, Whole::Exact) : std::nullopt;
}

void supplyOperations(const Value& module) {
    if (!isDescriptor(module)) return;
    const TablePtr& descriptor = module.asTable();
    // Writes into the caller's own table and replaces fields already stored under these two names.
    descriptor->set("getSheet", getSheetFunction());
    descriptor->set("getFrameIndex", getFrameIndexFunction());
}

}  // namespace qk::SpriteSheetDescriptor
