/*
 * Tests the translation store directly and then through the modules that the loader hands out. A
 * lookup goes from a dotted key through the requested locale, its parent and the fallback locale
 * to a node, which is then pluralised and interpolated. Each store test builds its own store, so
 * locale changes and loaded texts do not carry over. The package test instead needs an engine,
 * resource files and registered modules in place before anything is required, and checks that both
 * routes reach the same store.
 */
#include "qklibrary/ExternalLibraries/i18n/init.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Engine.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/TempDir.hpp"

namespace qk::i18n {
namespace {

// Returns the message of an Error, or a fixed text when nothing was raised, so that a missing
// error shows up as an ordinary mismatch. Exceptions of other types pass through to the test
// framework.
std::string errorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Error& e) {
        return e.message();
    }
    return "(no error)";
}

// Builds a new table on each call, so no test can alter the forms another one uses.
TablePtr cards() { return Table::make({{"one", "%{count} card"}, {"other", "%{count} cards"}}); }

// A missing key gives nil, not an error or the key itself. A default is handed back exactly as
// written, even when it contains a directive.
TEST(I18nStore, AnEmptyStoreAnswersTheDefault) {
    Store store;
    EXPECT_TRUE(store.translate("a").isNil());
    EXPECT_EQ(store.translate("a", Table::make({{"default", "x %{y}"}})), Value("x %{y}"));  // not interpolated
    EXPECT_EQ(store.getLocale(), "en");
    EXPECT_EQ(store.getFallbackLocale(), "en");
}

TEST(I18nStore, LoadingNestedTablesAndLookingUpDottedKeys) {
    Store store;
    store.load(Table::make({{"en", Table::make({{"menu", Table::make({{"title", "Menu"}})}})}}));
    EXPECT_EQ(store.translate("menu.title"), Value("Menu"));
    EXPECT_EQ(store.translate("menu..title"), Value("Menu"));  // empty segments are dropped
    // An inner node that is no plural-form table comes back as it is.
    const Value node = store.translate("menu");
    ASSERT_TRUE(node.isTable());
    EXPECT_EQ(node["title"], Value("Menu"));
    EXPECT_EQ(store.getNode("menu.title"), Value("Menu"));
    EXPECT_TRUE(store.getNode("menu.none").isNil());

    store.loadContext("fr", Table::make({{"menu", Table::make({{"title", "Carte"}})}}));
    // The locale option applies to this call only: the lookups after it, which name no locale,
    // read "en" again.
    EXPECT_EQ(store.translate("menu.title", Table::make({{"locale", "fr"}})), Value("Carte"));
    // A later value for the same key replaces the earlier one; a text in the way becomes a table.
    store.set("en.menu.title", "Main menu");
    EXPECT_EQ(store.translate("menu.title"), Value("Main menu"));
    store.set("en.menu.title.short", "M");
    EXPECT_EQ(store.translate("menu.title.short"), Value("M"));

    store.reset();
    EXPECT_TRUE(store.translate("menu.title.short").isNil());
}

// The count picks the form and also fills the text. Without a count the form is "one" and the
// directive has no value, which gives "nil card"; -1 is treated like 1.
TEST(I18nStore, PluralFormsFollowTheCountAndTheLocaleWhereTheTextWasFound) {
    struct Case {
        const char* label;
        TablePtr data;
        const char* expected;
    };
    Store store;
    store.set("en.cards", cards());
    store.set("ru.apples", Table::make({{"one", "one %{count}"},
                                        {"few", "few %{count}"},
                                        {"many", "many %{count}"},
                                        {"other", "other %{count}"}}));
    const Case cases[] = {
        {"one", Table::make({{"count", 1}}), "1 card"},
        {"zero", Table::make({{"count", 0}}), "0 cards"},
        {"negative", Table::make({{"count", -1}}), "-1 card"},
        {"no count chooses one", nullptr, "nil card"},
    };
    for (const Case& c : cases) EXPECT_EQ(store.translate("cards", c.data), Value(c.expected)) << c.label;

    // Asked in "fr" (where 0 is "one"), the text is found in the fallback "en" and takes its rule.
    store.setLocale("fr");
    EXPECT_EQ(store.translate("cards", Table::make({{"count", 0}})), Value("0 cards"));
    store.setLocale("ru");
    // The Russian rule looks at the last digits: 22 ends in 2 and is "few", 25 ends in 5 and is
    // "many".
    EXPECT_EQ(store.translate("apples", Table::make({{"count", 22}})), Value("few 22"));
    EXPECT_EQ(store.translate("apples", Table::make({{"count", 25}})), Value("many 25"));

    // A pluralize function of setLocale decides for every locale; a form it names that the table
    // lacks gives the "other" form.
    store.setLocale("en", [](const Value&, const std::string& locale) { return locale == "en" ? "two" : "one"; });
    EXPECT_EQ(store.translate("cards", Table::make({{"count", 1}})), Value("1 cards"));
}

TEST(I18nStore, KeysPresentOnlyInTheFallbackLocale) {
    Store store;
    store.load(Table::make(
        {{"en", Table::make({{"hello", "Hello"}, {"bye", "Bye"}})}, {"pt", Table::make({{"hello", "Olá"}})}}));
    // Nothing is stored for "pt-BR" itself. "hello" is found in its parent "pt", while "bye" is
    // missing there too and comes from the fallback "en".
    store.setLocale("pt-BR");
    EXPECT_EQ(store.translate("hello"), Value("Olá"));
    EXPECT_EQ(store.translate("bye"), Value("Bye"));
    store.setFallbackLocale("de");
    // The text still exists in "en", but that locale is no longer on the lookup path once the
    // fallback is "de".
    EXPECT_TRUE(store.translate("bye").isNil());
}

TEST(I18nStore, ArgumentChecksRaiseThePackagesMessages) {
    Store store;
    // The calls are stored as functions so that none runs before errorOf can catch its error. An
    // empty string prints as nothing, which explains the two blanks after "Got" in some messages.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { store.translate(Value()); },
         "i18n.translate requires a non-empty string on its key. Got nil (a nil value)."},
        {[&] { store.set("", "x"); }, "i18n.set requires a non-empty string on its key. Got  (a string value)."},
        {[&] { store.set("en.x", 3); },
         "i18n.set requires a non-empty string or plural-form table on its value. Got 3 (a number value)."},
        {[&] { store.setLocale(Value(1)); },
         "i18n.setLocale requires a non-empty string on its newLocale. Got 1 (a number value)."},
        {[&] { store.setLocale("en", Value("f")); },
         "i18n.setLocale requires a function (or nil) on param newPluralizeFunction. Got f (a string value)."},
        {[&] { store.setFallbackLocale(""); },
         "i18n.setFallbackLocale requires a non-empty string on its newFallbackLocale. Got  (a string value)."},
        {[&] { store.setDefaultLocale(false); },
         "i18n.setDefaultLocale requires a non-empty string on its newDefaultLocale. Got false (a boolean value)."},
        {[&] {
             // A list has number keys starting at 1, and load accepts only text keys. The message
             // names the full path, en.1, and reports the key as the offending value.
             store.load(Table::make({{"en", Table::list({"a"})}}));
         },
         "i18n.load requires a non-empty string on its en.1. Got 1 (a number value)."},
        {[&] {
             // Here the key is fine and the value is refused, so the message reports the value
             // instead.
             store.load(Table::make({{"en", Table::make({{"a", true}})}}));
         },
         "i18n.load requires a non-empty string or table on its en.a. Got true (a boolean value)."},
    };
    for (const auto& [body, message] : cases) EXPECT_EQ(errorOf(body), message);
}

// Setting the default changes nothing at once. The next reset installs it as both the current and
// the fallback locale.
TEST(I18nStore, TheDefaultLocaleIsWhatResetInstalls) {
    Store store;
    store.setDefaultLocale("de");
    EXPECT_EQ(store.getLocale(), "en");
    store.reset();
    EXPECT_EQ(store.getLocale(), "de");
    EXPECT_EQ(store.getFallbackLocale(), "de");
}

class I18nPackageTest : public ::testing::Test {
protected:
    std::filesystem::path root = test::processTempDir("qk-i18n-package");
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        // Clears what a run that ended before TearDown may have left behind.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "res");
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file, so its text is complete before the engine starts.
        std::ofstream(root / "res" / "texts.json") << R"({"en": {"greeting": "Hi %{who}"}})";
        std::ofstream(root / "res" / "bad.json") << R"({"en": )";
        EngineOptions options;
        options.resourceDir = (root / "res").string();
        options.dataDir = (root / "data").string();
        engine = std::make_unique<Engine>(options);
        // Registers the modules by prefix, after the engine is built and before a test requires
        // one of them.
        defineModules("qklibrary.");
    }
    void TearDown() override {
        // The engine goes before the directories it was given are deleted.
        engine.reset();
        std::filesystem::remove_all(root);
    }
};

TEST_F(I18nPackageTest, TheModulesAnswerThroughTheLoaderOnTheRunsStore) {
    const Value package = QKRequire::oldRequire("qklibrary.ExternalLibraries.i18n.init");
    ASSERT_TRUE(package.isTable());
    EXPECT_EQ(package["version"], Value("0.9.0"));
    EXPECT_EQ(QKRequire::oldRequire("qklibrary.ExternalLibraries.i18n.version"), Value("0.9.0"));
    EXPECT_EQ(package["plural"], QKRequire::oldRequire("qklibrary.ExternalLibraries.i18n.plural"));

    package["loadFile"].asFunction()(values("texts.json"));
    // The file was loaded through the package and is read here through the store function, so the
    // answer shows that both use one store.
    EXPECT_EQ(store().translate("greeting", Table::make({{"who", "Ann"}})), Value("Hi Ann"));
    const Values answer = package["translate"].asFunction()(values("greeting", Table::make({{"who", "Bo"}})));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0], Value("Hi Bo"));
    // Text keys and number keys are distinct: "3" finds nothing, while the number 3 finds the
    // third fallback, "en".
    EXPECT_EQ(package["variants"]["fallbacks"].asFunction()(values("pt_BR", "en"))[0]["3"], Value());
    EXPECT_EQ(package["variants"]["fallbacks"].asFunction()(values("pt_BR", "en"))[0][3], Value("en"));
    // 21 ends in 1 and is not 11, so Russian uses "one".
    EXPECT_EQ(package["plural"]["get"].asFunction()(values("ru", 21))[0], Value("one"));

    // Broken JSON and an absent file are both reported as an Error.
    EXPECT_THROW(store().loadFile("bad.json"), Error);
    EXPECT_THROW(store().loadFile("missing.json"), Error);
}

}  // namespace
}  // namespace qk::i18n
