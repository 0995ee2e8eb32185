/*
 * Loads a level export through the module loader and finishes it in place: references to globals
 * in its properties are replaced by their values, and links given as pairs of ids become lists of
 * items on both ends. readFile does this once per export table and run, remembering finished
 * tables in ReaderState. Exports that cannot be loaded give a warning and nil, and a bad link is
 * skipped with a warning.
 */
#include "qklibrary/QKDameReader.hpp"

#include <cmath>

#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKDameReader {

namespace {

// The exports linked in this run, held weakly: the loader owns them.
struct ReaderState {
    explicit ReaderState(Loop&) {}
    // Weak keys let an entry go with its export; a later load that yields a new table is then
    // linked afresh.
    TablePtr linked = Table::makeWeak(Table::Weakness::Keys);
};

std::shared_ptr<ReaderState> state() { return kernel::perLoop<ReaderState>(kernel::loop()); }

TablePtr tableIn(const Value& value) { return value.isTable() ? value.asTable() : nullptr; }

// A property written as {"global": "<name>"} takes that global's value, or goes when it is unset.
void resolveGlobals(const TablePtr& properties) {
    if (!properties) return;
    for (const auto& [key, value] : properties->entries()) {
        const TablePtr reference = tableIn(value);
        if (!reference) continue;
        const auto entries = reference->entries();
        // Only a table with exactly this one entry is a reference; one with a second key stays
        // ordinary data. Tables nested deeper are not searched.
        if (entries.size() != 1 || entries[0].first != Value(kGlobalReferenceKey) || !entries[0].second.isString())
            continue;
        properties->set(key, QKGlobals::get(entries[0].second.asString()));
    }
}

// An id usable as a table key: nil and NaN name nothing.
bool isUsableId(const Value& id) { return !id.isNil() && !(id.isNumber() && std::isnan(id.asNumber())); }

void appendTo(const TablePtr& item, const char* field, const TablePtr& other) {
    TablePtr list = tableIn(item->get(field));
    if (!list) {
        // Linked items point at each other through linksTo and linksFrom, so the lists hold them
        // weakly; the layers are what keep the items alive.
        list = Table::makeWeak(Table::Weakness::Values);
        item->set(field, Value(list));
    }
    list->append(Value(other));
}

void link(const std::string& moduleName, const TablePtr& group) {
    resolveGlobals(tableIn(group->get("properties")));
    // The index covers all layers before any link is read, so a link may join items of different
    // layers.
    const TablePtr index = Table::make();
    if (const TablePtr layers = tableIn(group->get("layers"))) {
        for (const Value& layerValue : layers->listValues()) {
            const TablePtr layer = tableIn(layerValue);
            if (!layer) continue;
            resolveGlobals(tableIn(layer->get("properties")));
            const TablePtr items = tableIn(layer->get("items"));
            if (!items) continue;
            for (const Value& itemValue : items->listValues()) {
                const TablePtr item = tableIn(itemValue);
                if (!item) continue;
                resolveGlobals(tableIn(item->get("properties")));
                const Value id = item->get("linkId");
                // If two items share an id, the later one replaces the earlier, and links to that
                // id reach only the later.
                if (isUsableId(id)) index->set(id, itemValue);
            }
        }
    }
    const TablePtr links = tableIn(group->get("links"));
    if (!links) return;
    const Values all = links->listValues();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Value from = all[i]["from"], to = all[i]["to"];
        const TablePtr source = isUsableId(from) ? tableIn(index->get(from)) : nullptr;
        const TablePtr target = isUsableId(to) ? tableIn(index->get(to)) : nullptr;
        // Both ends are checked before either list is touched, so a skipped link leaves no half
        // connection behind.
        if (!source || !target) {
            // The number in the message counts from one, so the first link is link 1.
            logWarning(formatArgs("QKDameReader: %s: link %d from %s to %s names an id no item carries; skipped",
                                  moduleName, static_cast<double>(i + 1), from.toString(), to.toString()));
            continue;
        }
        appendTo(source, "linksTo", target);
        appendTo(target, "linksFrom", source);
    }
}

}  // namespace

Value readFile(const std::string& moduleName) {
    Value loaded;
    try {
        loaded = QKRequire::globalRequire(moduleName);
    } catch (const Error& e) {
        logWarning(formatArgs("QKDameReader: no export '%s': %s", moduleName, e.what()));
        return {};
    }
    const TablePtr group = tableIn(loaded);
    if (!group) {
        logWarning(formatArgs("QKDameReader: no export '%s'", moduleName));
        return {};
    }
    auto s = state();
    // Linking again would append every item a second time: an export with one link, read twice,
    // would show two entries in linksTo.
    if (s->linked->has(loaded)) return loaded;
    s->linked->set(loaded, true);
    link(moduleName, group);
    return loaded;
}

Value makeModule() {
    auto module = Table::make();
    module->set("readFile", Function::fromValue([](const Values& a) {
                    const Value& name = arg(a, 0);
                    // A name that is not text raises an error, unlike an export that cannot be
                    // loaded, which gives nil.
                    if (!name.isString()) throw badArgumentType(1, "readFile", "string", name);
                    return readFile(name.asString());
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKDameReader
