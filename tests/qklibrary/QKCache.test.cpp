/*
 * Checks pools of reusable objects: a pool is a table with a size limit that takes objects in and
 * hands them back in the order they came. The first tests work on a pool directly, the third on
 * pools kept under an id in an owner table, and the last calls the same operations through the
 * module and through the pool's own functions.
 */
#include "qklibrary/QKCache.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class CacheTest : public EngineTest {};

TEST_F(CacheTest, APoolHoldsUpToItsSizeOnceEachAndGivesBackOldestFirst) {
    const TablePtr pool = QKCache::newCache(Value(), 2);
    const TablePtr a = Table::make(), b = Table::make(), c = Table::make();
    EXPECT_TRUE(QKCache::addObjectToCache(pool, Value(a)));
    EXPECT_TRUE(QKCache::addObjectToCache(pool, Value(b)));
    // The pool's size is 2, so a and b fill it and c is refused. Adding a again still answers
    // true, which means that the search for a held object comes before the check for room.
    EXPECT_FALSE(QKCache::addObjectToCache(pool, Value(c))) << "full";
    EXPECT_TRUE(QKCache::addObjectToCache(pool, Value(a))) << "held already";
    EXPECT_EQ(pool->get("objects").asTable()->length(), 2u) << "not added twice";
    EXPECT_EQ(QKCache::getObjectFromCache(pool), Value(a));
    EXPECT_EQ(QKCache::getObjectFromCache(pool), Value(b));
    EXPECT_TRUE(QKCache::getObjectFromCache(pool).isNil());
}

TEST_F(CacheTest, CleaningUpCallsTheFunctionOldestFirstThenEmpties) {
    const TablePtr pool = QKCache::newCache(Value(), 5);
    for (int i = 1; i <= 3; ++i) QKCache::addObjectToCache(pool, i);
    std::vector<double> seen;
    // The callback writes to a local by reference, which is fine because it is only used while
    // cleanupCache runs.
    QKCache::cleanupCache(pool, Function::fromVoid([&](const Values& a) { seen.push_back(arg(a, 0).asNumber()); }));
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(QKCache::getObjectFromCache(pool).isNil());
}

TEST_F(CacheTest, OwnersKeepPoolsById) {
    const TablePtr owner = Table::make();
    QKCache::addCaches(Value(owner));
    ASSERT_TRUE(owner->get("caches").isTable());
    for (const char* op : {"addCacheForId", "getCacheForId", "getObjectFromCacheId", "addObjectToCacheId",
                           "cleanupCacheId", "cleanupAllCaches"}) {
        EXPECT_TRUE(owner->get(op).isFunction()) << op;
    }
    // Asking for an unknown id creates its pool, with a default size of 10. The next call must
    // find that same table and not make another.
    const TablePtr made = QKCache::getCacheForId(Value(owner), "cards");
    EXPECT_EQ(made->get("size"), Value(10));
    EXPECT_EQ(QKCache::getCacheForId(Value(owner), "cards"), made);

    QKCache::addObjectToCacheId(Value(owner), "cards", 1);
    // Adding a pool under a used id replaces it, and the object put in just before goes with the
    // old pool.
    const TablePtr replaced = QKCache::addCacheForId(Value(owner), "cards", 3);
    EXPECT_NE(replaced, made);
    EXPECT_TRUE(QKCache::getObjectFromCacheId(Value(owner), "cards").isNil())
        << "the old pool and its objects are gone";

    QKCache::addObjectToCacheId(Value(owner), "cards", 1);
    QKCache::addObjectToCacheId(Value(owner), "cards", 2);
    // No pool was made for "chips", so this add has to create it. The cleanup below then makes 2
    // calls for "cards" and 1 for "chips", 3 in all.
    QKCache::addObjectToCacheId(Value(owner), "chips", 3);
    int calls = 0;
    QKCache::cleanupAllCaches(Value(owner), Function::fromVoid([&](const Values&) { ++calls; }));
    EXPECT_EQ(calls, 3);
    QKCache::cleanupCacheId(Value(owner), "none", {});  // no pool: nothing
}

TEST_F(CacheTest, TheModuleAndThePoolsOperationsTakeTheirOwnerFirst) {
    QKCache::defineModule("qklibrary.");
    const Value module = QKRequire::globalRequire("qklibrary.QKCache");
    // The nil stands in the owner's place and the 1 is the size, so "x" fills the pool and "y" is
    // refused.
    const Value pool = arg(module["newCache"].asFunction().call(Value(), 1), 0);
    ASSERT_TRUE(pool.isTable());
    EXPECT_EQ(arg(pool["addObjectToCache"].asFunction().call(pool, "x"), 0), Value(true));
    EXPECT_EQ(arg(module["addObjectToCache"].asFunction().call(pool, "y"), 0), Value(false));
    EXPECT_EQ(arg(pool["getObjectFromCache"].asFunction().call(pool), 0), Value("x"));
}

}  // namespace
}  // namespace qk
