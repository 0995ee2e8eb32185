/*
 * Keeps reusable objects in size-limited lists and lets a table or display object carry such lists
 * by id. The owner functions find the owner's `caches` table and the pool under the id, then hand
 * over to the pool functions, so the size limit and the duplicate check stand in one place. Script
 * wrappers for both layers sit in two shared tables, from which newCache, addCaches and makeModule
 * take their fields.
 */
#include "qklibrary/QKCache.hpp"

#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKCache {

namespace {

void setField(const Value& owner, const char* name, Value value) {
    if (owner.isTable()) {
        owner.asTable()->set(name, std::move(value));
    } else if (auto object = owner.as<DisplayObject>()) {
        object->setProperty(name, value);
    } else {
        throw Error(std::string("QKCache: cannot give ") + name + " to " + owner.toString() +
                    " (a table or a display object expected)");
    }
}

TablePtr cachesOf(const Value& owner) {
    const Value caches = fieldOf(owner, "caches");
    if (caches.isTable()) return caches.asTable();
    // Also happens on a mere lookup, so the owner functions work without addCaches, and even
    // cleanupAllCaches leaves an empty `caches` on an owner that had none.
    auto made = Table::make();
    setField(owner, "caches", Value(made));
    return made;
}

TablePtr objectsOf(const TablePtr& pool) {
    const Value objects = pool->get("objects");
    if (objects.isTable()) return objects.asTable();
    auto made = Table::make();
    // Stored back into the pool, since otherwise an object appended to the new list would be lost
    // after the call.
    pool->set("objects", Value(made));
    return made;
}

TablePtr poolArg(const Values& a, std::size_t i) {
    if (!arg(a, i).isTable()) throw Error("QKCache: a pool (table) expected, got " + arg(a, i).toString());
    return arg(a, i).asTable();
}

// An argument that is no function becomes an empty Function, which cleanupCache takes as "no
// callback" rather than an error.
Function functionArg(const Values& a, std::size_t i) {
    return arg(a, i).isFunction() ? arg(a, i).asFunction() : Function();
}

// Only nil takes the fallback; other values that are no numbers throw. Zero and negative sizes
// pass, and such a pool refuses every object, because its length of 0 already reaches the size.
double sizeArg(const Value& v, double fallback) {
    if (v.isNil()) return fallback;
    if (!v.isNumber()) throw Error("QKCache: a pool size must be a number, got " + v.toString());
    return v.asNumber();
}

const TablePtr& poolOperations() {
    // Built once and shared: the wrappers hold no state and take the pool from their first
    // argument, so the same function values serve every pool.
    static const TablePtr ops = Table::make(
        {{"addObjectToCache",
          Function::fromValue([](const Values& a) { return Value(addObjectToCache(poolArg(a, 0), arg(a, 1))); })},
         {"getObjectFromCache", Function::fromValue([](const Values& a) { return getObjectFromCache(poolArg(a, 0)); })},
         {"cleanupCache",
          Function::fromVoid([](const Values& a) { cleanupCache(poolArg(a, 0), functionArg(a, 1)); })}});
    return ops;
}

const TablePtr& ownerOperations() {
    static const TablePtr ops = Table::make(
        {{"addCacheForId", Function::fromValue([](const Values& a) {
              return Value(addCacheForId(arg(a, 0), arg(a, 1), sizeArg(arg(a, 2), kDefaultSize)));
          })},
         {"getCacheForId",
          Function::fromValue([](const Values& a) { return Value(getCacheForId(arg(a, 0), arg(a, 1))); })},
         {"getObjectFromCacheId",
          Function::fromValue([](const Values& a) { return getObjectFromCacheId(arg(a, 0), arg(a, 1)); })},
         {"addObjectToCacheId", Function::fromValue([](const Values& a) {
              return Value(addObjectToCacheId(arg(a, 0), arg(a, 1), arg(a, 2)));
          })},
         {"cleanupCacheId",
          Function::fromVoid([](const Values& a) { cleanupCacheId(arg(a, 0), arg(a, 1), functionArg(a, 2)); })},
         {"cleanupAllCaches",
          Function::fromVoid([](const Values& a) { cleanupAllCaches(arg(a, 0), functionArg(a, 1)); })}});
    return ops;
}

}  // namespace

TablePtr newCache(const Value&, double size) {
    auto pool = Table::make({{"objects", Table::make()}, {"size", size}});
    for (const auto& [name, op] : poolOperations()->entries()) pool->set(name, op);
    return pool;
}

bool addObjectToCache(const TablePtr& pool, const Value& object) {
    const TablePtr objects = objectsOf(pool);
    // The duplicate check comes before the size check, so adding a held object to a full pool
    // still answers true. It scans the whole list, so its cost grows with the pool.
    for (const Value& held : objects->listValues()) {
        if (held == object) return true;
    }
    // With size 2 and two objects held, 2 >= 2 refuses a third. A pool whose `size` is no number
    // is held to the default of 10.
    if (static_cast<double>(objects->length()) >= pool->get("size").numberOr(kDefaultSize)) return false;
    objects->append(object);
    return true;
}

Value getObjectFromCache(const TablePtr& pool) {
    const TablePtr objects = objectsOf(pool);
    if (objects->length() == 0) return Value();
    // Lists count from 1 and appends go to the end, so after adding A and then B the first call
    // gives A.
    return objects->remove(1);
}

void cleanupCache(const TablePtr& pool, const Function& function) {
    const TablePtr objects = objectsOf(pool);
    if (function) {
        for (const Value& object : objects->listValues()) function.call(object);
    }
    // Replaced only after the callbacks, so an object that a callback adds to this pool is dropped
    // too, and a callback that throws leaves the pool filled.
    pool->set("objects", Value(Table::make()));
}

void addCaches(const Value& owner) {
    // Replaces any `caches` already there, so a second call drops the owner's pools without
    // running a cleanup function on their objects.
    setField(owner, "caches", Value(Table::make()));
    for (const auto& [name, op] : ownerOperations()->entries()) setField(owner, name.asString().c_str(), op);
}

TablePtr addCacheForId(const Value& owner, const Value& id, double size) {
    auto pool = newCache(owner, size);
    cachesOf(owner)->set(id, Value(pool));
    return pool;
}

TablePtr getCacheForId(const Value& owner, const Value& id) {
    const Value pool = cachesOf(owner)->get(id);
    if (pool.isTable()) return pool.asTable();
    return addCacheForId(owner, id, kDefaultSize);
}

bool addObjectToCacheId(const Value& owner, const Value& id, const Value& object) {
    // An unknown id gets a pool of the default size first, so false here means a full pool, not a
    // missing one.
    return addObjectToCache(getCacheForId(owner, id), object);
}

Value getObjectFromCacheId(const Value& owner, const Value& id) { return getObjectFromCache(getCacheForId(owner, id)); }

void cleanupCacheId(const Value& owner, const Value& id, const Function& function) {
    // Looks the id up directly, because getCacheForId would create a pool just to empty it.
    const Value pool = cachesOf(owner)->get(id);
    if (pool.isTable()) cleanupCache(pool.asTable(), function);
}

void cleanupAllCaches(const Value& owner, const Function& function) {
    for (const auto& [id, pool] : cachesOf(owner)->entries()) {
        // The pools stay under their ids with their sizes; only their objects go.
        if (pool.isTable()) cleanupCache(pool.asTable(), function);
    }
}

Value makeModule() {
    auto module = Table::make();
    module->set("newCache", Value(Function::fromValue([](const Values& a) {
                    return Value(newCache(arg(a, 0), sizeArg(arg(a, 1), kDefaultSize)));
                })));
    module->set("addCaches", Value(Function::fromVoid([](const Values& a) { addCaches(arg(a, 0)); })));
    // These are the same function values that pools and owners carry, so calling through the
    // module or through the field does the same work.
    for (const auto& [name, op] : poolOperations()->entries()) module->set(name, op);
    for (const auto& [name, op] : ownerOperations()->entries()) module->set(name, op);
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKCache
