/*
 * Shows a native alert built from a parameter table and runs the action record that matches the
 * answer. new_ collects labels and entries in parallel, hands both to the alert and returns; the
 * callback later passes the chosen entry to runAction. Texts go through the localisation lookup
 * first, falling back to the key itself.
 */
#include "qklibrary/QKFeedbackDialogue.hpp"

#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKFeedbackDialogue {
namespace {

// Nil gives an empty text, and another value that is no text is printed as it is; only a non-empty
// text is looked up as a key.
std::string localised(const Value& key, const Value& options = {}) {
    if (!key.isString() || key.asString().empty()) return key.isNil() ? std::string() : key.toString();
    return QKI18n::translate(key, options.isTable() ? options.asTable() : nullptr).stringOr(key.asString());
}

}  // namespace

void runAction(const Value& entry) {
    if (!entry.isTable()) return;
    const Value config = entry["config"];
    const Value params = entry["params"];
    // A function is tried before a module name, and any other `config` ends the action silently.
    if (config.isFunction()) {
        config.asFunction().call(params);
        return;
    }
    if (!config.isString()) return;
    const Value module = QKRequire::globalRequire(config.asString());
    // A module that did not load as a table takes the same path as one without `new`: a warning
    // and no call.
    const Value make = module.isTable() ? module["new"] : Value();
    if (!make.isFunction()) {
        logWarning("QKFeedbackDialogue: the module " + config.asString() + " has no new");
        return;
    }
    make.asFunction().call(params);
}

bool new_(const TablePtr& given) {
    const TablePtr params = given ? given : Table::make();
    const Value actions = params->get("actions");
    std::vector<std::string> labels;
    std::vector<Value> entries;
    if (actions.isTable()) {
        const TablePtr list = actions.asTable();
        // The list ends at the first nil, so an entry after a gap gets no button. Labels and
        // entries grow together, which keeps button n matched to entries[n - 1].
        for (std::size_t i = 1; !list->get(Value(static_cast<double>(i))).isNil(); ++i) {
            const Value entry = list->get(Value(static_cast<double>(i)));
            entries.push_back(entry);
            labels.push_back(localised(entry["buttonLabel"]));
        }
    }
    const Value cancel = actions.isTable() ? actions["cancel"] : Value();
    Native* native = Native::current();
    // Without a native layer nothing is shown and no action runs, yet the answer is still true.
    if (!native) {
        logWarning("QKFeedbackDialogue: no native alerts");
        return true;
    }
    native->alerts().show(localised(params->get("title")),
                          localised(params->get("message"), params->get("messageOptions")), labels,
                          [entries, cancel](const AlertAnswer& answer) {
                              if (answer.action == AlertAnswer::Action::Cancelled) {
                                  runAction(cancel);
                                  return;
                              }
                              // Button indices start at 1: with two entries, answer 2 runs
                              // entries[1], while 0 or 3 runs nothing.
                              if (answer.index >= 1 && static_cast<std::size_t>(answer.index) <= entries.size())
                                  runAction(entries[static_cast<std::size_t>(answer.index) - 1]);
                          });
    return true;
}

Value makeModule() {
    return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                   return Value(new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                               })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKFeedbackDialogue
