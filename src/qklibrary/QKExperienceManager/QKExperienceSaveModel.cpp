/*
 * Finds the class that stores experience rows through a global, gives it two number fields, and
 * registers a module whose value is that class's dynamic table.
 */
#include "qklibrary/QKExperienceManager/QKExperienceSaveModel.hpp"

#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKExperienceSaveModel {

PersistentClassPtr load() {
    const Value global = QKGlobals::get(kGlobalName);
    PersistentClassPtr cls = global.as<PersistentClass>();
    // The global need not be the class itself: a table whose `name` is a string stands for the
    // class declared under that name.
    if (!cls && global.isTable() && global.asTable()->get("name").isString())
        cls = PersistentClass::named(global.asTable()->get("name").asString());
    if (!cls) throw Error("ERROR : QKExperienceSaveModel : no persistent class QKExperienceSave is declared");
    // Declared once per class: the module loads again in every run, the class stays.
    for (const char* field : {"level", "experience"})
        if (!cls->field(field)) cls->has_p(field, Value(Table::make({{"is", "rw"}, {"isa", "number"}})));
    return cls;
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(load()->dynamicTable()); });
}

}  // namespace qk::QKExperienceSaveModel
