/*
 * Hands out usage records that live inside one in-memory table and writes that table out as a
 * whole. state() reads the stored table on first use and registers a system listener that saves on
 * suspend and exit. Because new_() returns the record itself, whatever is written to its `data` is
 * part of the next save() without being handed back.
 */
#include "qklibrary/QKInteraction/QKInteractionUsageData.hpp"

#include "platform/Engine.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk::QKInteractionUsageData {

namespace {

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    TablePtr data = Table::make();
    Function systemListener;
};

std::shared_ptr<State> state() {
    auto s = kernel::perLoop<State>(kernel::loop());
    if (!s->loaded) {
        // Set first so the read and the listener registration happen once per loop; a second
        // listener would save twice for each event.
        s->loaded = true;
        // With nothing to read, the empty table made with the state stays in use.
        if (TablePtr stored = QKTableToDisk::read(kFileName)) s->data = stored;
        // The listener reaches the data through the run's state, so it never keeps a run alive.
        s->systemListener = Function::fromVoid([](const Values& a) {
            const Value type = arg(a, 0)["type"];
            // A failed save is reported by the table store; the data stays in memory for the next one.
            if (type == Value("applicationExit") || type == Value("applicationSuspend")) static_cast<void>(save());
        });
        kernel::runtime().addEventListener("system", s->systemListener);
    }
    return s;
}

}  // namespace

void load() { state(); }

TablePtr usageData() { return state()->data; }

TablePtr new_(const Value& interactionId) {
    const TablePtr data = usageData();
    Value record = data->get(interactionId);
    if (!record.isTable()) {
        record = Value(Table::make());
        // The new record must go into the shared table, or what is recorded in it would never be
        // saved. Two calls for the id "rate" return two outer tables whose `data` is the same
        // record.
        data->set(interactionId, record);
    }
    return Table::make({{"data", record}});
}

// Going through usageData() loads the stored table first, so a save as the very first call does
// not write an empty table over existing records.
bool save() { return QKTableToDisk::write(usageData(), kFileName); }

Value makeModule() {
    auto m = Table::make();
    m->set("new", Value(Function([](const Values& a) {
               const Value interaction = arg(a, 0)["interaction"];
               const Value id = interaction.isTable() ? interaction["id"] : Value();
               if (id.isNil()) throw Error("QKInteractionUsageData: new needs {interaction} with an id");
               return Values{Value(new_(id))};
           })));
    m->set("save", Value(Function([](const Values&) { return Values{Value(save())}; })));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) {
        load();
        return makeModule();
    });
}

}  // namespace qk::QKInteractionUsageData
