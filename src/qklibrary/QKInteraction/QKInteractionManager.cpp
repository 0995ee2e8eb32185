/*
 * Keeps one set of rules per engine loop and runs them by id. state() makes that set on first use
 * and fills it from the config module through addInteraction(), the same path that later additions
 * take. perform() and reset() look the rule up with find() and leave the work to QKInteraction.
 * The module table exposes the same live `interactions` table and centre, so native and module
 * callers see one another's changes.
 */
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"

#include "platform/Log.hpp"
#include "platform/system/Loop.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKInteraction/QKInteraction.hpp"
#include "qklibrary/QKInteraction/QKInteractionCenter.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKInteractionManager {

namespace {

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    QKNotificationPtr center = QKInteractionCenter::new_();
    TablePtr interactions = Table::make();
    TablePtr module;
};

std::shared_ptr<State> state() {
    auto s = kernel::perLoop<State>(kernel::loop());
    if (!s->loaded) {
        // Set before the config is required, so that a call back into state() during loading gets
        // the partly filled state instead of starting the load again.
        s->loaded = true;
        Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
        Value rules = config["interactions"];
        if (rules.isTable()) {
            for (const auto& [id, rule] : rules.asTable()->entries())
                addInteraction(id, rule.isTable() ? rule.asTable() : nullptr);
        }
    }
    return s;
}

TablePtr find(const Value& id) {
    Value interaction = state()->interactions->get(id);
    if (interaction.isTable()) return interaction.asTable();
    logInfo(formatArgs("QKInteractionManager :: WARNING :: no such interaction \"%s\".", id));
    return nullptr;
}

}  // namespace

void load() { state(); }
QKNotificationPtr notificationCenter() { return state()->center; }
TablePtr interactions() { return state()->interactions; }

TablePtr addInteraction(const Value& id, const TablePtr& config) {
    if (id.isNil()) throw Error("QKInteractionManager: addInteraction needs an id");
    // Taken straight from perLoop because state() calls this function while it loads. A rule added
    // before the first state() call therefore precedes the configured ones, and a configured rule
    // of the same id replaces it; call load() first to have the added rule win.
    auto s = kernel::perLoop<State>(kernel::loop());
    TablePtr interaction = QKInteraction::new_(id, config);
    // Stored before init, so whatever init triggers can already find the rule by its id.
    s->interactions->set(id, Value(interaction));
    QKInteraction::init(interaction, s->center);
    return interaction;
}

bool perform(const Value& id, const TablePtr& params) {
    TablePtr interaction = find(id);
    // True means that the criteria held and the action was called; what the action itself achieved
    // is not reported.
    if (!interaction || !QKInteraction::criteriaAreMet(interaction)) return false;
    QKInteraction::performAction(interaction, params);
    return true;
}

void reset(const Value& id) {
    if (TablePtr interaction = find(id)) QKInteraction::reset(interaction);
}

Value makeModule() {
    auto s = state();
    // The table is cached in the loop's state, so repeated calls on one engine hand out the same
    // table.
    if (s->module) return Value(s->module);
    auto m = Table::make({{"interactions", Value(s->interactions)}, {"notificationCenter", Value(s->center)}});
    // Called as methods of the manager.
    m->set("init", Value(Function([](const Values&) -> Values {
               load();
               return {};
           })));
    // Argument 0 is the manager itself: in manager:addInteraction("rate", {}) the id is argument 1
    // and the config argument 2. A config that is no table is passed on as null.
    m->set("addInteraction", Value(Function([](const Values& a) -> Values {
               return {Value(addInteraction(arg(a, 1), arg(a, 2).isTable() ? arg(a, 2).asTable() : nullptr))};
           })));
    m->set("perform", Value(Function([](const Values& a) -> Values {
               return {Value(perform(arg(a, 1), arg(a, 2).isTable() ? arg(a, 2).asTable() : nullptr))};
           })));
    m->set("reset", Value(Function([](const Values& a) -> Values {
               reset(arg(a, 1));
               return {};
           })));
    s->module = m;
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKInteractionManager
