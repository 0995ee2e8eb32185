/*
 * Reduces a table of store flags to one store name, then uses that name, or a key mapped from it,
 * to look up per-store entries in other tables. The choice is kept in per-loop state, and the
 * argument-free getters and the two-argument indexTable answer from it, while chooseStore and the
 * three-argument indexTable depend on their arguments alone.
 */
#include "qklibrary/QKConfigSelectorByStore.hpp"

#include "platform/system/Loop.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk::QKConfigSelectorByStore {

namespace {

constexpr const char* kStores[] = {"apple", "google", "amazon", "microsoft"};

struct SelectorState {
    // The flags are read here, at construction, so flags changed later do not alter the choice.
    explicit SelectorState(Loop&) : choice(chooseStore(QKGlobals::QKStore())) {}
    StoreChoice choice;
};

const StoreChoice& choice() { return kernel::perLoop<SelectorState>(kernel::loop())->choice; }

}  // namespace

StoreChoice chooseStore(const TablePtr& flags) {
    StoreChoice out;
    if (!flags) return out;
    for (const char* store : kStores) {
        if (!flags->get(store).truthy()) continue;
        if (out.current) out.multipleStoresDetected = true;
        // With google and amazon both set, google is stored first, then amazon replaces it with
        // multipleStoresDetected raised.
        out.current = store;
    }
    return out;
}

std::optional<std::string> getCurrentStore() { return choice().current; }
bool getMultipleStoresDetected() { return choice().multipleStoresDetected; }

Value indexTable(const TablePtr& table, const TablePtr& mapping, const std::optional<std::string>& store) {
    if (!table || !store) return {};
    Value key(*store);
    if (mapping) {
        Value mapped = mapping->get(key);
        // A store absent from the mapping keeps its own name as key: with the gtm mapping, apple
        // becomes "appleId" while microsoft stays "microsoft".
        if (!mapped.isNil()) key = mapped;
    }
    return table->get(key);
}

Value indexTable(const TablePtr& table, const TablePtr& mapping) {
    return indexTable(table, mapping, getCurrentStore());
}

const TablePtr& defaultMappings() {
    static const TablePtr mappings = Table::make({
        {"ads",
         Value(Table::make(
             {{"apple", "urliOS"}, {"google", "urlAndroid"}, {"amazon", "urlAmazon"}, {"microsoft", "urlMicrosoft"}}))},
        {"analytics",
         Value(
             Table::make({{"apple", "iOS"}, {"google", "android"}, {"amazon", "amazon"}, {"microsoft", "microsoft"}}))},
        {"gtm", Value(Table::make({{"apple", "appleId"}, {"google", "googleId"}, {"amazon", "amazonId"}}))},
    });
    return mappings;
}

}  // namespace qk::QKConfigSelectorByStore
