/*
 * Checks the backend that loads a locale's Strings.json from a resource folder, both by direct
 * call and through the module loader. The fixture writes one good and one truncated table, then
 * starts an engine over them. In the failing cases shown the caller still gets a table, an empty
 * one.
 */
#include "qklibrary/QKI18nJsonBackend.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;

class QKI18nJsonBackendTest : public ::testing::Test {
protected:
    fs::path root = test::processTempDir("qk-i18n-backend");
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "res" / "loc" / "en");
        fs::create_directories(root / "res" / "loc" / "de");
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the engine starts.
        std::ofstream(root / "res" / "loc" / "en" / "Strings.json") << R"({"hello": "Hello"})";
        // Cut off after the key, which makes it a file that exists but cannot be decoded.
        std::ofstream(root / "res" / "loc" / "de" / "Strings.json") << R"({"hello": )";
        EngineOptions options;
        options.resourceDir = (root / "res").string();
        options.dataDir = (root / "data").string();
        engine = std::make_unique<Engine>(options);
    }
    void TearDown() override {
        // The engine goes first because it works in the folders removed next.
        engine.reset();
        fs::remove_all(root);
    }
};

TEST_F(QKI18nJsonBackendTest, ALocalesTableOrAnEmptyOne) {
    EXPECT_EQ(QKI18nJsonBackend::getLocaleData("loc/", "en")->get("hello"), Value("Hello"));
    {
        // The block ends this capture, so the one for the damaged table starts with no lines.
        ScopedLogCapture log;
        const TablePtr missing = QKI18nJsonBackend::getLocaleData("loc/", "fr");
        // The table must not be null, since callers read it without a check.
        ASSERT_TRUE(missing);
        EXPECT_TRUE(missing->empty());
        EXPECT_TRUE(log.lines().empty());  // a missing table is no failure
    }
    ScopedLogCapture log;
    const TablePtr broken = QKI18nJsonBackend::getLocaleData("loc/", "de");
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->empty());
    EXPECT_TRUE(log.contains("is not a JSON file"));
    // A locale that would climb out of the resources reads nothing.
    EXPECT_TRUE(QKI18nJsonBackend::getLocaleData("loc/", "../../..")->empty());
}

TEST_F(QKI18nJsonBackendTest, TheModuleMakesBackendObjects) {
    QKI18nJsonBackend::defineModule("qklibrary.");
    const Value module = QKRequire::oldRequire("qklibrary.QKI18nJsonBackend");
    const Value backend = module["new"].asFunction()({})[0];
    ASSERT_TRUE(backend.isTable());
    // The object is passed explicitly as the first argument, ahead of the folder and the locale.
    const Value table = backend["getLocaleData"].asFunction()(values(backend, "loc/", "en"))[0];
    EXPECT_EQ(table["hello"], Value("Hello"));
}

}  // namespace
}  // namespace qk
