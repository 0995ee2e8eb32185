/*
 * Runs the localisation service on a real Engine over a temporary copy of the fixture resources,
 * from choosing a locale through loading string tables to localising images, tables and
 * stylesheets. The service is static and reads its configuration from the module that configure()
 * defines, the system language from SystemInfo and the saved choice from the documents folder.
 * Most tests never call setup(), because the first query sets the service up. Configuration,
 * system language and saved file must therefore be in place before that query.
 */
#include "qklibrary/QKI18n.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "KernelTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/display/Stage.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/SystemInfo.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;

// A run over a copy of the fixture resources (tests/fixtures/i18n) with a chosen system language and
// localisation configuration; the documents folder starts empty.
class QKI18nTest : public ::testing::Test {
protected:
    fs::path root = test::processTempDir("qk-i18n");
    std::unique_ptr<Engine> engine;
    std::unique_ptr<SystemInfo> systemInfo;
    // Taken when the fixture is constructed, before SetUp installs its own object, so that
    // TearDown can put it back.
    SystemInfo* previousInfo = SystemInfo::current();
    std::unique_ptr<QKRequire::ScopedModule> config;
    // Analytics events in the order they arrive, each with its name and its parameters, or null if
    // it came without a table.
    std::vector<std::pair<std::string, TablePtr>> events;

    void SetUp() override {
        // A run that was cut short may have left its folder behind, and old saved choices would
        // change the outcome.
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(fs::path(QK_FIXTURE_DIR) / "i18n", root / "res", fs::copy_options::recursive);
        // The logo exists both in the "pt" folder and at the top of the resources, so a lookup has
        // a localised file to find and a plain one to fall back to.
        ASSERT_TRUE(Bitmap(4, 4).savePng((root / "res" / "localization" / "pt" / "logo.png").string()));
        ASSERT_TRUE(Bitmap(4, 4).savePng((root / "res" / "logo.png").string()));
        EngineOptions options;
        options.resourceDir = (root / "res").string();
        options.dataDir = (root / "data").string();
        engine = std::make_unique<Engine>(options);
        setSystemLanguage("pt_BR");
        QKI18n::defineModule("qklibrary.");
        // Records what the service tracks instead of sending it anywhere. The function captures
        // the fixture, so it may be called only while the fixture lives.
        QKAnalytics::addModule(Value(Table::make(
            {{"name", "recorder"}, {"track", Value(Function::fromVoid([this](const Values& a) {
                                        events.emplace_back(arg(a, 0).stringOr(""),
                                                            arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr);
                                    }))}})));
    }
    void TearDown() override {
        config.reset();
        engine.reset();
        // SystemInfo holds a plain pointer to the fixture's object, which dies with the fixture,
        // so the former one has to be restored here.
        SystemInfo::setCurrent(previousInfo);
        fs::remove_all(root);
    }

    void setSystemLanguage(const std::string& language) {
        SystemInfoOptions options;
        // LANG stays at English in every test, so LANGUAGE is the only thing that varies. The
        // language is captured by value because the function outlives this call.
        options.environment = [language](const std::string& name) -> std::optional<std::string> {
            if (name == "LANGUAGE") return language;
            if (name == "LANG") return "en_US.UTF-8";
            return std::nullopt;
        };
        systemInfo = std::make_unique<SystemInfo>(options);
        SystemInfo::setCurrent(systemInfo.get());
    }
    void configure(TablePtr table) {
        // Assigning alone would build the new scope before destroying the old one, and the old
        // one's end would then follow the new definition.
        config.reset();  // the scope of the previous definition ends first
        config = std::make_unique<QKRequire::ScopedModule>("QKConfig.QKI18nConfig", Value(std::move(table)));
    }
    // Builds the set the configuration expects: the locale codes are the keys and each value is
    // true.
    static TablePtr supported(std::initializer_list<const char*> codes) {
        TablePtr set = Table::make();
        for (const char* code : codes) set->set(code, true);
        return set;
    }
    // Reads the saved choice straight from the disk, past anything the service holds in memory. A
    // file that is absent, is not JSON or holds no table gives null.
    TablePtr savedChoice() const {
        const auto bytes = Engine::current().files().read(QKI18n::kSavedChoiceFile, BaseDirectory::Documents);
        if (!bytes) return nullptr;
        auto decoded = json::decode(*bytes);
        return decoded && decoded->isTable() ? decoded->asTable() : nullptr;
    }
    static std::string t(const std::string& key, TablePtr options = nullptr) {
        return QKI18n::translate(key, std::move(options)).toString();
    }
};

TEST_F(QKI18nTest, LocaleChoiceFallsBackToTheNearestSupportedLocale) {
    struct Case {
        const char* label;
        TablePtr config;
        const char* systemLanguage;
        const char* locale;
        const char* hello;
    };
    // The system's "pt_BR" matches "pt" through its language root; when "pt" is not supported, the
    // choice ends at "en". A configured currentLocale beats the system language, as the "de" row
    // shows.
    const Case cases[] = {
        {"pt-BR with only en supported", Table::make({{"supportedLocales", supported({"en"})}}), "pt_BR", "en",
         "Hello"},
        {"pt-BR with pt and en supported", Table::make({{"supportedLocales", supported({"pt", "en"})}}), "pt_BR", "pt",
         "Olá"},
        {"no configuration", Table::make(), "pt_BR", "en", "Hello"},
        {"configured current locale",
         Table::make({{"supportedLocales", supported({"pt", "en"})}, {"currentLocale", "pt"}}), "de", "pt", "Olá"},
        {"a language root that is not two letters uses the locale identifier",
         Table::make({{"supportedLocales", supported({"pt", "en"})}}), "fil", "en", "Hello"},
    };
    for (const Case& c : cases) {
        // Each case needs a service that has not been set up yet. The framework has already run
        // SetUp once and will run TearDown at the end, so tearing down first keeps the pairs
        // matched.
        TearDown();
        SetUp();
        configure(c.config);
        // Comes after SetUp, which would otherwise set the language back to "pt_BR".
        setSystemLanguage(c.systemLanguage);
        EXPECT_EQ(QKI18n::getLocale(), c.locale) << c.label;
        EXPECT_EQ(QKI18n::getFallbackLocale(), "en") << c.label;
        EXPECT_EQ(t("hello"), c.hello) << c.label;
        // The fallback's tables are loaded too: a key only "en" holds is found.
        EXPECT_EQ(t("bye"), "Bye") << c.label;
    }
}

TEST_F(QKI18nTest, TheLocalesTablesLoadInChainOrderAndTheLibrarysTextWins) {
    configure(Table::make({{"supportedLocales", supported({"pt", "en"})}}));
    EXPECT_EQ(QKI18n::getLocale(), "pt");
    EXPECT_EQ(t("QKBackKeyListenerExitTitle"), "Sair do jogo?");
    EXPECT_EQ(t("QK Generic Confirm"), "OK");  // app and library of "en" both hold it
    // The count picks the plural form and also fills its placeholder.
    EXPECT_EQ(t("cards", Table::make({{"count", 2}})), "2 cartas");
    EXPECT_EQ(t("menu.title"), "Menu");
    // getNode returns the raw entry with its plural forms, placeholders not yet filled in.
    EXPECT_EQ(QKI18n::getNode("cards")["one"], Value("%{count} carta"));
    EXPECT_EQ(QKI18n::getNearestSupportedLocale(std::string("pt-PT")), std::optional<std::string>("pt"));
    // Neither candidate nor its root is supported, and the answer is then empty rather than the
    // fallback locale.
    EXPECT_EQ(QKI18n::getNearestSupportedLocale(std::string("de"), std::string("fr")), std::nullopt);
    // The chosen locale comes first and the fallback second; lookups walk the chain in this order.
    EXPECT_EQ(QKI18n::fallbackChain(), (std::vector<std::string>{"pt", "en"}));
}

TEST_F(QKI18nTest, AMissingKeyShowsItselfInterpolatedOrTheDefault) {
    // An unknown key serves as its own template, so its placeholder is still filled from the
    // options.
    EXPECT_EQ(t("Missing %{n}", Table::make({{"n", 3}})), "Missing 3");
    EXPECT_EQ(t("x", Table::make({{"default", "y"}})), "y");
    EXPECT_EQ(QKI18n::text("menu"), "menu");  // an inner node is no text
    // A nil key is an error, unlike a key that is merely unknown.
    EXPECT_THROW(QKI18n::translate(Value()), Error);
}

TEST_F(QKI18nTest, SetLocaleSavesTheChoiceLogsItAndSetsUpAgain) {
    configure(Table::make({{"supportedLocales", supported({"en"})}}));
    setSystemLanguage("en_US");
    EXPECT_EQ(QKI18n::getLocale(), "en");
    EXPECT_EQ(savedChoice(), nullptr);  // reading the choice writes nothing

    // An unsupported locale is still saved and logged as asked; support is checked when the locale
    // in use is chosen.
    QKI18n::setLocale("fr");
    const TablePtr saved = savedChoice();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->get("locale"), Value("fr"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, QKI18n::kChangeLocaleEvent);
    ASSERT_TRUE(events[0].second);
    EXPECT_EQ(events[0].second->get("qk_locale"), Value("fr"));
    EXPECT_EQ(QKI18n::getLocale(), "en");  // "fr" is not supported

    QKI18n::setFallbackLocale("en-GB");
    EXPECT_EQ(savedChoice()->get("fallbackLocale"), Value("en-GB"));
    // Both choices share one file, so saving the fallback must not lose the locale saved before
    // it.
    EXPECT_EQ(savedChoice()->get("locale"), Value("fr"));
    // The fallback is used as given, although the supported set holds just "en".
    EXPECT_EQ(QKI18n::getFallbackLocale(), "en-GB");
    // Changing the fallback logs no event, so the count stays at the one from setLocale.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_THROW(QKI18n::setLocale(Value(3)), Error);
}

TEST_F(QKI18nTest, TheSavedChoiceWinsInTheNextRun) {
    configure(Table::make({{"supportedLocales", supported({"pt", "en"})}}));
    setSystemLanguage("en");
    QKI18n::setLocale("pt");
    EXPECT_EQ(t("hello"), "Olá");

    // A new run over the same documents folder.
    engine.reset();
    EngineOptions options;
    options.resourceDir = (root / "res").string();
    options.dataDir = (root / "data").string();
    engine = std::make_unique<Engine>(options);
    configure(Table::make({{"supportedLocales", supported({"pt", "en"})}}));
    EXPECT_EQ(QKI18n::getLocale(), "pt");

    // A damaged choice is read as none.
    ASSERT_TRUE(Engine::current().files().write(QKI18n::kSavedChoiceFile, BaseDirectory::Documents, "{\"locale\": "));
    engine.reset();
    engine = std::make_unique<Engine>(options);
    configure(Table::make({{"supportedLocales", supported({"pt", "en"})}}));
    setSystemLanguage("en");
    ScopedLogCapture log;
    EXPECT_EQ(QKI18n::getLocale(), "en");
}

// Generated saved choices from a fixed seed: whatever "QKI18n.json" holds, the service sets up on a
// supported locale without raising.
TEST_F(QKI18nTest, AnySavedChoiceSetsUpOnASupportedLocale) {
    // A fixed seed gives the same sequence on every run, so a failing choice can be reproduced.
    std::mt19937 random(1229);
    const std::vector<std::string> texts = {"pt",  "en",    "",      "../..", "../../../etc",
                                            "a.b", "pt_BR", "zz-ZZ", "%s",    "en-"};
    // Returns one JSON value: null, a number, an object or a quoted text. None of the texts needs
    // escaping, so the file is always valid JSON and what varies is the type and content of the
    // two choices.
    auto pick = [&]() -> std::string {
        switch (random() % 4) {
            case 0: return "null";
            case 1: return std::to_string(random() % 100);
            case 2: return "{\"x\": [1]}";
            default: return "\"" + texts[random() % texts.size()] + "\"";
        }
    };
    EngineOptions options;
    options.resourceDir = (root / "res").string();
    options.dataDir = (root / "data").string();
    ScopedLogCapture log;
    for (int i = 0; i < 25; ++i) {
        const std::string saved = "{\"locale\": " + pick() + ", \"fallbackLocale\": " + pick() + "}";
        config.reset();
        engine.reset();
        engine = std::make_unique<Engine>(options);
        // Written through the new engine and before the first query, because that query is what
        // reads the saved choice.
        ASSERT_TRUE(Engine::current().files().write(QKI18n::kSavedChoiceFile, BaseDirectory::Documents, saved));
        configure(Table::make({{"supportedLocales", supported({"pt", "en"})}}));
        // Stays empty if getLocale throws, so the check after it fails as well and prints the
        // saved text.
        std::string locale;
        EXPECT_NO_THROW(locale = QKI18n::getLocale()) << saved;
        EXPECT_TRUE(locale == "pt" || locale == "en") << saved << " gave " << locale;
        EXPECT_NO_THROW(QKI18n::translate("hello")) << saved;
    }
}

TEST_F(QKI18nTest, AStringTableWithAnArrayFailsTheSetup) {
    configure(Table::make({{"localesFolder", "bad/localization/"}}));
    try {
        // Called directly so that the load error surfaces here and not inside a later query.
        QKI18n::setup();
        ADD_FAILURE() << "no load error";
    } catch (const Error& e) {
        // The message names the place as locale, key and position, with positions counted from 1:
        // the first element of "list" in the "en" table, whose value is also 1.
        EXPECT_EQ(e.message(), "i18n.load requires a non-empty string on its en.list.1. Got 1 (a number value).");
    }
}

TEST_F(QKI18nTest, LocalizedImagePathsAreProbedOncePerLocaleAndPath) {
    configure(Table::make({{"supportedLocales", supported({"pt", "en"})}}));
    const int children = engine->stage().numChildren();
    EXPECT_EQ(QKI18n::localizeImagePath("logo.png"), "localization/pt/logo.png");
    EXPECT_EQ(engine->stage().numChildren(), children);  // the probe is gone
    // The answer is cached: with the file gone, the same path still comes back without a probe.
    fs::remove(root / "res" / "localization" / "pt" / "logo.png");
    EXPECT_EQ(QKI18n::localizeImagePath("logo.png"), "localization/pt/logo.png");
    // Answers are cached per locale, so "en" is looked up on its own and, with no localised file
    // found, gets the plain path back.
    EXPECT_EQ(QKI18n::localizeImagePath("logo.png", Table::make({{"locale", "en"}})), "logo.png");
    EXPECT_EQ(QKI18n::localizeImagePath("other.png"), "other.png");
    // The reset drops the cached answers. The next lookup probes again, misses the file deleted
    // above and returns the plain path.
    QKI18n::reset();
    QKI18n::setup();
    EXPECT_EQ(QKI18n::localizeImagePath("logo.png"), "logo.png");
}

TEST_F(QKI18nTest, LocalizedSheetsMustHoldEveryFrame) {
    configure(Table::make({{"supportedLocales", supported({"pt", "en"})}}));
    const std::string image = "assets/Buttons-sheet.png";
    const std::string sheet = "assets.Buttons-sheet";
    // The image path and the sheet's module name change together, one with slashes and the other
    // with dots.
    EXPECT_EQ(QKI18n::localizeImageSheet("play", image, sheet),
              std::make_pair(std::string("localization/pt/assets/Buttons-sheet.png"),
                             std::string("localization.pt.assets.Buttons-sheet")));
    // The "pt" sheet has "play" but not "stop". One missing frame rejects the whole sheet, and
    // both names come back unchanged.
    EXPECT_EQ(QKI18n::localizeImageSheet(Value(Table::list({"play", "stop"})), image, sheet),
              std::make_pair(image, sheet));
    // With no frames asked for there is nothing the localised sheet could lack, so it is taken.
    EXPECT_EQ(QKI18n::localizeImageSheet(Value(Table::make()), image, sheet).second,
              "localization.pt.assets.Buttons-sheet");
    EXPECT_EQ(QKI18n::localizeImageSheet(Value(Table::make()), "x.png", "assets.None-sheet"),
              std::make_pair(std::string("x.png"), std::string("assets.None-sheet")));
}

TEST_F(QKI18nTest, LocalizeTableWorksOnACopyByItsFormat) {
    configure(Table::make({{"supportedLocales", supported({"pt", "en"})}}));
    const TablePtr options = Table::make({{"label", "Hello %{who}"}, {"labelOptions", Table::make({{"who", "Ann"}})}});
    // The Text format translates "label" using "labelOptions" and then leaves those options out of
    // the result.
    const TablePtr text = QKI18n::localizeTable(QKI18n::format("Text"), options);
    EXPECT_EQ(text->get("label"), Value("Hello Ann"));
    EXPECT_TRUE(text->get("labelOptions").isNil());
    EXPECT_TRUE(options->get("labelOptions").isTable());  // the caller's table is untouched
    EXPECT_EQ(options->get("label"), Value("Hello %{who}"));

    // The call's options fill what the field's options lack.
    const TablePtr counted = QKI18n::localizeTable(
        QKI18n::format("Text"), Table::make({{"label", "cards"}, {"labelOptions", Table::make({{"count", 1}})}}),
        Table::make({{"locale", "en"}}));
    EXPECT_EQ(counted->get("label"), Value("1 card"));

    // Without an imageSheet the Image format has nothing to localise, and the result equals the
    // input.
    const TablePtr withoutSheet = Table::make({{"name", "play"}, {"sheetInfo", "assets.Buttons-sheet"}});
    EXPECT_TRUE(deepEqual(Value(QKI18n::localizeTable(QKI18n::format("Image"), withoutSheet)), Value(withoutSheet)));

    const TablePtr image = QKI18n::localizeTable(
        QKI18n::format("Image"),
        Table::make(
            {{"name", "play"}, {"imageSheet", "assets/Buttons-sheet.png"}, {"sheetInfo", "assets.Buttons-sheet"}}));
    EXPECT_EQ(image->get("imageSheet"), Value("localization/pt/assets/Buttons-sheet.png"));
    EXPECT_EQ(image->get("sheetInfo"), Value("localization.pt.assets.Buttons-sheet"));
    EXPECT_EQ(image->get("name"), Value("play"));

    // A button style names several frames, and the localised sheet has to hold all of them, not
    // just the default image.
    const TablePtr button =
        QKI18n::localizeTable(QKI18n::format("ButtonStyle"), Table::make({{"defaultImage", "play"},
                                                                          {"overImage", "stop"},
                                                                          {"imageSheet", "assets/Buttons-sheet.png"},
                                                                          {"sheetInfo", "assets.Buttons-sheet"}}));
    EXPECT_EQ(button->get("sheetInfo"), Value("assets.Buttons-sheet"));  // the "pt" sheet lacks "stop"
}

TEST_F(QKI18nTest, LocalizeStylesheetLetsTheMostSpecificValueWin) {
    configure(Table::make({{"supportedLocales", supported({"pt", "en"})}}));
    // Base styles and localised ones are merged key by key, so a style that only one side defines
    // survives beside those that both define.
    const TablePtr merged = QKI18n::localizeStylesheet("Screens.Styles");
    const Value expected = json::decode(R"({"text": {"Title": {"size": 20, "font": "A"}, "Body": {"size": 10}},
                                           "buttons": {"Close": {"width": 30}}})")
                               .value();
    EXPECT_TRUE(deepEqual(Value(merged), expected)) << json::encode(Value(merged));
    // The answer is new: the base module keeps its own values.
    merged->get("text")["Body"].asTable()->set("size", 99);
    EXPECT_EQ(QKRequire::oldRequire("Screens.Styles")["text"]["Body"]["size"], Value(10));
}

TEST_F(QKI18nTest, TheModuleAnswersThroughTheLoader) {
    configure(Table::make({{"supportedLocales", supported({"pt", "en"})}}));
    const Value module = QKRequire::oldRequire("qklibrary.QKI18n");
    ASSERT_TRUE(module.isTable());
    // These functions take their arguments directly, without the module in front.
    EXPECT_EQ(module["t"].asFunction()(values("hello"))[0], Value("Olá"));
    EXPECT_EQ(module["getLocale"].asFunction()({})[0], Value("pt"));
    const Value format = module["formats"]["Text"];
    const Values localized = module["lt"].asFunction()(values(format, Table::make({{"label", "bye"}})));
    EXPECT_EQ(localized[0]["label"], Value("Bye"));
    // The iterator keeps its own position. Each call gives the next index and locale of the chain,
    // and an empty result marks the end.
    const Function next = module["fallbackIterator"].asFunction()({})[0].asFunction();
    EXPECT_EQ(next({}), values(1, "pt"));
    EXPECT_EQ(next({}), values(2, "en"));
    EXPECT_TRUE(next({}).empty());
}

TEST_F(QKI18nTest, TheBackKeyExitAlertShowsTheLocalisedTexts) {
    // A copy, not a reference: installInKernel changes services shared by the whole process, and
    // the last line puts them back for later tests.
    const auto saved = QKBackKeyListeners::services();
    configure(Table::make({{"supportedLocales", supported({"en"})}}));
    QKI18n::installInKernel();
    EXPECT_EQ(QKBackKeyListeners::services().translate("QKBackKeyListenerExitTitle"), "Leave the Game?");
    EXPECT_EQ(QKBackKeyListeners::services().translate("No such key"), "No such key");
    QKBackKeyListeners::services() = saved;
}

}  // namespace
}  // namespace qk
