/*
 * Turns a rule's configuration into a table with methods that scripts call with the table itself
 * first. init puts one listener per criterion on the hub; each signal then runs that criterion's
 * update, which writes into usageData. criteriaAreMet and reset walk the same criteria over the
 * same usageData, and performAction carries out the configured action. It does not check the
 * criteria itself, so the caller asks criteriaAreMet first when the action depends on them.
 */
#include "qklibrary/QKInteraction/QKInteraction.hpp"

#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKInteraction/QKInteractionUsageData.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk::QKInteraction {

namespace {

// Null when the rule was made without a configuration table; callers have to test for it.
TablePtr configOf(const TablePtr& interaction) {
    Value config = interaction->get("config");
    return config.isTable() ? config.asTable() : nullptr;
}

// Raises instead of answering null, so init, criteriaAreMet and reset can use the result directly.
// The rule's id goes into the message to show which configuration is wrong.
TablePtr criteriaOf(const TablePtr& interaction) {
    const TablePtr config = configOf(interaction);
    Value criteria = config ? config->get("criteria") : Value();
    if (!criteria.isTable())
        throw Error("QKInteraction: the rule '" + interaction->get("id").toString() + "' has no criteria table");
    return criteria.asTable();
}

// Turns a script argument that is no table into null, which init reports as an error and
// performAction takes as "no parameters given".
TablePtr asTable(const Value& v) { return v.isTable() ? v.asTable() : nullptr; }

QKNotificationPtr hubOf(const Value& v) {
    if (auto hub = v.as<QKNotification>()) return hub;
    throw Error("QKInteraction: init needs {notificationCenter}, a hub");
}

}  // namespace

// The methods are closures without captures: each acts on the interaction passed as first
// argument, not on the one it was read from. The table therefore holds no reference to itself
// through them.
TablePtr new_(const Value& id, const TablePtr& config) {
    auto interaction = Table::make({{"id", id}, {"config", Value(config)}});
    interaction->set("usageData", Value(QKInteractionUsageData::new_(id)));
    interaction->set("init", Value(Function([](const Values& a) -> Values {
                         init(asTable(arg(a, 0)), hubOf(arg(a, 1)["notificationCenter"]));
                         return {};
                     })));
    interaction->set(
        "criteriaAreMet",
        Value(Function([](const Values& a) -> Values { return {Value(criteriaAreMet(asTable(arg(a, 0))))}; })));
    interaction->set("performAction", Value(Function([](const Values& a) -> Values {
                         performAction(asTable(arg(a, 0)), asTable(arg(a, 1)));
                         return {};
                     })));
    interaction->set("reset",
                     Value(Function([](const Values& a) -> Values { return {Value(reset(asTable(arg(a, 0))))}; })));
    return interaction;
}

// Builds the whole listener table first and registers it once, with the interaction as observer.
// criteriaOf raises before anything is stored or registered, so a rule without criteria leaves the
// hub untouched.
void init(const TablePtr& interaction, const QKNotificationPtr& center) {
    if (!interaction) throw Error("QKInteraction: init needs an interaction");
    auto listeners = Table::make();
    for (const auto& [name, criterion] : criteriaOf(interaction)->entries()) {
        const Value signalName = name;
        // Read once here and captured, so a later change of the criterion's update in the
        // configuration does not reach a listener already made. Condition and reset are looked up
        // at each call instead.
        const Value update = criterion["update"];
        // Called as an observer's method: (interaction, hub, payload ...).
        listeners->set(name, Value(Function([signalName, update](const Values& a) -> Values {
                           if (!update.isFunction()) return {};
                           Values args{arg(a, 0)["usageData"], signalName};
                           // Skips the interaction and the hub: a signal posted with payload 5
                           // calls update(usageData, signalName, 5).
                           for (std::size_t i = 2; i < a.size(); ++i) args.push_back(a[i]);
                           update.asFunction()(args);
                           return {};
                       })));
    }
    interaction->set("notificationListener", Value(listeners));
    center->register_(Value(listeners), Value(interaction));
}

bool criteriaAreMet(const TablePtr& interaction) {
    const Value usageData = interaction->get("usageData");
    for (const auto& [name, criterion] : criteriaOf(interaction)->entries()) {
        const Value condition = criterion["condition"];
        // A criterion without a condition only records and cannot block the rule.
        if (!condition.isFunction()) continue;
        Values answer = condition.asFunction()({usageData, name, criterion["target"]});
        // The first condition that answers nothing, nil or false settles the result, and the
        // remaining ones are not called.
        if (answer.empty() || !answer[0].truthy()) return false;
    }
    return true;
}

void performAction(const TablePtr& interaction, const TablePtr& givenParams) {
    const TablePtr config = configOf(interaction);
    const Value action = config ? config->get("action") : Value();
    // Without an action table nothing runs, neither beforeAction nor afterAction.
    if (!action.isTable()) return;
    if (Value before = config->get("beforeAction"); before.isFunction()) before.asFunction()({Value(interaction)});

    // A given table is used as it is, not copied, so the defaults filled in next land in the
    // caller's own table.
    TablePtr params = givenParams ? givenParams : Table::make();
    if (Value defaults = action["params"]; defaults.isTable()) QKTable::insertDefaultKeys(params, defaults.asTable());
    const Value path = action["config"];
    // Read after the defaults are filled in, so the action's own params can supply the stack as
    // well as the caller.
    const Value stack = params->get("contentStack");
    if (!stack.isNil()) {
        // Called as a method, with the stack itself as first argument, then the module path and
        // the parameters.
        Value push = fieldOf(stack, "pushContentAndStart");
        if (!push.isFunction())
            throw Error("QKInteraction: the content stack of the parameters has no pushContentAndStart");
        push.asFunction()({stack, path, Value(params)});
    } else {
        // Without a stack the path names a module, whose "new" receives the parameters alone; its
        // result is not kept.
        Value module = QKRequire::globalRequire(path.toString());
        Value make = fieldOf(module, "new");
        if (!make.isFunction()) throw Error("QKInteraction: the action module '" + path.toString() + "' has no new");
        make.asFunction()({Value(params)});
    }

    // Reached only when the action went through: an error raised above leaves afterAction
    // uncalled, so what it would record is not recorded.
    if (Value after = config->get("afterAction"); after.isFunction()) after.asFunction()({Value(interaction)});
}

// Criteria without a reset function keep their record. The listeners stay registered, so counting
// goes on from the cleared state.
bool reset(const TablePtr& interaction) {
    const Value usageData = interaction->get("usageData");
    for (const auto& [name, criterion] : criteriaOf(interaction)->entries()) {
        const Value resetFunction = criterion["reset"];
        if (resetFunction.isFunction()) resetFunction.asFunction()({usageData, name});
    }
    return true;
}

Value makeModule() {
    return Value(Table::make({{"new", Value(Function([](const Values& a) -> Values {
                                   return {Value(new_(arg(a, 0), asTable(arg(a, 1))))};
                               }))}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKInteraction
