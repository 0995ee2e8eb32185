/*
 * Exercises views laid over a table: read-only ones, and ones whose read and write rules the
 * caller supplies. Most cases keep the wrapped table next to the view, so that a read, a walk or a
 * copy through the view can be compared with the table itself. Writes go in through the view or a
 * copy of it, and the wrapped table is then checked to be unchanged. Nested tables come out of a
 * read-only view wrapped again, so equality between tables is tested on what the views wrap.
 */
#include "qklibrary/QKTableProxy.hpp"

#include <gtest/gtest.h>

#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNonStandardTableUtil.hpp"
#include "support/CycleBreaker.hpp"

namespace qk {
namespace {

// Keeps the pairs in visiting order, so two walks can be compared position by position. The
// callback returns true to keep the walk going.
std::vector<std::pair<Value, Value>> walk(const TablePtr& t) {
    std::vector<std::pair<Value, Value>> out;
    QKNonStandardTableUtil::forEachPair(t, [&](const Value& k, const Value& v) {
        out.emplace_back(k, v);
        return true;
    });
    return out;
}

TEST(ReadOnlyView, ReadsThroughWrapsNestedTablesAndDropsWrites) {
    auto inner = Table::make({{"b", 1}});
    auto table = Table::make({{"a", Value(inner)}, {"n", 5}});
    TablePtr view = QKTableProxy::newReadOnly(table);

    struct Case {
        const char* name;
        bool debug;
        bool warns;
    };
    // Both passes share one table, so the second also depends on the first having changed nothing:
    // "n" must still be 5 and the inner table must still lack "c".
    for (const Case c : {Case{"debug builds warn", true, true}, Case{"release builds are silent", false, false}}) {
        kernel::ScopedDebug debug(c.debug);
        ScopedLogCapture log;
        Value a = view->get("a");
        ASSERT_TRUE(a.isTable()) << c.name;
        EXPECT_TRUE(QKTableProxy::isReadOnly(a.asTable())) << c.name;
        EXPECT_EQ(a["b"], Value(1)) << c.name;
        // This write goes through the nested view, and its key is the one in the warning checked
        // below, which shows that the rule reaches below the top level.
        a.asTable()->set("c", 2);
        view->set("n", 6);
        EXPECT_TRUE(a["c"].isNil()) << c.name;
        EXPECT_TRUE(inner->get("c").isNil()) << c.name << ": the wrapped table is unchanged";
        EXPECT_EQ(table->get("n"), Value(5)) << c.name;
        EXPECT_EQ(log.contains("WARNING : QKTableProxy : trying to modify a read-only table at key\tc\t."), c.warns)
            << c.name;
    }
    // Every read of a table gives a new view of the same table.
    Value first = view->get("a");
    Value second = view->get("a");
    // Tables compare by identity here, so two views of one table are unequal. Code that compares
    // tables read from a view has to unwrap them first.
    EXPECT_NE(first, second);
    EXPECT_EQ(QKTableProxy::wrapped(first.asTable()), inner);
    EXPECT_EQ(QKTableProxy::wrapped(second.asTable()), inner);
}

TEST(ReadOnlyView, WalksLikeItsTableWithTableValuesAsViews) {
    auto table = Table::list({"x", Value(Table::make({{"k", "v"}})), "z"});
    table->set("name", "list");
    TablePtr view = QKTableProxy::newReadOnly(table);
    // The length is 3 for "x", the nested table and "z"; the string key "name" is walked but not
    // counted.
    EXPECT_EQ(QKNonStandardTableUtil::generalLen(view), 3u);
    EXPECT_EQ(view->length(), 3u);
    auto walked = walk(view);
    auto plain = walk(table);
    // This has to stop the test on failure, since the loop below indexes both vectors by the size
    // of one.
    ASSERT_EQ(walked.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(walked[i].first, plain[i].first);
        if (plain[i].second.isTable()) {
            ASSERT_TRUE(walked[i].second.isTable());
            EXPECT_TRUE(QKTableProxy::isReadOnly(walked[i].second.asTable()));
            EXPECT_EQ(QKTableProxy::wrapped(walked[i].second.asTable()), plain[i].second.asTable());
        } else {
            EXPECT_EQ(walked[i].second, plain[i].second);
        }
    }
    // As a qk::Table it goes wherever its table goes.
    EXPECT_EQ(json::encode(Value(view)), json::encode(Value(table)));
    EXPECT_TRUE(deepEqual(Value(view), Value(table)));
    EXPECT_EQ(view->size(), table->size());
}

TEST(ReadOnlyView, CopiesIntoWritablePlainTablesAndKeepsCycles) {
    auto table = Table::make({{"a", Value(Table::make({{"b", 1}}))}});
    // The table now contains itself, so a copy that did not remember the tables it had already
    // visited would never end.
    table->set("self", Value(table));
    TablePtr view = QKTableProxy::newReadOnly(table);
    test::CycleBreaker cycles;
    cycles.add({table});
    for (TablePtr copy : {QKNonStandardTableUtil::generalTableCopy(view), view->deepcopy()}) {
        // Each copy refers to itself too, so it is registered before an assertion can leave the
        // test.
        cycles.add({copy});
        ASSERT_TRUE(copy);
        EXPECT_FALSE(copy->behaviour()) << "a plain table";
        EXPECT_EQ(copy->get("a")["b"], Value(1));
        EXPECT_EQ(copy->get("self"), Value(copy)) << "the cycle is kept, the walk ends";
        copy->get("a").asTable()->set("b", 2);
        EXPECT_EQ(copy->get("a")["b"], Value(2)) << "the copy takes writes";
    }
    EXPECT_EQ(table->get("a")["b"], Value(1));
}

TEST(TableView, OperationNamesHideTheTablesOwnKeysAndIpairsYieldsGaps) {
    auto table = Table::make({{"next", 5}, {"len", "long"}});
    table->set(1, "one");
    table->set(3, "three");
    table->set(2, "two");
    table->set(2, Value());  // a gap inside the length
    TablePtr view = QKTableProxy::newReadOnly(table);
    // The table holds 5 under "next" and "long" under "len", yet the view answers both with its
    // own functions.
    for (const char* name : {"next", "pairs", "ipairs", "len"}) EXPECT_TRUE(view->get(name).isFunction()) << name;

    std::vector<std::pair<Value, Value>> indexed;
    QKNonStandardTableUtil::forEachIndex(view, [&](const Value& i, const Value& v) {
        indexed.emplace_back(i, v);
        return true;
    });
    ASSERT_EQ(view->length(), 3u);
    ASSERT_EQ(indexed.size(), 3u) << "every index up to the length, the gap too";
    EXPECT_EQ(indexed[0].second, Value("one"));
    EXPECT_TRUE(indexed[1].second.isNil());
    EXPECT_EQ(indexed[2].second, Value("three"));
    // A plain table's ipairs stops at the gap.
    std::size_t plainCount = 0;
    // The callback always returns true, so the count of 1 comes from the gap at index 2 and not
    // from the callback ending the walk.
    QKNonStandardTableUtil::forEachIndex(table, [&](const Value&, const Value&) { return ++plainCount, true; });
    EXPECT_EQ(plainCount, 1u);
}

TEST(TableView, AViewFromNewTakesItsUsersReadAndWriteRules) {
    // Remote configuration's kind of view: the default's keys and types, the remote value when it has
    // the right type.
    auto defaults = Table::make({{"title", "Hello"}, {"count", 3}});
    auto remote = Table::make({{"title", 42}, {"count", 7}});
    std::vector<std::string> written;
    // The read rule compares type names: "title" is 42 against "Hello", so the default wins, while
    // "count" is 7 against 3, so the remote value wins. The write rule notes the key and stores
    // nothing.
    TablePtr view = QKTableProxy::newProxy(
        defaults,
        [remote, defaults](const TablePtr&, const Value& key) {
            Value fallback = defaults->get(key);
            Value value = remote->get(key);
            return value.typeName() == fallback.typeName() ? value : fallback;
        },
        [&](const TablePtr&, const Value& key, const Value&) { written.push_back(key.toString()); });
    EXPECT_EQ(view->get("title"), Value("Hello")) << "a remote value of the wrong type is not taken";
    EXPECT_EQ(view->get("count"), Value(7));
    view->set("count", 1);
    EXPECT_EQ(written, (std::vector<std::string>{"count"}));
    auto walked = walk(view);
    ASSERT_EQ(walked.size(), 2u);
    // The walk takes its keys from the defaults but its values from the read rule, hence 7 and not
    // 3.
    EXPECT_EQ(walked[1], std::make_pair(Value("count"), Value(7)));

    // Without rules a view answers nothing but its operations, and keeps writes in itself.
    TablePtr bare = QKTableProxy::newProxy(defaults);
    EXPECT_TRUE(bare->get("title").isNil());
    bare->set("title", "own");
    EXPECT_EQ(bare->get("title"), Value("own"));
    EXPECT_EQ(defaults->get("title"), Value("Hello"));
}

}  // namespace
}  // namespace qk
