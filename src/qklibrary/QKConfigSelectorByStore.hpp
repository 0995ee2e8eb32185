#pragma once

// Which store the build is for, from the store flags of the global `QKStore` (apple, google, amazon,
// microsoft, in that order; the last one set wins), chosen once per run when the module is first
// used, and the per-store entries of tables.

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKConfigSelectorByStore {

struct StoreChoice {
    std::optional<std::string> current;
    bool multipleStoresDetected = false;
};
// The choice a set of store flags makes.
StoreChoice chooseStore(const TablePtr& storeFlags);

// The current store's name, or nothing when no flag is set.
std::optional<std::string> getCurrentStore();
bool getMultipleStoresDetected();

// The table's entry for the current store: under the mapping's key for that store when the mapping
// has one, otherwise under the store's name. Nil when no store is set.
Value indexTable(const TablePtr& table, const TablePtr& mapping = nullptr);
Value indexTable(const TablePtr& table, const TablePtr& mapping, const std::optional<std::string>& store);

// `defaultMappings`: {ads, analytics, gtm}, each store -> key.
const TablePtr& defaultMappings();

}  // namespace qk::QKConfigSelectorByStore
