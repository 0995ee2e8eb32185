/*
 * Builds the style table from one list of entries and answers lookups from the bound global. A
 * lookup that finds nothing bound loads the module, so defineModule has to have registered the
 * loader by then.
 */
#include "game/Screens/TextStyle.hpp"

#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game::TextStyle {
namespace {

struct Entry {
    Value key;
    double size;
    double r, g, b, a;
};

// Takes red, green and blue from 0 to 255 but alpha from 0 to 1: 229 becomes about 0.898, while an
// alpha of 0.5 stays as it is.
Value style(double size, double r, double g, double b, double a) {
    return Value(
        Table::make({{"font", kFont}, {"size", size}, {"color", Value(Table::list({r / 255, g / 255, b / 255, a}))}}));
}

}  // namespace

TablePtr make() {
    const Entry entries[] = {
        {Value(1), 15, 255, 255, 255, 1},
        {Value(2), 20, 255, 255, 255, 1},
        {Value(3), 11, 153, 153, 153, 1},
        {Value(4), 11, 255, 229, 9, 1},
        {Value("Facebook"), 11, 255, 255, 255, 0.5},
        {Value("SettingsTitle"), 13, 255, 229, 9, 1},
        {Value("freeCell"), 11, 255, 255, 255, 0.7},
        {Value(5), 17, 55, 30, 25, 1},
        {Value(6), 12, 200, 50, 55, 1},
        {Value(7), 12, 200, 50, 55, 1},
        {Value(8), 18, 200, 50, 55, 1},
        {Value(9), 15, 255, 200, 140, 1},
        {Value(10), 16, 255, 255, 255, 1},
        {Value(11), 16, 255, 255, 255, 1},
        {Value(12), 10, 255, 255, 255, 1},
        {Value(13), 13, 0, 0, 0, 1},
        {Value(14), 13, 255, 255, 255, 1},
        {Value("noMoves"), 20, 255, 229, 9, 1},
    };
    auto text = Table::make();
    for (const Entry& e : entries) text->set(e.key, style(e.size, e.r, e.g, e.b, e.a));
    return Table::make({{"text", Value(text)}});
}

TablePtr text() {
    Value bound = QKGlobals::get(kGlobal);
    if (!bound.isTable()) bound = QKRequire::globalRequire(kModuleName);
    const Value t = bound.isTable() ? bound["text"] : Value();
    // Null when the load gave no usable table; style() tests for that and answers null in turn.
    return t.isTable() ? t.asTable() : nullptr;
}

TablePtr style(const Value& key) {
    const TablePtr t = text();
    const Value s = t ? t->get(key) : Value();
    return s.isTable() ? s.asTable() : nullptr;
}

void defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) {
        const Value styles(make());
        // Once bound, later calls of text() find the table here and skip the load.
        QKGlobals::set(kGlobal, styles);
        return styles;
    });
}

}  // namespace qk::game::TextStyle
