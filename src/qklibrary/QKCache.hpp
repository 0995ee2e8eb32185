#pragma once

// Bounded pools of reusable objects, kept by their owners under ids.
//
// A pool is a table {objects (a list, oldest first), size (the most it holds)} with the operations
// `addObjectToCache`, `getObjectFromCache` and `cleanupCache` as fields, called with the pool first.
// `addCaches` gives an owner (a table or a display object) an empty `caches` table of pools by id
// and the six per-owner operations, called with the owner first. Every function is also a field of
// the module, registered under libPath .. "QKCache"; the game entry binds it to the global QKCache.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKCache {

inline constexpr const char* kModuleName = "QKCache";
inline constexpr double kDefaultSize = 10;

// A new empty pool of that size (the owner is not used).
TablePtr newCache(const Value& owner, double size);
// True when the object is in the pool already; false when the pool is full; otherwise appends it
// and answers true.
bool addObjectToCache(const TablePtr& pool, const Value& object);
// Removes and answers the oldest object; nil when the pool is empty.
Value getObjectFromCache(const TablePtr& pool);
// Calls `function` (when given) on each object, oldest first, then empties the pool.
void cleanupCache(const TablePtr& pool, const Function& function = {});

void addCaches(const Value& owner);
// A new pool under the id, replacing the one there.
TablePtr addCacheForId(const Value& owner, const Value& id, double size = kDefaultSize);
// The pool under the id; a new pool of 10 (kept under the id) when there is none.
TablePtr getCacheForId(const Value& owner, const Value& id);
bool addObjectToCacheId(const Value& owner, const Value& id, const Value& object);
Value getObjectFromCacheId(const Value& owner, const Value& id);
// Nothing when the id has no pool.
void cleanupCacheId(const Value& owner, const Value& id, const Function& function = {});
void cleanupAllCaches(const Value& owner, const Function& function = {});

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKCache
