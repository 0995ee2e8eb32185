/*
 * Checks the reader of level exports, which fetches a table by module name, replaces references to
 * globals in its properties, and turns the export's list of id pairs into direct linksTo and
 * linksFrom lists on the items. Some tests read prepared samples, others install a small JSON
 * export under a name of their own first. The helpers item() and linked() find an item and write
 * its links as short text, so expected links can be given as strings. Links may form circles, so
 * walking, printing or copying a group needs care to come to an end.
 */
#include "qklibrary/QKDameReader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class DameReaderTest : public EngineTest {
protected:
    // Kept until the fixture ends, so an export stays readable by name and can be read a second
    // time. Behind pointers, the modules stay in place when the vector grows.
    std::vector<std::unique_ptr<QKRequire::ScopedModule>> modules;

    // Installs an export given as JSON under the name and reads it.
    Value readJson(const std::string& name, const std::string& json) {
        auto value = json::decode(json);
        EXPECT_TRUE(value.has_value()) << json;
        modules.push_back(std::make_unique<QKRequire::ScopedModule>(name, *value));
        return QKDameReader::readFile(name);
    }
};

// The item of the group with that linkId (or name), searched in layer and item order.
TablePtr item(const Value& group, const char* field, const Value& key) {
    // The search does not stop at a match, so the last item with the key wins; without a match the
    // result is null.
    TablePtr found;
    for (const Value& layer : group["layers"].asTable()->listValues()) {
        // A layer may come without items, and listing a value that is no table would fail.
        if (!layer["items"].isTable()) continue;
        for (const Value& it : layer["items"].asTable()->listValues())
            if (it[field] == key) found = it.asTable();
    }
    return found;
}

// The `field` (of linked items) written as the list of those items' `by` values.
std::string linked(const TablePtr& it, const char* list, const char* by) {
    // "-" stands for a list that is absent, which the tests need to tell apart from an empty one.
    const Value l = it->get(list);
    if (!l.isTable()) return "-";
    std::string text;
    // Joined with spaces in list order, so three items linking to number 4 read "0 1 2".
    for (const Value& other : l.asTable()->listValues()) text += (text.empty() ? "" : " ") + other[by].toString();
    return text;
}

TEST_F(DameReaderTest, TheSecondSampleLinksItsItemsAcrossLayersAndResolvesItsGlobal) {
    // Set before the read, because references to globals are resolved while the file is read and
    // not when a property is looked up.
    QKGlobals::set("kPatternBonusScore", Value(500));
    const Value group = QKDameReader::readFile("Patterns.myGroup2");
    ASSERT_TRUE(group.isTable());
    struct Case {
        int id;
        const char* to;
        const char* from;
    };
    // Three sprites into box 4, a chain 0 -> 4 -> 7 -> 3, shape to shape, path to sprite.
    const Case cases[] = {{0, "4", "-"}, {1, "4", "8"}, {2, "4", "9"}, {3, "-", "7"}, {4, "7", "0 1 2"},
                          {5, "6", "-"}, {6, "9", "5"}, {7, "3", "4"}, {8, "1", "-"}, {9, "2", "6"}};
    // Both directions are compared for every id, so a link entered on one side only would show up.
    // Link 0 to 4, for instance, appears as "4" on item 0 and as the first entry of "0 1 2" on
    // item 4.
    for (const Case& c : cases) {
        SCOPED_TRACE("linkId " + std::to_string(c.id));
        const TablePtr it = item(group, "linkId", Value(c.id));
        ASSERT_TRUE(it);
        EXPECT_EQ(linked(it, "linksTo", "linkId"), c.to);
        EXPECT_EQ(linked(it, "linksFrom", "linkId"), c.from);
    }
    // The nameless sprite's only property references the global constant.
    EXPECT_EQ(item(group, "linkId", Value(3))->get("properties")["bonus"], Value(500));
    // The sprite and the path without ids stay unlinked.
    EXPECT_FALSE(item(group, "name", Value("bush"))->has("linksTo"));
    // Indices into tables count from 1: the third node would be [3], and this is the second.
    EXPECT_EQ(group["layers"][3]["items"][4]["nodes"][2]["tan1y"], Value(0));
    EXPECT_EQ(group["properties"]["timeLimit"], Value(90));
}

TEST_F(DameReaderTest, AGlobalUnsetAtLoadLeavesItsPropertyOutAndTheFirstSampleHasNoLinks) {
    const Value second = QKDameReader::readFile("Patterns.myGroup2");
    ASSERT_TRUE(second.isTable());
    const TablePtr nameless = item(second, "linkId", Value(3));
    EXPECT_TRUE(nameless->get("properties").isTable());
    // Only the property whose global is unset is left out; the properties table around it stays.
    EXPECT_FALSE(nameless->get("properties").asTable()->has("bonus"));

    const Value first = QKDameReader::readFile("Patterns.myGroup1");
    ASSERT_TRUE(first.isTable());
    EXPECT_EQ(first["properties"]["title"], Value("two coins"));
    EXPECT_EQ(first["layers"][1]["properties"]["kind"], Value("decor"));
    const Values sprites = first["layers"][1]["items"].asTable()->listValues();
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[1]["class"], Value(""));
    // An unlinked item has no link lists at all, while its properties table is present.
    for (const Value& s : sprites) {
        EXPECT_TRUE(s["properties"].isTable());
        EXPECT_FALSE(s.asTable()->has("linksTo"));
        EXPECT_FALSE(s.asTable()->has("linksFrom"));
    }
}

TEST_F(DameReaderTest, LinksResolveByTheRulesOfTheFormat) {
    struct Case {
        const char* label;
        const char* json;
        const char* name;  // the item looked at
        const char* to;
        const char* from;
        // Whether reading must log a warning about an unknown id.
        bool warns;
    };
    // A repeated link is kept twice and so reads "a a". When two items share an id, the later one
    // receives the links, here b in the second layer. An unknown id costs only its own link: 1 to
    // 7 is dropped with a warning, and 1 to 2 still joins a and b.
    const Case cases[] = {
        {"ids without links",
         R"({"layers":[{"id":"shape","items":[{"name":"a","linkId":1},{"name":"b","linkId":2}]}]})", "a", "-", "-",
         false},
        {"id 0 is ordinary", R"({"layers":[{"id":"shape","items":[{"name":"a","linkId":0},{"name":"b","linkId":1}]}],
            "links":[{"from":0,"to":1}]})",
         "a", "b", "-", false},
        {"a link given twice", R"({"layers":[{"id":"shape","items":[{"name":"a","linkId":1},{"name":"b","linkId":2}]}],
            "links":[{"from":1,"to":2},{"from":1,"to":2}]})",
         "b", "-", "a a", false},
        {"a link to itself", R"({"layers":[{"id":"shape","items":[{"name":"a","linkId":1}]}],
            "links":[{"from":1,"to":1}]})",
         "a", "a", "a", false},
        {"a shared id reaches the last item", R"({"layers":[{"id":"sprite","items":[{"name":"a","linkId":1}]},
            {"id":"path","items":[{"name":"b","linkId":1},{"name":"c","linkId":2}]}],"links":[{"from":2,"to":1}]})",
         "c", "b", "-", false},
        {"an unknown id is skipped",
         R"({"layers":[{"id":"shape","items":[{"name":"a","linkId":1},{"name":"b","linkId":2}]}],
            "links":[{"from":1,"to":7},{"from":1,"to":2}]})",
         "a", "b", "-", true},
        {"a layer without items is empty", R"({"layers":[{"id":"shape","name":"empty"},
            {"id":"shape","items":[{"name":"a","linkId":1}]}],"links":[{"from":1,"to":1}]})",
         "a", "a", "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedLogCapture log;
        // The case's index makes each name unique, Exports.case0 and onwards, so no case reads the
        // export of another.
        const Value group = readJson(std::string("Exports.case") + std::to_string(&c - cases), c.json);
        ASSERT_TRUE(group.isTable());
        const TablePtr it = item(group, "name", Value(c.name));
        ASSERT_TRUE(it);
        EXPECT_EQ(linked(it, "linksTo", "name"), c.to);
        EXPECT_EQ(linked(it, "linksFrom", "name"), c.from);
        // Compared with the flag in both directions, so a needless warning fails the case too.
        EXPECT_EQ(log.contains("names an id no item carries"), c.warns);
    }
}

TEST_F(DameReaderTest, AnExportWithoutLayersOrLinksIsAnsweredAsItIs) {
    const Value group = readJson("Exports.bare", R"({"properties":{"a":1}})");
    ASSERT_TRUE(group.isTable());
    // Compared by content with a fresh decoding, since the table that was read could itself have
    // been changed.
    EXPECT_TRUE(QKTable::equals(group.asTable(), json::decode(R"({"properties":{"a":1}})")->asTable()));
}

TEST_F(DameReaderTest, AMissingExportAnswersNothingAndSaysSo) {
    ScopedLogCapture log;
    // A missing export is answered with nil and a log line, not with an error.
    EXPECT_TRUE(QKDameReader::readFile("Patterns.noSuchGroup").isNil());
    EXPECT_TRUE(log.contains("QKDameReader: no export 'Patterns.noSuchGroup'"));
}

TEST_F(DameReaderTest, AnExportLinkedInCirclesIsReadAgainPrintedAndCopiedWithoutLooping) {
    // The links hold two circles: a to itself, and a to b to c and back to a.
    const char* json = R"({"layers":[{"id":"shape","items":[{"name":"a","linkId":1},{"name":"b","linkId":2},
        {"name":"c","linkId":3}]}],"links":[{"from":1,"to":1},{"from":1,"to":2},{"from":2,"to":3},{"from":3,"to":1}]})";
    const Value group = readJson("Exports.circles", json);
    ASSERT_TRUE(group.isTable());
    const TablePtr a = item(group, "name", Value("a"));
    EXPECT_EQ(linked(a, "linksTo", "name"), "a b");
    EXPECT_EQ(linked(a, "linksFrom", "name"), "a c");

    // A second read answers the same table, its links not added again.
    EXPECT_EQ(QKDameReader::readFile("Exports.circles"), group);
    // Had the links been added a second time, this would read "a b a b".
    EXPECT_EQ(linked(a, "linksTo", "name"), "a b");

    // Printing has to end although a lies inside its own linksTo list.
    const auto chunks = QKUtil::printTableChunks(group);
    ASSERT_FALSE(chunks.empty());
    EXPECT_NE(chunks[0].find("linksTo"), std::string::npos);

    // The module's copy walks each table where it stands and stops at a table met inside itself.
    ASSERT_TRUE(QKTable::deepcopy(group.asTable()));
    // A copy that keeps shared tables shared keeps the links between the copied items.
    const TablePtr copy = group.asTable()->deepcopy();
    const TablePtr copiedA = item(Value(copy), "name", Value("a"));
    ASSERT_TRUE(copiedA);
    // The copied item must be a new table, and its links must lead to copies as well; otherwise a
    // change to the copy would reach the original group.
    EXPECT_NE(copiedA, a);
    // Lists count from 1 and keep the order of the links: entry 1 is the link of a to itself,
    // entry 2 the one to b.
    EXPECT_EQ(copiedA->get("linksTo")[1], Value(copiedA));
    EXPECT_EQ(copiedA->get("linksTo")[2], Value(item(Value(copy), "name", Value("b"))));
}

TEST_F(DameReaderTest, TheModuleReadsByNameAndRefusesAnotherArgument) {
    const Value module = QKDameReader::makeModule();
    // A function's results come back as a C++ list counted from 0, unlike the tables above.
    const Value group = module["readFile"].asFunction()({Value("Patterns.myGroup1")})[0];
    EXPECT_TRUE(group.isTable());
    try {
        module["readFile"].asFunction()({Value(3)});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The wording is that of Lua's own argument errors, so a script sees the message it would
        // get from a built-in function.
        EXPECT_STREQ(e.what(), "bad argument #1 to 'readFile' (string expected, got number)");
    }
}

}  // namespace
}  // namespace qk
