/*
 * Checks how a run's store is chosen from a table of flags and how that store then picks an entry
 * from a configuration table. The choice goes through the stores in a fixed order, and the lookup
 * translates the store's name through a mapping for the kind of table. The first two tests pass
 * the store in or out directly, while the last uses the store remembered for the run.
 */
#include "qklibrary/QKConfigSelectorByStore.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk {
namespace {

TEST(StoreSelector, TheLastFlaggedStoreInOrderWins) {
    struct Case {
        TablePtr flags;
        std::optional<std::string> store;
        bool multiple;
    };
    // With several flags set the later store in the selector's order is taken and the multiple
    // mark is raised: apple and amazon give amazon, google and microsoft give microsoft. The order
    // the flags are written in does not matter. An empty table and a null one both give no store.
    const Case cases[] = {
        {Table::make({{"apple", true}, {"google", false}, {"amazon", false}}), "apple", false},
        {Table::make({{"apple", true}, {"amazon", true}}), "amazon", true},
        {Table::make({{"microsoft", true}, {"google", true}}), "microsoft", true},
        {Table::make({{"google", true}}), "google", false},
        {Table::make(), std::nullopt, false},
        {nullptr, std::nullopt, false},
    };
    for (const Case& c : cases) {
        auto choice = QKConfigSelectorByStore::chooseStore(c.flags);
        EXPECT_EQ(choice.current, c.store);
        EXPECT_EQ(choice.multipleStoresDetected, c.multiple);
    }
}

TEST(StoreSelector, IndexTablePicksThePerStoreEntry) {
    auto ads = Table::make({{"urliOS", "ios.json"}, {"urlAmazon", "amazon.json"}, {"urlMicrosoft", "ms.json"}});
    auto gtm = Table::make({{"appleId", "GTM-A"}, {"microsoft", "GTM-M"}, {"amazonId", "GTM-Z"}});
    const TablePtr& maps = QKConfigSelectorByStore::defaultMappings();
    struct Case {
        TablePtr table;
        const char* mapping;  // nullptr: none
        std::optional<std::string> store;
        Value expected;
    };
    // The mapping turns a store into a key, as amazon into "urlAmazon" for ads. Where there is no
    // mapping, or none for that store, the store's own name is the key. Without a store the result
    // is nil.
    const Case cases[] = {
        {ads, "ads", "amazon", Value("amazon.json")}, {ads, "ads", "apple", Value("ios.json")},
        {gtm, "gtm", "microsoft", Value("GTM-M")},  // gtm has no Microsoft key: the store's name
        {gtm, "gtm", "amazon", Value("GTM-Z")},       {gtm, nullptr, "microsoft", Value("GTM-M")},
        {ads, "ads", std::nullopt, Value()},
    };
    for (const Case& c : cases) {
        TablePtr mapping = c.mapping ? maps->get(c.mapping).asTable() : nullptr;
        EXPECT_EQ(QKConfigSelectorByStore::indexTable(c.table, mapping, c.store), c.expected)
            << (c.mapping ? c.mapping : "no mapping") << " " << c.store.value_or("no store");
    }
    EXPECT_EQ(maps->get("analytics")["google"], Value("android"));
}

TEST(StoreSelector, TheRunsStoreComesFromQKStoreOnFirstUse) {
    Engine engine(testing_support::kernelEngineOptions());
    QKGlobals::setQKStore(Table::make({{"apple", true}, {"amazon", true}}));
    EXPECT_EQ(QKConfigSelectorByStore::getCurrentStore(), "amazon");
    EXPECT_TRUE(QKConfigSelectorByStore::getMultipleStoresDetected());
    // With no store argument the remembered one is used: amazon maps to "urlAmazon", which holds
    // 1.
    EXPECT_EQ(QKConfigSelectorByStore::indexTable(Table::make({{"urlAmazon", 1}}),
                                                  QKConfigSelectorByStore::defaultMappings()->get("ads").asTable()),
              Value(1));
    // Replacing the flags after the first use changes nothing, so they have to be set before
    // anything asks for the store.
    QKGlobals::setQKStore(Table::make({{"google", true}}));
    EXPECT_EQ(QKConfigSelectorByStore::getCurrentStore(), "amazon") << "chosen once per run";
}

}  // namespace
}  // namespace qk
