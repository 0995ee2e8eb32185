/*
 * Collects rules first and rewrites them second: each gathered rule, fetched through QKTagsManager
 * where the value is no table, goes into one table, which is then deep-copied before anything is
 * changed. On the copy, action names give way to functions through resolve(). The module function
 * unpacks one params table into the two arguments.
 */
#include "qklibrary/QKInteraction/QKInteractionGTMParser.hpp"

#include <vector>

#include "qklibrary/QKInteraction/QKInteractionCommonActions.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTagsManager.hpp"

namespace qk::QKInteractionGTMParser {

namespace {

std::string keyText(const Value& key) { return key.isString() ? key.asString() : key.toString(); }

// The first lookup holding a function wins, so the caller's actions override common ones of the
// same name. With `update` = "flag", "flag" is sought in the `update` table of `actions`, then in
// that of the common actions. Nil and ready functions stay as they are.
void resolve(const TablePtr& criterion, const char* field, const std::vector<TablePtr>& lookups) {
    const Value given = criterion->get(field);
    if (given.isNil() || given.isFunction()) return;
    for (const TablePtr& lookup : lookups) {
        Value found = lookup->get(field)[given];
        if (found.isFunction()) {
            criterion->set(field, found);
            return;
        }
    }
    // Past this point the field is nil or a function, so a reader needs no check for leftover
    // names.
    criterion->set(field, Value());
}

}  // namespace

TablePtr newInteractionsConfig(const Value& gtmMacros, const Value& actions) {
    auto gathered = Table::make();
    if (gtmMacros.isTable()) {
        for (const auto& [id, value] : gtmMacros.asTable()->entries())
            gathered->set(id, value.isTable() ? value : Value(QKTagsManager::getTable(keyText(id))));
    }
    if (!actions.isNil() && !actions.isTable())
        throw Error("QKInteractionGTMParser :: newConfig :: ERROR : params.actions is not a table nor nil.");
    std::vector<TablePtr> lookups;
    if (actions.isTable()) lookups.push_back(actions.asTable());
    lookups.push_back(QKInteractionCommonActions::actions());

    // The writes below must not reach the caller's own rule tables, which `gathered` holds
    // directly.
    TablePtr rules = gathered->deepcopy();
    for (const auto& [id, rule] : rules->entries()) {
        if (!rule.isTable()) continue;
        Value criteria = rule["criteria"];
        if (!criteria.isTable()) {
            criteria = Value(Table::make());
            rule.asTable()->set("criteria", criteria);
        }
        for (const auto& [name, criterion] : criteria.asTable()->entries()) {
            if (!criterion.isTable()) continue;
            resolve(criterion.asTable(), "update", lookups);
            resolve(criterion.asTable(), "condition", lookups);
        }
    }
    return rules;
}

Value makeModule() {
    return Value(Table::make({{"newInteractionsConfig", Value(Function([](const Values& a) -> Values {
                                   return {Value(newInteractionsConfig(arg(a, 0)["gtmMacros"], arg(a, 0)["actions"]))};
                               }))}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKInteractionGTMParser
